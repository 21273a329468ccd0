#pragma once
// Calls and collaboration on the messaging side of the development server.
//
//   CMD_SERVICE 4   relayed to every listed user's sessions (fields room, kind, word,
//                   card), the sender as the acting user
//   CMD_SERVICE 5   relayed to the sessions of the requester (field 4), the sender as
//                   the acting user
//   CMD_VOICE 1, 3, 11  recorded (the demo's CMD_VOICE handler answers 1 and 3)
//
// Test routes of the web side:
//   GET  /_test/voice/log      what was recorded and relayed, one line each:
//                              "<user> <command>/<sub-code> <field>|<field>|..." (the relays
//                              as "<from> <command>/<sub-code>><to> ...")
//   POST /_test/voice/reset    forgets the log
//   POST /_test/voice/event?user=N&kind=K[&sub=&line=&caller=&seq=&other=&phone=&dial=]
//                              CMD_VOICE 14 to user N's sessions (caller: the caller's
//                              record text, "\b"-separated; seq, other: numbers, -1 when
//                              not given); the answer is the number of sessions reached
//   POST /_test/voice/dial?user=N[&t0=&t1=&t2=&t3=&v4=]
//                              CMD_VOICE 12 to user N's sessions

#include "messenger/core/protocol/packet.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/msg_server.h"

namespace devserver {

void InstallVoiceMessaging(DevContext& ctx);
// The demo's CMD_VOICE handler hands every packet here first.
void RecordVoicePacket(MsgSession& session, orvi::CNvPacket& packet);
// The CMD_SERVICE handler (the settings') hands every packet here first.
void RelayServicePacket(MsgSession& session, orvi::CNvPacket& packet);

}  // namespace devserver

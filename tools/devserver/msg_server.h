#pragma once
// The development server's messaging side: the messaging server's frames, packets and
// payload cipher on a TCP port (ctx.config.msgPort, 0 = any free port; the bound port
// goes to ctx.msgPort), built on the project's own packet, frame and cipher code.
//
// Built in:
//   CMD_HELLO 1      -> CMD_HELLO 2 (no fields).
//   CMD_LOGIN 1      -> the account is looked up (SetAccountLookup, then the built-in test
//                       accounts below); the password field is deciphered with the key of
//                       the account's password and compared. Accepted: CMD_LOGIN 2 in
//                       plain (fields 0-10, cipher id in field 7), after which the session
//                       enciphers what it sends and deciphers what it receives. Refused:
//                       CMD_LOGIN SUB_ERROR with code 14 ("bad login").
//   CMD_LOGOUT 1     -> CMD_LOGOUT 2 with code 0.
//   CMD_KEEPALIVE    -> nothing.
//   CMD_DEV_TEST     -> the test actions below.
//   anything else    -> the registered handler of its command; without one: ignored after
//                       login, refused with SUB_ERROR code 103 before it.
//
// Built-in test accounts (company code "TEST"; consulted when the account lookup does
// not know the login id):
//   "proto-c1" / "시험pass1"  user 9001, cipher id 1
//   "proto-c2" / "시험pass2"  user 9002, cipher id 2 (the client enciphers, the server
//                             sends in plain)
//   "proto-c0" / "시험pass0"  user 9003, cipher id 0 (no cipher)
//
// Test actions, as CMD_DEV_TEST packets on the connection they apply to, or from the web
// side as POST /_test/msg/<action> (applies to every connection, or to the one of user
// ?user=N; "silent" with ?on=0 ends the silence; "newsilent" makes new connections silent,
// "newsilent?after=hello" lets them answer the hello and nothing after it):
//   1  echo        reply sub-code 2 with the same fields (enciphered like any reply)
//   3  refuse      reply SUB_ERROR: i field 0 (code), i field 1 (value), s field 2 (text)
//   5  close       close the connection
//   6  malformed   16 bytes with a wrong magic, then an echo reply (sub-code 2)
//   7  split       an echo reply (sub-code 8) whose frame goes out in two parts, field 0
//                  (or ?ms=) ms apart, default 200; the cut lies inside the body
//   9  incomplete  a frame header and part of its body; the rest never comes
//   10 oversize    a frame header announcing 70000 bytes (no body follows)
//   11 silent      answer nothing more on this connection (hello included)
//   12 keepalive   a CMD_KEEPALIVE 2 packet, then an echo reply (sub-code 2)
//
// Each session's send queue holds at most kMaxQueuedBytes of frames not yet written; a
// client that falls that far behind is disconnected (its queue dropped), and Send /
// SendRaw answer false from then on.
//
// Extension (the demo organisation, msg_demo*.cpp): handlers and hooks may be installed
// before or after StartMessaging. They all run on the messaging thread, one at a time;
// Session::Send, Broadcast and the lookups are also safe from other threads (web routes).
// When tools/devserver/msg_demo.h exists, StartMessaging calls its
// `void InstallDemoMessaging(DevContext& ctx)` before it starts serving.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "messenger/core/protocol/packet.h"
#include "tools/devserver/devserver.h"

namespace devserver {

inline constexpr std::uint16_t CMD_DEV_TEST = 9000;
// The bound of one session's send queue.
inline constexpr std::size_t kMaxQueuedBytes = 8u << 20;
enum DevTestAction : std::uint16_t {
    kTestEcho = 1,
    kTestRefuse = 3,
    kTestClose = 5,
    kTestMalformed = 6,
    kTestSplit = 7,
    kTestIncomplete = 9,
    kTestOversize = 10,
    kTestSilent = 11,
    kTestKeepAlive = 12,
};

// The account behind a login.
struct MsgAccount {
    std::string password;        // what the login's password field must decipher to
    std::int32_t userSeq = 0;
    std::string userRecord;      // the own user record line (field 2 of the reply)
    std::string companyCode;     // field 4; empty: the request's company code
    std::int32_t deptSeq = 0;    // field 5
    std::int32_t token = 0;      // field 3; 0: the server makes one
    std::int32_t cipherId = 1;   // field 7
    std::int32_t restriction = 0;  // field 10
};

// The login request's fields.
struct MsgLoginRequest {
    std::string loginId;
    std::string passwordField;
    std::int32_t token = 0;
    std::string companyCode;
    std::string version;
    std::string relogin;  // "N" a login the user started, "Y" an automatic one
};

class MsgSession {
public:
    virtual ~MsgSession() = default;
    // A number of the connection, unique in the process.
    virtual int Id() const = 0;
    // Finishes a writable packet (when not yet finished), enciphers it under the
    // session's cipher and queues its frame. False when the connection is gone.
    virtual bool Send(orvi::CNvPacket& packet) = 0;
    // Queues raw bytes, written after delayMs (tests of the frame reader).
    virtual bool SendRaw(const std::string& bytes, int delayMs = 0) = 0;
    // Closes the connection after what is queued so far has been written.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool LoggedIn() const = 0;
    // The signed-in account and request (valid once LoggedIn()).
    virtual MsgAccount Account() const = 0;
    virtual MsgLoginRequest LoginRequest() const = 0;
    // The status letter the client last announced ("O" after login).
    virtual std::string Status() const = 0;
    virtual void SetStatus(const std::string& letter) = 0;
};

// A handler of one command: runs on the messaging thread with the deciphered packet
// (lent for the call). Registering again replaces the handler; a null one removes it.
using MsgCommandHandler = std::function<void(MsgSession& session, orvi::CNvPacket& packet)>;
void RegisterCommandHandler(std::uint16_t command, MsgCommandHandler handler);

// Finds the account of a login; false when unknown (the built-in test accounts are
// tried next).
using MsgAccountLookup =
    std::function<bool(const MsgLoginRequest& request, MsgAccount* account)>;
void SetAccountLookup(MsgAccountLookup lookup);

// Runs after an accepted login reply has gone out (the session now enciphers).
using MsgSessionHook = std::function<void(MsgSession& session)>;
void SetLoginHook(MsgSessionHook hook);
// Runs when a signed-in session's connection ends (presence notices to the others).
void SetCloseHook(MsgSessionHook hook);

// Calls fn for every open session (signed-in or not); fn may Send.
void ForEachSession(const std::function<void(MsgSession& session)>& fn);
// Sends a packet made by make(session) to every signed-in session except `except`
// (may be null). make may return null to skip a session. Returns how many were sent.
int Broadcast(const std::function<std::unique_ptr<orvi::CNvPacket>(MsgSession& session)>& make,
              const MsgSession* except = nullptr);

// Runs one test action on a session (as the CMD_DEV_TEST packet or the web route does).
void RunTestAction(MsgSession& session, std::uint16_t action, int arg = 0);

}  // namespace devserver

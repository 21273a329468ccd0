#pragma once
// The messenger's end of the softphone link: the records that arrive from the softphone
// (OnCopyData, one copy per WM_VOICE_RECORD), what the main window does with each of them
// (OnVoiceRecord), and the voice packets that tell the server of the softphone's actions.
//
// The record and its transport are shared with the softphone (shared/voice_link.h). The
// messenger takes only copy data with dwData 1 and exactly 1508 bytes whose nMenu is 2
// (the softphone's); the window link already refuses peers of another user. Everything
// here runs on the UI thread and never waits for the softphone beyond the link's send.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/window_link.h"
#include "shared/voice_link.h"

namespace orvi {

class CNvPacket;
class COrviAppCore;
struct _ST_PHONE_INFO;

// Posted to the main window for each link record that waits in its inbox; wParam the
// copy data's dwData, lParam its size.
inline constexpr unsigned WM_VOICE_RECORD = WM_USER + 1021;  // 2045

// The own extension number: the first text of the own phone record of the login reply
// (empty before the reply). The one source of the number for the link and the packets.
std::string OwnExtension(const _ST_PHONE_INFO& phone);
std::string OwnExtension(const COrviAppCore& app);

// Sends the record to the softphone's window (class and title "ORVIVoice"); false, and
// nothing sent, when no such window answers.
bool SendVoiceCopyData(const VOICE_LINK_DATA& record);

// CMD_VOICE 11 with five texts: kind, sub-kind, sVal2, own extension, sVal4. The sub-kind
// is sVal1, except for a dial ("M") of a number shorter than six characters, which goes
// as "I" (an inside call).
std::unique_ptr<CNvPacket> BuildVoiceEventPacket(const VOICE_LINK_DATA& record, const std::string& ownExtension);
// The same through the session's send path (which takes the packet); false when it could
// not be queued.
bool SendVoiceEventPacket(COrviAppCore& app, const VOICE_LINK_DATA& record);

// CMD_VOICE 11 "F", on as "%d", the text, own extension, "": call forwarding on or off.
std::unique_ptr<CNvPacket> BuildVoiceNumberNotice(int on, const std::string& text, const std::string& ownExtension);
bool SendVoiceNumberNotice(COrviAppCore& app, int on, const std::string& text);

// What OnVoiceRecord needs of the main window.
class IVoiceRecordHandler {
public:
    virtual ~IVoiceRecordHandler() = default;
    // The identity the softphone gets in its "S" answer.
    virtual std::string UserSeqText() const = 0;
    virtual std::string SignInToken() const = 0;
    virtual std::string Extension() const = 0;
    virtual void SendToSoftphone(const VOICE_LINK_DATA& record) = 0;
    // "V": the address book is asked for again.
    virtual void ReloadContacts() = 0;
    // Any other kind: the server learns of it ...
    virtual void ForwardToServer(const VOICE_LINK_DATA& record) = 0;
    // ... and the first live call pop-up whose call is from the number goes.
    virtual void CloseRingPopupFrom(const std::string& number) = 0;
};

// The main window's link inbox and its handling of the records.
class CVoiceLinkEnd {
public:
    // owner gets WM_VOICE_RECORD for each accepted record.
    explicit CVoiceLinkEnd(WindowHandle owner = {});
    void SetOwner(WindowHandle owner);

    // WM_COPYDATA: true when the block was a softphone link record, now queued (the
    // window's last record, Record(), then holds a copy). Anything else leaves the
    // queue and the last record untouched and is left to default processing.
    bool OnCopyData(const COPYDATASTRUCT* block);
    // WM_VOICE_RECORD: takes the oldest queued record and handles it; false when none
    // waited.
    bool OnVoiceRecordMessage(IVoiceRecordHandler& handler);
    // The last record received (or handed over by a pop-up).
    const VOICE_LINK_DATA& Record() const { return record_; }
    void SetRecord(const VOICE_LINK_DATA& record) { CopyVoiceRecord(record_, record); }
    std::size_t Pending() const { return inbox_.Pending(); }

private:
    VoiceLinkInbox inbox_;
    VOICE_LINK_DATA record_{};
};

// One softphone record's handling by its kind: "S" is answered with the identity (the
// record itself turned into the answer), "V" reloads the contacts, anything else goes to
// the server and closes the caller's pop-up.
void OnVoiceRecord(VOICE_LINK_DATA& record, IVoiceRecordHandler& handler);

}  // namespace orvi

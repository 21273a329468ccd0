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
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// A regular file is there (a program to start, a cached picture).
bool ProgramFileExists(const std::string& path);
// Starts the program with separate arguments (never a command line), as the shell's
// "open": its result (above 32 is success), *lastError the system error of a failure.
// *pid (when given) is the started process, for a check by its own starter only.
int StartProgram(const std::string& path, const std::vector<std::string>& args, int* lastError, int* pid = nullptr);

// What OnVoiceRecord needs of the main window.
class IVoiceRecordHandler {
public:
    virtual ~IVoiceRecordHandler() = default;
    // The identity the softphone gets in its "S" answer.
    virtual std::string UserSeqText() const = 0;
    virtual std::string SignInToken() const = 0;
    virtual std::string Extension() const = 0;
    virtual void SendToSoftphone(const VOICE_LINK_DATA& record) = 0;
    // After the "S" answer went out: what waited for the softphone may follow.
    virtual void OnStartAnswered() {}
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

// ---- the server's call events (CMD_VOICE 14) ----

// What a call event needs of the session.
struct VoiceEventContext {
    int ownSeq = 0;
    std::string ownExtension;
    std::string callAlertMode;  // "A", "O" or "N"
    // The photo path of the address-book contact with the number; empty when none.
    std::function<std::string(const std::string& number)> contactPhoto;
    // Whether a cached picture file is there.
    std::function<bool(const std::string& path)> fileExists;
};

// What to do with one call event.
struct VoiceEventRelay {
    VOICE_LINK_DATA record{};
    bool sendNow = false;        // to the softphone at once (every kind but "R")
    bool updatePopups = false;   // UpdateRingPopups with the fields below
    int callerSeq = -1;          // field 4
    std::string line;            // field 2
    std::string photoText;       // the caller's photo path as the server sent it
};

// Contacts are matched on the first 19 characters of the number.
inline constexpr std::size_t kContactNumberChars = 19;

// The record and the steps for a CMD_VOICE 14 packet: fields kind, sub-kind, line,
// caller record (U+0008-separated: name 1, photo 2, grade 3, department 10), caller
// sequence, other party's sequence, phone number, dial number (for "D"). The picture is
// the profile-picture cache's file; a caller without a sequence (-1) gets the contact's
// picture, and only when its file is there. "R" in alert mode "N" or from the own
// extension goes nowhere.
VoiceEventRelay BuildVoiceEventRelay(const CNvPacket& packet, const VoiceEventContext& context);

// The call pop-ups as UpdateRingPopups sees them: entries in stacking order, the first
// the oldest.
class IRingPopupStack {
public:
    virtual ~IRingPopupStack() = default;
    virtual int Count() const = 0;
    // False for an entry whose pop-up is gone.
    virtual bool LiveAt(int i) const = 0;
    virtual std::string KeyAt(int i) const = 0;
    virtual bool IsCallFromAt(int i, const std::string& number) const = 0;
    // Takes the entry out and destroys its pop-up.
    virtual void CloseAt(int i) = 0;
    // Puts the pop-up into the corner slot (0 the lowest), raised above the others or not.
    virtual void PlaceAt(int i, int slot, bool raised) = 0;
    virtual void MoveToBack(int i) = 0;
    // A new pop-up titled with the key, appended, reporting to the main window.
    virtual void Add(const std::string& key) = 0;
    virtual void ShowIncomingAt(int i, VOICE_LINK_DATA& record, int callerSeq, const std::string& photo) = 0;
    virtual void ShowMissedAt(int i, const std::string& number) = 0;
    // Gives the focus back to the window that had it.
    virtual void KeepFocus() = 0;
    // The ring sound (returns at once).
    virtual void PlayRing() = 0;
};

// The record for a server dial request (CMD_VOICE 12): texts 0..3 into sVal0..sVal3,
// "%d" of integer field 4 (-1 when it is no integer) into sVal4.
VOICE_LINK_DATA BuildDialRequestRecord(const CNvPacket& packet);

// The pop-up key of a caller: "S<seq>" above 0, else the number.
std::string RingPopupKey(int callerSeq, const std::string& phonenum);
// The first live entry whose call is from the number; -1 when none.
int FindRingPopupByNumber(const IRingPopupStack& popups, const std::string& number);
// "R" opens or raises the caller's pop-up (the others moved up), "E" closes the line's,
// "X" turns it into a missed call; both then stack the pop-ups again. Other kinds: nothing.
void UpdateRingPopups(IRingPopupStack& popups, VOICE_LINK_DATA& record, int callerSeq, const std::string& number,
                      const std::string& photo);

}  // namespace orvi

#pragma once
// The main window's call logic without its window: the call-state codes of
// WM_CALL_STATE, the records that arrive from the messenger and what each of them does,
// the caller texts, the return page and the resending of the start record. The main
// window (voice_dlg.h) owns one controller and is its CallView; tests drive the
// controller with a recording view and no display.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/winmsg.h"
#include "shared/voice_link.h"

namespace orvi::softphone {

class CORVIVoiceApp;

// Private messages of the main window.
constexpr unsigned WM_CALL_STATE = WM_USER + 11;         // 1035: wParam a CallStateCode
constexpr unsigned WM_MESSENGER_COMMAND = WM_USER + 30;  // 1054: a record from the messenger waits
constexpr unsigned WM_TRAY_NOTIFY = WM_USER + 2000;      // 3024: wParam icon id, lParam mouse message

// WM_CALL_STATE codes.
enum CallStateCode : unsigned {
    CALL_STATE_ACTIVE = 1036,          // call active
    CALL_STATE_ENDED = 1037,           // call ended
    CALL_STATE_HELD = 1038,            // held by the other side
    CALL_STATE_RESUMED = 1039,         // resumed
    CALL_STATE_INCOMING = 1040,        // incoming call
    CALL_STATE_ACCEPT_PRESSED = 1041,  // accept pressed in the incoming-call window
    CALL_STATE_REJECT_PRESSED = 1042,  // reject pressed
    CALL_STATE_SWITCHING = 1043,       // switch pressed, or the messenger switches the call
    CALL_STATE_END_PRESSED = 1044,     // end pressed on the in-call keypad
};

// The main window's call state (GetCallState).
enum CallState : int {
    kCallActive = 0,
    kCallIdle = 1,  // ended or idle (initial)
    kCallHeld = 2,
    kCallResumed = 3,
    kCallRinging = 4,
    kCallAcceptPressed = 5,
    kCallRejectPressed = 6,
    kCallSwitching = 7,
};

// The page a call returns to.
enum ReturnPage : int { kReturnDial = 0, kReturnHistory = 1, kReturnContacts = 2 };

// The looks of the call window the main window asks for.
enum class CallWindowLook { Talking, Ended, Held, Resumed, Switching };

// The caller texts of the current call.
struct CallerInfo {
    std::string number;          // number shown for the caller
    std::string contactPicture;  // picture of the contact called from the contacts or history page
    std::string callerPicture;   // picture given by the messenger; preferred over the contact picture
    std::string name;
    std::string position;
    std::string dept;
    std::string incomingNumber;  // the number that came with the last incoming call (a copy)

    // The picture the call windows show.
    const std::string& Picture() const { return callerPicture.empty() ? contactPicture : callerPicture; }
};

// What the controller asks of its window.
class CallView {
public:
    virtual ~CallView() = default;
    // Sends WM_CALL_STATE to the window itself and returns when it has been handled.
    virtual void SendCallState(unsigned code) = 0;
    // ShowWindow(SW_RESTORE) and ShowWindow(SW_SHOW).
    virtual void RestoreAndShow() = 0;
    virtual bool HasIncomingWindow() const = 0;
    // Deletes the incoming-call window (nothing when there is none).
    virtual void CloseIncomingWindow() = 0;
    // Creates and shows the incoming-call window for the current caller.
    virtual void OpenIncomingWindow() = 0;
    // Gives an open incoming-call window a new caller picture.
    virtual void SetIncomingCallerImage(const std::string& path) = 0;
    virtual void ShowCallPage() = 0;
    virtual void SetCallWindowLook(CallWindowLook look) = 0;
    // The call window's end action (the user ended the call on the keypad).
    virtual void EndCallFromKeypad() = 0;
    // Gives the number to the dial page and lets it dial.
    virtual void DialOnDialPage(const std::string& number, bool noSend, bool allowPrefix) = 0;
    // True when the call-history page is the current page.
    virtual bool IsHistoryPageCurrent() const = 0;
    // Tells the call-history page that the identity changed (it reloads).
    virtual void NotifyHistoryPage() = 0;
};

// Sends one record to the messenger (SendToMessenger by default).
using RecordSender = std::function<void(const VOICE_LINK_DATA&)>;

class CCallController {
public:
    CCallController(CORVIVoiceApp& app, CallView& view);

    void SetSender(RecordSender sender) {
        send_ = std::move(sender);
        quietSend_ = nullptr;
    }

    // WM_CALL_STATE.
    // For 1040 the engine adapter passes the caller's number, which is copied here.
    void OnCallState(unsigned code, const std::string* incomingNumber = nullptr);
    // One record from the messenger; records whose nMenu is not 1 and unknown kinds do nothing.
    void OnMessengerCommand(const VOICE_LINK_DATA& record);

    // DialNumber of the main window, for the pages: stores the return page, lets the
    // dial page dial. The caller texts of the new call are the ones the page set with the
    // setters below since the last call began; every other one is emptied (the number
    // becomes the dialled number), so no text of an earlier caller is shown.
    void DialNumber(int returnPage, const std::string& number, bool noSend, bool allowPrefix);

    // The setters the pages use before they dial; each replaces the whole text.
    void SetCallerNumber(const std::string& v);
    void SetCallerImage(const std::string& v);  // the contact picture
    void SetCallerName(const std::string& v);
    void SetCallerPosition(const std::string& v);
    void SetCallerDept(const std::string& v);

    void SendAccept();
    void SendReject();
    // The start record "S".
    void SendStart();
    // The start record again, logged or not (a sender set with SetSender gets both).
    void ResendStart(bool writeLog);

    int GetCallState() const { return callState_; }
    int GetReturnPage() const { return returnPage_; }
    void SetReturnPage(int page) { returnPage_ = page; }
    int& GetCallEndedFlag() { return callEnded_; }
    void SetCallEndedFlag(int flag) { callEnded_ = flag; }
    int GetKeypadMode() const { return keypadMode_; }
    void SetKeypadMode(int mode) { keypadMode_ = mode; }

    CallerInfo& Caller() { return caller_; }
    const CallerInfo& Caller() const { return caller_; }
    // Counts the calls begun ("R", "M", "D" and a page's DialNumber): the call window
    // drops the texts of an earlier call when this has changed since it was last shown.
    unsigned CallSerial() const { return callSerial_; }

    // The caller of a new call replaces the previous one: every text, empty or not.
    void BeginNewCaller(const std::string& number, const std::string& picture, const std::string& name,
                        const std::string& position, const std::string& dept);

private:
    enum : unsigned { kSetNumber = 1, kSetContactPicture = 2, kSetName = 4, kSetPosition = 8, kSetDept = 16 };
    void StoreCallNumber(const VOICE_LINK_DATA& r);
    void Dial(int returnPage, const std::string& number, bool noSend, bool allowPrefix);

    CORVIVoiceApp& app_;
    CallView& view_;
    RecordSender send_;
    RecordSender quietSend_;  // the same without its log entry
    int callState_ = kCallIdle;
    int returnPage_ = kReturnDial;
    int callEnded_ = 0;
    int keypadMode_ = 0;
    CallerInfo caller_;
    unsigned setSinceCall_ = 0;  // the texts a page set since the last call began
    unsigned callSerial_ = 0;
};

// The "M" record of a placed call: the number without its "-" and "+", with "5" in
// front when it is longer than 5 characters and the prefix is allowed, cut to the
// field's width.
VOICE_LINK_DATA MakeDialRecord(const std::string& number, bool allowPrefix);

// When to send the start record again. While the identity is empty the record goes out
// every kRetryMs, and at once when the messenger's window appears. Of the records sent
// again, the first and every tenth after it are logged (a messenger that never answers
// would otherwise fill the log with one entry every few seconds).
class StartRecordResender {
public:
    static constexpr int kRetryMs = 3000;
    static constexpr unsigned kLogEvery = 10;
    // The start record was sent (or tried) at nowMs, with the messenger's window present or not.
    void MarkSent(std::int64_t nowMs, bool messengerPresent) {
        lastSentMs_ = nowMs;
        messengerSeen_ = messengerPresent;
    }
    // Called from a periodic timer: true when the record should go out now.
    bool Tick(std::int64_t nowMs, bool identityKnown, bool messengerPresent);
    // After a Tick that said to send: whether that record is logged.
    bool LogThisResend() const { return resends_ > 0 && (resends_ - 1) % kLogEvery == 0; }
    // How many times Tick said to send.
    unsigned Resends() const { return resends_; }

private:
    unsigned resends_ = 0;
    std::int64_t lastSentMs_ = INT64_MIN / 2;
    bool messengerSeen_ = false;
};

}  // namespace orvi::softphone

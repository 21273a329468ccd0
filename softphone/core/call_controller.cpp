/*
 * Turns messenger records and call-state codes into a call state, the caller texts and requests to
 * the CallView. A record that changes the call does not set the state itself: OnMessengerCommand
 * stores the texts, then sends a code through the view, which comes back to OnCallState, the same
 * route the window's buttons take. Texts must therefore be in place before the code is sent.
 * Answers to the messenger carry the call number kept in the app object. The resend timing at the
 * end works on its own, from the times its caller passes in.
 */
#include "softphone/core/call_controller.h"

#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

// Both references are kept, so the app and the view must outlive the controller. The second sender
// differs only in passing false, which leaves out the log entry.
CCallController::CCallController(CORVIVoiceApp& app, CallView& view)
    : app_(app),
      view_(view),
      send_([](const VOICE_LINK_DATA& r) { SendToMessenger(r); }),
      quietSend_([](const VOICE_LINK_DATA& r) { SendToMessenger(r, false); }) {}

// Each handled code sets the state before it calls the view, so a view that asks GetCallState
// meanwhile sees the new value.
void CCallController::OnCallState(unsigned code, const std::string* incomingNumber) {
    switch (code) {
        case CALL_STATE_ACTIVE:
            callState_ = kCallActive;
            view_.CloseIncomingWindow();
            view_.ShowCallPage();
            view_.SetCallWindowLook(CallWindowLook::Talking);
            break;
        case CALL_STATE_ENDED:
            callState_ = kCallIdle;
            // An incoming window still open means the call ended before it was answered, so
            // closing it is enough and the call window keeps its look.
            if (view_.HasIncomingWindow()) view_.CloseIncomingWindow();
            else view_.SetCallWindowLook(CallWindowLook::Ended);
            break;
        case CALL_STATE_HELD:
            callState_ = kCallHeld;
            view_.SetCallWindowLook(CallWindowLook::Held);
            break;
        case CALL_STATE_RESUMED:
            callState_ = kCallResumed;
            view_.SetCallWindowLook(CallWindowLook::Resumed);
            break;
        case CALL_STATE_INCOMING:
            callState_ = kCallRinging;
            // Null keeps the number already stored; the "R" record takes that way, as it fills
            // incomingNumber before sending the bare code.
            if (incomingNumber) caller_.incomingNumber = *incomingNumber;
            // Closing first keeps a second incoming call from leaving two windows open.
            view_.CloseIncomingWindow();
            view_.RestoreAndShow();
            view_.OpenIncomingWindow();
            break;
        case CALL_STATE_ACCEPT_PRESSED:
            // The call is not active yet: this state lasts until another code arrives, normally
            // 1036 after the messenger's accept or connected record.
            callState_ = kCallAcceptPressed;
            SendAccept();
            view_.CloseIncomingWindow();
            view_.RestoreAndShow();
            break;
        case CALL_STATE_REJECT_PRESSED:
            callState_ = kCallRejectPressed;
            view_.CloseIncomingWindow();
            SendReject();
            break;
        case CALL_STATE_SWITCHING:
            callState_ = kCallSwitching;
            view_.CloseIncomingWindow();
            view_.ShowCallPage();
            view_.SetCallWindowLook(CallWindowLook::Switching);
            break;
        case CALL_STATE_END_PRESSED:
            callState_ = kCallIdle;
            view_.EndCallFromKeypad();
            break;
        default:
            break;
    }
}

// SendAccept and SendReject send this number back. It comes from sVal2, which is separate from the
// phonenum shown for the caller.
void CCallController::StoreCallNumber(const VOICE_LINK_DATA& r) { app_.m_strCallNumber = GetVoiceField(r.sVal2); }

void CCallController::BeginNewCaller(const std::string& number, const std::string& picture, const std::string& name,
                                     const std::string& position, const std::string& dept) {
    caller_.number = number;
    caller_.callerPicture = picture;
    // Picture() falls back to the contact picture when the messenger gives none, so a leftover one
    // would show an earlier contact's face.
    caller_.contactPicture.clear();
    caller_.name = name;
    caller_.position = position;
    caller_.dept = dept;
    // Marks a page left before this call must not count for its next DialNumber.
    setSinceCall_ = 0;
    ++callSerial_;
}

void CCallController::OnMessengerCommand(const VOICE_LINK_DATA& r) {
    if (r.nMenu != kVoiceLinkFromMessenger) return;
    const std::string kind = GetVoiceField(r.sVal0);
    const std::string sub = GetVoiceField(r.sVal1);
    if (kind == VOICE_LINK_RING) {
        BeginNewCaller(GetVoiceField(r.phonenum), GetVoiceField(r.sVal4), GetVoiceField(r.name),
                       GetVoiceField(r.position), GetVoiceField(r.dept));
        StoreCallNumber(r);
        caller_.incomingNumber = caller_.number;
        // SendCallState returns only after the code is handled, and the incoming window is created
        // in that time from the texts stored above.
        view_.SendCallState(CALL_STATE_INCOMING);
    } else if (kind == VOICE_LINK_DIAL) {
        if (sub != kVoiceLinkSubKindMessenger) return;
        const std::string number = GetVoiceField(r.sVal2);
        BeginNewCaller(number, GetVoiceField(r.sVal4), GetVoiceField(r.name), GetVoiceField(r.position),
                       GetVoiceField(r.dept));
        // This call returns to the dial page, whereas the dial-page record below keeps the current
        // return page and passes noSend as true.
        Dial(kReturnDial, number, false, true);
        view_.RestoreAndShow();
    } else if (kind == VOICE_LINK_ACCEPT || kind == VOICE_LINK_CONNECTED) {
        StoreCallNumber(r);
        view_.SendCallState(CALL_STATE_ACTIVE);
        view_.RestoreAndShow();
    } else if (kind == VOICE_LINK_TRANSFER) {
        // From the messenger this switches the call; with any other sub-kind only the call number
        // is updated and the state stays.
        if (sub == kVoiceLinkSubKindMessenger) {
            view_.SendCallState(CALL_STATE_SWITCHING);
        } else {
            StoreCallNumber(r);
        }
        view_.RestoreAndShow();
    } else if (kind == VOICE_LINK_HOLD) {
        StoreCallNumber(r);
        // Only "1" holds the call; every other text, the empty one included, resumes it.
        view_.SendCallState(sub == "1" ? CALL_STATE_HELD : CALL_STATE_RESUMED);
    } else if (kind == VOICE_LINK_MISSED) {
        // A missed call empties all caller texts before the end code goes out, while a cancel
        // below drops just the pictures and leaves name and number readable.
        caller_.callerPicture.clear();
        caller_.contactPicture.clear();
        caller_.name.clear();
        caller_.position.clear();
        caller_.dept.clear();
        caller_.incomingNumber.clear();
        caller_.number.clear();
        view_.SendCallState(CALL_STATE_ENDED);
    } else if (kind == VOICE_LINK_CANCEL) {
        caller_.callerPicture.clear();
        caller_.contactPicture.clear();
        view_.SendCallState(CALL_STATE_ENDED);
    } else if (kind == VOICE_LINK_DIAL_PAGE) {
        StoreCallNumber(r);
        const std::string number = GetVoiceField(r.phonenum);
        BeginNewCaller(number, GetVoiceField(r.sVal4), GetVoiceField(r.name), GetVoiceField(r.position),
                       GetVoiceField(r.dept));
        Dial(returnPage_, number, true, true);
    } else if (kind == VOICE_LINK_START) {
        // In this record sVal1 holds the user sequence, not a sub-kind. All three values are
        // stored before the history page is told, so its reload finds the new identity.
        app_.m_strUserSeq = GetVoiceField(r.sVal1);
        app_.m_strToken = GetVoiceField(r.sVal2);
        app_.m_strOwnExtension = GetVoiceField(r.sVal3);
        if (view_.IsHistoryPageCurrent()) view_.NotifyHistoryPage();
    } else if (kind == VOICE_LINK_NUMBER) {
        // The picture may arrive after the ringing began, so an open incoming window is updated in
        // place. The call serial stays as it is because this is still the same call.
        caller_.callerPicture = GetVoiceField(r.sVal4);
        if (view_.HasIncomingWindow()) view_.SetIncomingCallerImage(caller_.callerPicture);
    }
}

void CCallController::Dial(int returnPage, const std::string& number, bool noSend, bool allowPrefix) {
    // Stored before dialling, so the view already finds the new return page if it asks during the
    // call.
    returnPage_ = returnPage;
    view_.DialOnDialPage(number, noSend, allowPrefix);
}

void CCallController::DialNumber(int returnPage, const std::string& number, bool noSend, bool allowPrefix) {
    // A page's call: what the page did not set belongs to an earlier caller.
    if (!(setSinceCall_ & kSetNumber)) caller_.number = number;
    // Example: a page that set number and name leaves the mask at 1 + 4 = 5, so both stay while
    // contact picture, position and department are emptied.
    if (!(setSinceCall_ & kSetContactPicture)) caller_.contactPicture.clear();
    if (!(setSinceCall_ & kSetName)) caller_.name.clear();
    if (!(setSinceCall_ & kSetPosition)) caller_.position.clear();
    if (!(setSinceCall_ & kSetDept)) caller_.dept.clear();
    // The messenger's picture wins in Picture(), so one left from an earlier call would hide the
    // contact picture the page has just set.
    caller_.callerPicture.clear();
    setSinceCall_ = 0;
    ++callSerial_;
    Dial(returnPage, number, noSend, allowPrefix);
}

// The mark records that the setter ran, not that the text has content: an empty number set here
// stays empty instead of becoming the dialled one. The other setters work alike.
void CCallController::SetCallerNumber(const std::string& v) {
    caller_.number = v;
    setSinceCall_ |= kSetNumber;
}
void CCallController::SetCallerImage(const std::string& v) {
    caller_.contactPicture = v;
    setSinceCall_ |= kSetContactPicture;
}
void CCallController::SetCallerName(const std::string& v) {
    caller_.name = v;
    setSinceCall_ |= kSetName;
}
void CCallController::SetCallerPosition(const std::string& v) {
    caller_.position = v;
    setSinceCall_ |= kSetPosition;
}
void CCallController::SetCallerDept(const std::string& v) {
    caller_.dept = v;
    setSinceCall_ |= kSetDept;
}

void CCallController::SendAccept() {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_ACCEPT);
    SetVoiceField(r.sVal2, app_.m_strCallNumber);
    if (send_) send_(r);
}

void CCallController::SendReject() {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_CANCEL);
    SetVoiceField(r.sVal2, app_.m_strCallNumber);
    if (send_) send_(r);
}

void CCallController::SendStart() {
    const VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_START);
    if (send_) send_(r);
}

void CCallController::ResendStart(bool writeLog) {
    const VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_START);
    // SetSender clears the quiet sender, so a replaced sender also gets the records meant to go
    // unlogged.
    const RecordSender& send = writeLog || !quietSend_ ? send_ : quietSend_;
    if (send) send(r);
}

VOICE_LINK_DATA MakeDialRecord(const std::string& number, bool allowPrefix) {
    std::string digits;
    for (char c : number)
        if (c != '-' && c != '+') digits += c;
    // Length is counted after the separators are gone: "1234-5" becomes "12345" and stays, while
    // "010-1234-5678" has 11 digits left and becomes "501012345678".
    if (allowPrefix && digits.size() > 5) digits.insert(0, "5");
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_DIAL);
    SetVoiceField(r.sVal2, digits);
    return r;
}

bool StartRecordResender::Tick(std::int64_t nowMs, bool identityKnown, bool messengerPresent) {
    const bool appeared = messengerPresent && !messengerSeen_;
    // Updated before any return, so a messenger that appeared while the identity was known is not
    // taken for a new one later.
    messengerSeen_ = messengerPresent;
    if (identityKnown || !messengerPresent) return false;
    // After a send at 10000 ms, a tick at 12000 is refused and one at 13000 passes. A messenger
    // that has just appeared skips the wait.
    if (!appeared && nowMs - lastSentMs_ < kRetryMs) return false;
    lastSentMs_ = nowMs;
    // Counted before returning, so LogThisResend, asked afterwards, judges this very record:
    // numbers 1, 11 and 21 are logged.
    ++resends_;
    return true;
}

}  // namespace orvi::softphone

/*
 * Runs the windows of a call: the one for an incoming call, the page of a running call and its
 * keypad. Buttons and keys become call state messages to the main window, records for the
 * messenger, or tones. The call page's status, animation and buttons follow the look given to
 * SetLook. The keypad has two modes, 0 for tones sent key by key and 1 for collecting a transfer
 * number. InstallCallWindows enters the windows in the page factories and has to run before these
 * are used.
 */
#include "softphone/app/call_windows.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "platform/message_box.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/core/dial_logic.h"
#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"
#include "softphone/core/voip_manager.h"

namespace orvi::softphone {

namespace {

// The incoming-call window.
const wxColour kIncomingGround(238, 238, 238);
const wxColour kHeadingText(120, 106, 162);
const wxColour kCallerText(20, 140, 148);
// The call window and the keypad.
const wxColour kCallGround(229, 229, 229);
const wxColour kPadPurple(74, 68, 123);

}  // namespace

std::string AnimationPath(const char* name) {
    // No separator is added, so GetAppPath has to end with one.
    return GetAppPath() + "res/animation/" + name;
}

// ---- CCallIncommingDlg ----

CCallIncommingDlg::CCallIncommingDlg(CORVIVoiceDlg* owner) : CIncomingWindow(owner) {
    // Unbind finds a binding only by the same method and the same sink, hence the cast to the base
    // class. OnPaintWindow then paints this window alone.
    Unbind(wxEVT_PAINT, &CCallIncommingDlg::OnPaint, static_cast<CIncomingWindow*>(this));
    Bind(wxEVT_PAINT, &CCallIncommingDlg::OnPaintWindow, this);
    SetTitle("CallIncommingDlg");
    SetBackgroundColour(kIncomingGround);
    close_ = MakeSkinButton(this, 1069, 222, 223, wxRect(298, 6, 18, 18));
    close_->Hide();
    const wxFont font = CallTextFont();
    // The values are read from the owner here, so it must hold the caller's data before the window
    // is made. ChangeValue sends no text event.
    auto field = [&](int id, int y, const std::string& value) {
        CPhoneEdit* e = MakeInfoEdit(this, id, wxRect(1, y, 318, 20), kIncomingGround, kCallerText, font);
        if (!value.empty()) e->ChangeValue(wxString::FromUTF8(value));
        return e;
    };
    name_ = field(1088, 255, owner_->GetCallerName());
    position_ = field(1089, 280, owner_->GetCallerPosition());
    dept_ = field(1090, 305, owner_->GetCallerDept());
    number_ = field(1061, 330, owner_->GetIncomingNumber());
    heading_ = MakeInfoEdit(this, 1087, wxRect(1, 34, 318, 18), kIncomingGround, kHeadingText, font);
    heading_->ChangeValue(Text(5017));
    accept_ = MakeSkinButton(this, 1065, 271, 272, wxRect(0, 384, 106, 44), Text(5018));
    switch_ = MakeSkinButton(this, 1124, 275, 276, wxRect(107, 384, 106, 44), Text(5075));
    reject_ = MakeSkinButton(this, 1073, 273, 274, wxRect(214, 384, 106, 44), Text(5019));
    animation_ = new CPictureEx(this, 1053, wxPoint(80, 70), wxSize(161, 161));
    // No caller picture yet: the ringing animation.
    if (image_.empty() && animation_->Load(AnimationPath("ani_receive_large.gif"))) animation_->Draw();
    Bind(wxEVT_BUTTON, &CCallIncommingDlg::OnButtonClick, this);
}

void CCallIncommingDlg::SetCallerImage(const std::string& path) {
    image_ = path;
    picture_ = LoadCallerPicture(path);
    if (!animation_) return;
    if (!path.empty()) {
        animation_->Stop();
        animation_->Hide();
    } else {
        animation_->Show();
        // A running animation is left alone, so a repeated empty path does not start it over.
        if (!animation_->IsAnimating() && animation_->Load(AnimationPath("ani_receive_large.gif")))
            animation_->Draw();
    }
}

void CCallIncommingDlg::OnButtonClick(wxCommandEvent& e) {
    unsigned code = 0;
    switch (e.GetId()) {
        case 1065:
            code = CALL_STATE_ACCEPT_PRESSED;
            break;
        case 1073:
        // 1069 is the close button, which counts as a rejection.
        case 1069:
            code = CALL_STATE_REJECT_PRESSED;
            break;
        case 1124:
            code = CALL_STATE_SWITCHING;
            break;
        default:
            e.Skip();
            return;
    }
    // Posted: the main window's handler deletes this window.
    PostToWindow(owner_->GetTargetHandle(), WM_CALL_STATE, code, 0);
}

void CCallIncommingDlg::DrawBackground(wxDC& dc) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kIncomingGround));
    dc.DrawRectangle(wxRect(wxPoint(0, 0), GetClientSize()));
    if (!image_.empty()) {
        // The control would cover the picture, which is drawn at the same 80, 70.
        if (animation_ && animation_->IsShown()) animation_->Hide();
        DrawCallerPicture(dc, picture_, 80, 70);
    }
}

void CCallIncommingDlg::OnPaintWindow(wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawBackground(dc);
}

wxBitmap CCallIncommingDlg::RenderPicture() {
    const wxSize size = GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    // The background goes first: it may hide the animation, and RenderChildren then skips that
    // control.
    DrawBackground(dc);
    RenderChildren(dc, this);
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

CPhoneEdit* CCallIncommingDlg::Field(int id) const {
    return dynamic_cast<CPhoneEdit*>(FindWindow(id));
}
CGdipButton* CCallIncommingDlg::ButtonById(int id) const {
    return dynamic_cast<CGdipButton*>(FindWindow(id));
}

// ---- CCallUpDlg ----

CCallUpDlg::CCallUpDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size)
    : CCallPage(owner, pos, size, "call") {
    SetBackgroundColour(kCallGround);
    topBar_ = MakeSkinButton(this, 1023, 198, 0, wxRect(0, 0, 322, 27));
    const wxFont font = CallTextFont();
    status_ = MakeInfoEdit(this, 1087, wxRect(1, 34, 318, 18), kCallGround, kHeadingText, font);
    // Ids repeat between windows: 1069 is the close button of the incoming window and the name
    // field here, so a control has to be looked up through its own window.
    name_ = MakeInfoEdit(this, 1069, wxRect(1, 245, 318, 20), kCallGround, kCallerText, font);
    position_ = MakeInfoEdit(this, 1070, wxRect(1, 270, 318, 20), kCallGround, kCallerText, font);
    dept_ = MakeInfoEdit(this, 1071, wxRect(1, 295, 318, 20), kCallGround, kCallerText, font);
    number_ = MakeInfoEdit(this, 1072, wxRect(1, 320, 318, 20), kCallGround, kCallerText, font);
    keypad_ = MakeSkinButton(this, 1057, 202, 203, wxRect(0, 340, 106, 44), Text(5028));
    transfer_ = MakeSkinButton(this, 1025, 206, 207, wxRect(106, 340, 107, 44), Text(5030));
    hold_ = MakeSkinButton(this, 1027, 210, 211, wxRect(213, 340, 107, 44), Text(5031));
    end_ = new CCustomButton(this, 1051, Text(5019), wxPoint(0, 384), wxSize(322, 43));
    animation_ = new CPictureEx(this, 1053, wxPoint(80, 60), wxSize(161, 161));
    Bind(wxEVT_BUTTON, &CCallUpDlg::OnButtonClick, this);
    Bind(wxEVT_CHAR_HOOK, &CCallUpDlg::OnKey, this);
    // Comes last because it uses the status field, the buttons and the animation made above.
    BuildState();
}

void CCallUpDlg::BuildState() {
    SetStatus(Text(5027));
    EnableCallButtons(false);
    // EnableCallButtons(false) disabled the end button too. It comes back on so that a call can be
    // ended before anyone is talking.
    end_->Enable();
    if (animation_) animation_->SetSize(80, 60, 161, 161);
    ShowAnimation("ani_send.gif");
}

void CCallUpDlg::ShowAnimation(const char* name) {
    // A caller picture takes precedence: with a path set, neither the animation nor animationFile_
    // changes.
    if (!imagePath_.empty()) return;
    animationFile_ = name;
    if (animation_->Load(AnimationPath(name))) animation_->Draw();
}

void CCallUpDlg::EnableCallButtons(bool on) {
    for (CGdipButton* b : {keypad_, transfer_, hold_}) b->Enable(on);
    end_->Enable(on);
}

void CCallUpDlg::SetStatus(const wxString& text) {
    status_->ChangeValue(text);
}
wxString CCallUpDlg::StatusText() const {
    return status_->GetValue();
}

void CCallUpDlg::SetImagePath(const std::string& path) {
    CCallPage::SetImagePath(path);
    picture_ = LoadCallerPicture(path);
    if (!path.empty()) {
        // An unreadable file leaves the animation in view, so the place of the picture is not
        // empty.
        animation_->Show(!picture_.IsOk());
        if (picture_.IsOk()) animation_->Stop();
    } else {
        animation_->Show();
    }
    Refresh();
}

void CCallUpDlg::ResetCallInfo() {
    CCallPage::ResetCallInfo();
    picture_ = wxImage();
    // SetCallInfo fills only empty fields, so without this the last caller's data would stay for
    // the next call.
    for (CPhoneEdit* e : {name_, position_, dept_, number_}) e->ChangeValue(wxEmptyString);
    animation_->Show();
    BuildState();
}

void CCallUpDlg::SetCallInfo(const std::string& name, const std::string& position, const std::string& dept,
                             const std::string& number) {
    CCallPage::SetCallInfo(name, position, dept, number);
    const std::pair<CPhoneEdit*, const std::string*> fields[] = {
        {name_, &name}, {position_, &position}, {dept_, &dept}, {number_, &number}};
    // A field keeps its first value. If one call brings only the number 100 and a later one the
    // name Desk with the number 200, the name is added and 100 stays.
    for (auto [edit, value] : fields)
        if (edit->GetValue().empty() && !value->empty()) edit->ChangeValue(wxString::FromUTF8(*value));
}

void CCallUpDlg::SetLook(CallWindowLook look) {
    CCallPage::SetLook(look);  // the look, and the return 2 s after the end
    switch (look) {
        case CallWindowLook::Talking:
            SetTalkingState();
            break;
        case CallWindowLook::Switching:
            SetSwitchingState();
            break;
        case CallWindowLook::Held:
            SetHeldState();
            break;
        case CallWindowLook::Resumed:
            SetResumedState();
            break;
        case CallWindowLook::Ended:
            SetEndedState();
            break;
    }
}

void CCallUpDlg::SetTalkingState() {
    SetStatus(Text(5033));
    ShowAnimation("ani_talk.gif");
    EnableCallButtons(true);
}

void CCallUpDlg::SetSwitchingState() {
    SetStatus(wxString::FromUTF8(u8"전환중"));
    ShowAnimation("ani_talk.gif");
    EnableCallButtons(true);
    // switching_ is true only while OnTransfer runs here, so ShowKeypadPage is told that a switch
    // opens the keypad. A press on the transfer button passes false.
    switching_ = true;
    OnTransfer();  // the keypad for the transfer, its cancel disabled when it is made now
    switching_ = false;
}

void CCallUpDlg::SetHeldState() {
    SetStatus(Text(5034));
    ShowAnimation("ani_wait.gif");
    held_ = true;
}

void CCallUpDlg::SetResumedState() {
    SetStatus(Text(5033));
    ShowAnimation("ani_talk.gif");
    held_ = false;
}

void CCallUpDlg::SetEndedState() {
    SetStatus(Text(5032));
    ShowAnimation("ani_end.gif");
    EnableCallButtons(false);
    held_ = false;
    // Through SetLook the base already has the ended look and this line does nothing. A direct
    // call of SetEndedState passes the look on here, so the timer starts either way.
    if (look_ != CallWindowLook::Ended) CCallPage::SetLook(CallWindowLook::Ended);  // the 2000 ms timer
}

void CCallUpDlg::OnEnd() {
    // The ended flag now, the "C" record 100 ms later (then the ended state).
    CCallPage::EndFromKeypad();
}

void CCallUpDlg::OnHold() {
    ShowAnimation("ani_wait.gif");
    // held_ goes into the record as it stands and is not changed by the press. SetHeldState,
    // SetResumedState and SetEndedState change it, so a second press before one of them runs sends
    // the same flag again.
    SendToMessenger(MakeHoldRecord(held_, theApp.m_strCallNumber));
}

void CCallUpDlg::OnKeypad() {
    Owner()->ShowKeypadPage(0, false);
}
void CCallUpDlg::OnTransfer() {
    Owner()->ShowKeypadPage(1, switching_);
}

void CCallUpDlg::OnButtonClick(wxCommandEvent& e) {
    switch (e.GetId()) {
        case 1051:
            OnEnd();
            break;
        case 1057:
            OnKeypad();
            break;
        case 1025:
            OnTransfer();
            break;
        case 1027:
            OnHold();
            break;
        // The top bar has no action, and leaving out Skip keeps its click from going up to the
        // parent.
        case 1023:
            break;
        default:
            e.Skip();
            break;
    }
}

bool CCallUpDlg::HandlesKey(int keyCode) const {
    return keyCode == WXK_ESCAPE;
}

// Other keys must be skipped, as a key kept by a char hook handler produces no normal key events.
void CCallUpDlg::OnKey(wxKeyEvent& e) {
    // Esc hides the page (an end still starts its return).
    if (e.GetKeyCode() == WXK_ESCAPE)
        Hide();
    else
        e.Skip();
}

void CCallUpDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kCallGround));
    dc.DrawRectangle(0, 0, 322, 429);
    if (!imagePath_.empty()) DrawCallerPicture(dc, picture_, 79, 45);
}

void CCallUpDlg::Render(wxDC& dc) {
    if (!imagePath_.empty() && animation_->IsShown() && picture_.IsOk()) animation_->Hide();
    DrawSkinBackground(dc, wxRect(wxPoint(0, 0), GetClientSize()));
}

void CCallUpDlg::RenderPage(wxDC& dc) {
    Render(dc);
    RenderChildren(dc, this);
}

CGdipButton* CCallUpDlg::ButtonById(int id) const {
    return dynamic_cast<CGdipButton*>(FindWindow(id));
}
CPhoneEdit* CCallUpDlg::Field(int id) const {
    return dynamic_cast<CPhoneEdit*>(FindWindow(id));
}

// ---- CCallUpDialpadDlg ----

CCallUpDialpadDlg::CCallUpDialpadDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size)
    : CKeypadPage(owner, pos, size, "keypad") {
    SetBackgroundColour(kCallGround);
    topBar_ = MakeSkinButton(this, 1023, 198, 0, wxRect(0, 0, 322, 27));
    display_ = MakeInfoEdit(this, 1040, wxRect(0, 27, 322, 77), kCallGround, kPadPurple, GetFont());
    MakeDialKeys(this, keys_, 114);
    // The close button covers the strip from 6 to 314 that transfer (6 to 208) and cancel (218 to
    // 314) share. ApplyMode therefore shows either the one or the other two.
    close_ = MakeSkinButton(this, 1029, 214, 215, wxRect(6, 330, 308, 44), Text(5021));
    transfer_ = MakeSkinButton(this, 1038, 216, 217, wxRect(6, 330, 202, 44), Text(5022));
    cancel_ = MakeSkinButton(this, 1039, 212, 213, wxRect(218, 330, 96, 44), Text(5003));
    end_ = new CCustomButton(this, 1051, Text(5019), wxPoint(0, 384), wxSize(322, 43));
    mode_ = Owner()->GetKeypadMode();
    if (mode_ == 1) display_->SetFont(NumberFont());
    ApplyMode();
    Bind(wxEVT_BUTTON, &CCallUpDialpadDlg::OnButtonClick, this);
    Bind(wxEVT_CHAR_HOOK, &CCallUpDialpadDlg::OnKey, this);
}

void CCallUpDialpadDlg::ApplyMode() {
    const bool transfer = mode_ == 1;
    // Transfer mode starts with text 5020 in the display; the first digit replaces it, because
    // AppendDigit writes the whole number.
    display_->ChangeValue(transfer ? Text(5020) : wxString());
    close_->Show(!transfer);
    transfer_->Show(transfer);
    cancel_->Show(transfer);
}

void CCallUpDialpadDlg::DisableCancel() {
    CKeypadPage::DisableCancel();
    cancel_->Disable();
}

void CCallUpDialpadDlg::Rebuild() {
    CKeypadPage::Rebuild();
    // Undoes DisableCancel, which would otherwise outlast the transfer it was called for.
    cancel_->Enable();
    mode_ = Owner()->GetKeypadMode();
    if (mode_ == 1) display_->SetFont(NumberFont());
    ApplyMode();
}

void CCallUpDialpadDlg::OnPageShown(bool shown) {
    if (!shown) return;
    // The owner may have changed the mode while the page was hidden, so it is read again. The
    // focus brings key presses to this page's OnKey.
    mode_ = Owner()->GetKeypadMode();
    ApplyMode();
    SetFocus();
}

void CCallUpDialpadDlg::AppendDigit(char key) {
    number_ += key;
    display_->ChangeValue(wxString::FromUTF8(number_));
    display_->SetInsertionPointEnd();
}

void CCallUpDialpadDlg::PressKey(char key) {
    AppendDigit(key);
    // Mode 0 sends each key at once, so 1, 2, 3 are three tones. In mode 1 the same keys only
    // collect "123", and OnTransfer sends it in one record.
    if (mode_ == 0) SendDigit(key);
}

int CCallUpDialpadDlg::SendDigit(char key) {
    int result = -1;
    // An exception counts as the same failure as a non-zero result, so both lead to the one
    // message. The digit stays in the display, as PressKey appended it before sending.
    try {
        result = GetVoipManager().SendDtmf(key);
    } catch (const std::exception&) {
        result = -1;  // logged by the adapter
    }
    if (result != 0)
        ShowMessageBox(Owner()->GetTargetHandle(), theApp.LoadText(5024), theApp.LoadText(5023), MB_OK);
    return result;
}

void CCallUpDialpadDlg::OnErase() {
    // pop_back on an empty string is undefined. Only the collected number shrinks; a tone already
    // sent is not taken back.
    if (number_.empty()) return;
    number_.pop_back();
    display_->ChangeValue(wxString::FromUTF8(number_));
}

void CCallUpDialpadDlg::OnTransfer() {
    if (number_.empty()) return;
    SendToMessenger(MakeTransferRecord(Owner()->GetCallState(), theApp.m_strCallNumber, number_));
}

void CCallUpDialpadDlg::OnCloseKeypad() {
    Owner()->ReturnToCallPage();
}

void CCallUpDialpadDlg::OnCancelTransfer() {
    Owner()->ReturnToCallPage();
    MarkForRebuild();
}

void CCallUpDialpadDlg::OnEnd() {
    CORVIVoiceDlg* owner = Owner();
    // The call page is asked back before the main window hears of the end, so it is the page in
    // view when the message is handled. MarkForRebuild still runs on this object afterwards, so
    // the message handler must not delete the page.
    owner->ReturnToCallPage();
    SendToWindow(owner->GetTargetHandle(), WM_CALL_STATE, CALL_STATE_END_PRESSED, 0);
    MarkForRebuild();
}

// True means the key is used up. Swallow uses it up without any action, while None lets OnKey pass
// it on.
bool CCallUpDialpadDlg::HandleKeyDown(int code, bool shift) {
    const DialKeyAction a = DialActionForKey(code, shift);
    switch (a.kind) {
        case DialKeyAction::Swallow:
            return true;
        case DialKeyAction::Erase:
            OnErase();
            return true;
        case DialKeyAction::Key:
            PressKey(a.key);
            return true;
        case DialKeyAction::None:
            break;
    }
    return false;
}

bool CCallUpDialpadDlg::HandlesKey(int keyCode) const {
    return keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_ESCAPE;
}

void CCallUpDialpadDlg::OnKey(wxKeyEvent& e) {
    // Esc is tested before the key map, as its code 27 lies in the range that DialActionForKey
    // hands on.
    if (e.GetKeyCode() == WXK_ESCAPE) {
        Hide();  // as the dialog's cancel: hidden, not back to the call window
        return;
    }
    if (!HandleKeyDown(e.GetKeyCode(), e.ShiftDown())) e.Skip();
}

void CCallUpDialpadDlg::OnButtonClick(wxCommandEvent& e) {
    if (const DialKey* k = DialKeyById(e.GetId())) {
        PressKey(k->ch);
        return;
    }
    switch (e.GetId()) {
        case 1029:
            OnCloseKeypad();
            break;
        case 1039:
            OnCancelTransfer();
            break;
        case 1051:
            OnEnd();
            break;
        case 1038:
            OnTransfer();
            break;
        case 1037:
            OnErase();
            break;
        default:
            e.Skip();
            break;
    }
}

wxString CCallUpDialpadDlg::DisplayText() const {
    return display_->GetValue();
}
CGdipButton* CCallUpDialpadDlg::ButtonById(int id) const {
    return dynamic_cast<CGdipButton*>(FindWindow(id));
}

void CCallUpDialpadDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kCallGround));
    dc.DrawRectangle(0, 0, 322, 429);
    dc.SetBrush(wxBrush(kPadPurple));
    // Reaches from the display's lower edge at 27 + 77 = 104 down to the end button at 384, hence
    // 280 high.
    dc.DrawRectangle(0, 104, 322, 280);
}

void CCallUpDialpadDlg::Render(wxDC& dc) {
    DrawSkinBackground(dc, wxRect(wxPoint(0, 0), GetClientSize()));
}

void CCallUpDialpadDlg::RenderPage(wxDC& dc) {
    Render(dc);
    RenderChildren(dc, this);
}

// ---- the factories ----

void InstallCallWindows() {
    // Taken by reference so that the assignments reach the shared set; in a copy they would be
    // lost.
    VoicePageFactories& f = PageFactories();
    f.dial = [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) { return new CDialDlg(o, p, s); };
    f.call = [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) { return new CCallUpDlg(o, p, s); };
    f.keypad = [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) {
        return new CCallUpDialpadDlg(o, p, s);
    };
    f.incoming = [](CORVIVoiceDlg* o) { return new CCallIncommingDlg(o); };
}

}  // namespace orvi::softphone

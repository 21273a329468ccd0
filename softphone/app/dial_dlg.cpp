// CDialDlg: the dial page.
#include <wx/dcclient.h>

#include "softphone/app/call_windows.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/core/dial_logic.h"
#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {
const wxColour kPadPurple(74, 68, 123);
}

// number_ holds what will be dialled, and display_ only mirrors it. While number_ is empty the
// display shows text 5036 as a prompt, so the prompt must not be read back as a number.
CDialDlg::CDialDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size)
    : CDialPage(owner, pos, size, "dial") {
    SetBackgroundColour(*wxWHITE);
    display_ = MakeInfoEdit(this, 1019, wxRect(0, 0, 322, 50), *wxWHITE, kPadPurple, NumberFont());
    display_->ChangeValue(Text(5036));
    second_ = new CPhoneEdit(this, 1021, wxEmptyString, wxPoint(0, 50), wxSize(322, 57));
    second_->Hide();
    MakeDialKeys(this, keys_, 117);
    call_ = MakeSkinButton(this, 1036, 187, 188, wxRect(6, 333, 202, 44), wxString::FromUTF8(u8"통화"));
    erase_ = MakeSkinButton(this, 1037, 189, 190, wxRect(266, 70, 38, 30), wxString::FromUTF8(u8"지우기"));
    function_ = MakeSkinButton(this, 1413, 212, 213, wxRect(218, 333, 96, 44), Text(5074));
    // The images carry the call and erase keys' looks; their template texts are not shown.
    call_->SetLabel(wxEmptyString);
    erase_->SetLabel(wxEmptyString);
    Bind(wxEVT_BUTTON, &CDialDlg::OnButtonClick, this);
    Bind(wxEVT_CHAR_HOOK, &CDialDlg::OnKey, this);
}

void CDialDlg::UpdateDisplay() {
    // ChangeValue, unlike SetValue, sends no text event.
    display_->ChangeValue(wxString::FromUTF8(number_));
}

void CDialDlg::AppendDigit(const std::string& key) {
    // A key clicked after a keyboard Backspace counts like any other.
    backspace_ = false;
    number_ = AddDialKey(number_, key);
    UpdateDisplay();
    display_->SetInsertionPointEnd();
    // The function key is available only while no digits are entered; OnErase enables it again
    // when the last one goes.
    if (!number_.empty()) function_->Disable();
}

// Removes one character: "12" becomes "1" and is shown, while "1" becomes empty, which brings back
// the prompt and the function key. An already empty number takes the same second path, so erasing
// too often does no harm.
void CDialDlg::OnErase() {
    if (!number_.empty()) number_.pop_back();
    if (!number_.empty()) {
        UpdateDisplay();
        return;
    }
    function_->Enable();
    display_->ChangeValue(Text(5036));
}

void CDialDlg::OnCall() {
    // Without a number nothing is dialled and the prompt is put back.
    if (number_.empty()) {
        display_->ChangeValue(Text(5036));
        return;
    }
    // Through the main window, so that the new call shows the dialled number and none of
    // an earlier caller's texts; it comes back here to Dial(no-send 0, prefix 0).
    Owner()->DialNumber(kReturnDial, number_, false, false);
}

void CDialDlg::ApplyStoredAccount(VoipAccountTarget& adapter) {
    // The namespace is spelled out because this method hides the free function of the same name.
    // Without an owner window an empty handle is passed.
    softphone::ApplyStoredAccount(adapter, Owner() ? Owner()->GetTargetHandle() : WindowHandle());
}

void CDialDlg::OnFunctionKey() {
    SendToMessenger(MakeFunctionKeyRecord());
}

// Replaces whatever was typed and dials at once. An empty argument ends at the prompt, since
// OnCall checks for it.
void CDialDlg::SetNumberAndDial(const std::string& number) {
    number_ = number;
    UpdateDisplay();
    OnCall();
}

void CDialDlg::RefreshNumberDisplay() {
    if (number_.empty())
        display_->ChangeValue(Text(5036));
    else
        UpdateDisplay();
}

void CDialDlg::OnPageShown(bool shown) {
    // Digits already entered survive a page change; only the prompt is restored.
    if (number_.empty()) display_->ChangeValue(Text(5036));
    if (shown) SetFocus();
}

// Returns true when the key has been used up. A swallowed key leaves backspace_ as it was, an
// erase sets it, and every other key clears it.
bool CDialDlg::HandleKeyDown(int code, bool shift) {
    const DialKeyAction a = DialActionForKey(code, shift);
    if (a.kind == DialKeyAction::Swallow) return true;
    backspace_ = false;
    switch (a.kind) {
        case DialKeyAction::Erase:
            OnErase();
            // Set after the erase, as the flag was cleared above.
            backspace_ = true;
            return true;
        case DialKeyAction::Key:
            AppendDigit(std::string(1, a.key));
            return true;
        default:
            return false;
    }
}

bool CDialDlg::HandlesKey(int keyCode) const {
    return keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER || keyCode == WXK_ESCAPE;
}

void CDialDlg::OnKey(wxKeyEvent& e) {
    // Escape is taken before HandleKeyDown sees it and hides the page without touching the number.
    // Keys nobody used are skipped so that normal handling goes on.
    if (e.GetKeyCode() == WXK_ESCAPE) {
        Hide();  // as the dialog's cancel
        return;
    }
    if (!HandleKeyDown(e.GetKeyCode(), e.ShiftDown())) e.Skip();
}

void CDialDlg::OnButtonClick(wxCommandEvent& e) {
    // The pad keys are looked up by id first, which leaves only the three command buttons for the
    // switch. Unknown ids are skipped, so a parent window can still handle them.
    if (const DialKey* k = DialKeyById(e.GetId())) {
        AppendDigit(std::string(1, k->ch));
        return;
    }
    switch (e.GetId()) {
        case 1036:
            OnCall();
            break;
        case 1037:
            OnErase();
            break;
        case 1413:
            OnFunctionKey();
            break;
        default:
            e.Skip();
            break;
    }
}

wxString CDialDlg::DisplayText() const {
    return display_->GetValue();
}
CGdipButton* CDialDlg::ButtonById(int id) const {
    return dynamic_cast<CGdipButton*>(FindWindow(id));
}

void CDialDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxRect(wxPoint(0, 0), GetClientSize()));
    dc.DrawRectangle(0, 50, 322, 107);
    // The purple area has to come last: the white rectangle before it reaches down to 157, while
    // the pad already starts at 107.
    dc.SetBrush(wxBrush(kPadPurple));
    dc.DrawRectangle(0, 107, 322, 280);
}

void CDialDlg::Render(wxDC& dc) {
    DrawSkinBackground(dc, wxRect(wxPoint(0, 0), GetClientSize()));
}

void CDialDlg::RenderPage(wxDC& dc) {
    // Background first, or it would cover the children.
    Render(dc);
    RenderChildren(dc, this);
}

}  // namespace orvi::softphone

/*
 * Puts the user picker into a modal window: a painted heading, a close button and a browser that
 * shows the picker page. The dialog passes page commands, loads and notices to CUserPickerLogic,
 * which ends the dialog through EndPicker. CUserPicker wraps one run, setting the inputs before
 * the page loads and reading the result while the dialog still exists.
 */
#include "messenger/windows/user_select_dlg.h"

#include <wx/webview.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/window_registry.h"

namespace orvi {

namespace {

// Dialog 217: 183 x 228 units; the close button at 166,4 (11 x 11), the page at 0,20.
constexpr DluBox kPickerDialog{0, 0, 183, 228};
constexpr DluBox kPickerClose{166, 4, 11, 11};
// The page starts at 20 and is 208 high, which reaches the dialog's height of 228.
constexpr DluBox kPickerBrowser{0, 20, 183, 208};

}  // namespace

CUserSelect2Dlg::CUserSelect2Dlg(wxWindow* parent, COrviAppCore& app)
    : CBaseDlg(parent, wxID_ANY, "SELECT USER", DluToPixels(kPickerDialog.cx, kPickerDialog.cy), wxBORDER_SIMPLE) {
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceArial, 9));
    // Done while constructing, so the serial is there before a first search can name it as the
    // requester.
    serial_ = RegisterLiveWindow(GetTargetHandle());
    const wxRect page = DluRect(kPickerBrowser);
    browserTop_ = page.y;
    const wxSize client = GetClientSize();
    // Only the position comes from the dialog units. The size is taken from the client area, so
    // rounding in the conversion leaves no gap at the right or bottom edge.
    browser_.Create(this, IDC_PICKER_BROWSER, page.GetPosition(), wxSize(client.x, client.y - page.y));
    browser_.SetNotifyWindow(GetTargetHandle());
    browser_.SetOwner(GetTargetHandle());
    browser_.SetKeyMarker(4885);
    // The logic needs the bridge of a created browser, and the handlers below use the logic, so
    // this stands between the two.
    logic_ = std::make_unique<CUserPickerLogic>(app, browser_.Bridge(), *this);
    browser_.SetCommandHandler([this](const CStringArray& pieces) { logic_->OnPageCommand(pieces); });
    browser_.SetLoadedHandler([this] {
        // A load counts only when the page has this element, so the logic does not push data into
        // some other document.
        if (browser_.Bridge().FindPageElementById("totalContainer")) logic_->OnPageReady();
    });

    close_ = new CButtonD(this, IDC_PICKER_CLOSE, "X", DluRect(kPickerClose));
    close_->SetTipText(U8("닫기"));
    close_->LoadStateBitmaps(GetSkinBitmapPath("btn_pop_close_u.bmp"), GetSkinBitmapPath("btn_pop_close_d.bmp"),
                             GetSkinBitmapPath("btn_pop_close_d.bmp"));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndPicker(IDCANCEL); }, IDC_PICKER_CLOSE);
    // The event is not skipped, so closing the window takes the same way out as the button.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndPicker(IDCANCEL); });
    drag_ = std::make_unique<CBandDrag>(this, this);
}

CUserSelect2Dlg::~CUserSelect2Dlg() {
    // The dialog is taken out of message delivery first, so nothing is sent to it while the
    // browser is torn down. The logic is a member and still exists until this body has ended.
    DetachHandle();
    UnregisterLiveWindow(serial_);
    // The page goes with the dialog, before the program's page scheme host can go.
    browser_.DestroyView();  // parked while calls are still out
}

int CUserSelect2Dlg::RunModal() {
    if (reference)
        CentreOnParent();
    else
        CentreOnScreen();
    // Started before ShowModal, which does not return until the dialog ends; the page loads while
    // the modal loop runs.
    browser_.NavigateResource(258);
    const int result = ShowModal();
    return result == IDOK ? IDOK : IDCANCEL;
}

void CUserSelect2Dlg::EndPicker(int result) {
    // EndModal is allowed only while the dialog runs modally; otherwise it is just hidden.
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

LRESULT CUserSelect2Dlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    // The logic's result is passed back, as it tells the sender whether a key was handled.
    if (message == WM_APP_NOTICE) return logic_->OnAppNotice(wParam, lParam);
    if (message == WM_COMMAND && (wParam == IDCANCEL || wParam == IDC_PICKER_CLOSE)) EndPicker(IDCANCEL);
    return 0;
}

void CUserSelect2Dlg::OnCustomPaint(wxDC& dc) {
    dc.SetFont(MakeSkinFont(kFaceGulimChe, 9, true));
    dc.SetTextForeground(ColorFromRef(0x6D3D4B));
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.DrawText(U8(logic_->kindWord + " 선택"), 15, 15);
    dc.SetPen(wxPen(ColorFromRef(0x8B535A), 1));
    // The line lies one pixel above the browser, which would cover it if it were any lower.
    dc.DrawLine(0, browserTop_ - 1, GetClientSize().x, browserTop_ - 1);
}

int CUserPicker::RunUserPicker(const WindowHandle& owner, const std::string& kindWord, std::string* seqs) {
    wxWindow* parent = nullptr;
    // An owner without a live target leaves parent null, and RunModal then centres on the screen.
    if (MessageTarget* target = owner.Target()) parent = static_cast<wxWindow*>(target->NativeWindow());
    CUserSelect2Dlg dialog(parent, app_);
    dialog.reference = parent;
    dialog.Logic().kindWord = kindWord;
    // seqs works both ways: its users are handed in before the run, and it is overwritten only
    // after IDOK, so a cancel leaves the caller's list as it was.
    if (seqs) dialog.Logic().initialSeqs = *seqs;
    const int result = dialog.RunModal();
    if (result == IDOK && seqs) *seqs = dialog.Logic().resultSeqs;
    return result;
}

}  // namespace orvi

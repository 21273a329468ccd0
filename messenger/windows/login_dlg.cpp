/*
 * Lays out the sign-in controls and passes what the user does to the CLoginLogic it owns, which in
 * turn reads and fills those controls through the ILoginDialogHost methods here. RunModal
 * registers the window as the login dialog, queues the logic's Init and blocks until End leaves
 * the modal loop. Commands, other window messages and timer ticks all end in logic_. Closing the
 * logic and releasing the busy cursor happen on each way out: End, RunModal's tail and the
 * destructor.
 */
#include "messenger/windows/login_dlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/dialog_units.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/hyperlink.h"
#include "messenger/ui/ui_util.h"

namespace orvi {

namespace {

constexpr std::uint32_t kLoginGround = 0x855655;  // red 0x55, green 0x56, blue 0x85
constexpr std::uint32_t kEditGround = 0xEAEAEA;

wxRect Box(const DluBox& b) { return DluRect(b); }

}  // namespace

CLoginDlg::CLoginDlg(wxWindow* parent, COrviAppCore& app)
    : CBaseDlg(parent, wxID_ANY, U8("로그인"),
               DluToPixels(login_layout::kDialog.cx, login_layout::kDialog.cy), wxBORDER_NONE) {
    using namespace login_layout;
    SetBackgroundColorRef(kLoginGround);
    SetFont(MakeSkinFont(kFaceArial, 9));
    LoadBitmapFile(GetSkinBitmapPath("bg_login.bmp"), background_);

    // The height is the login ID field's plus 8 rather than the company box's own. The control
    // starts hidden and appears when the logic calls ShowCompanyBox(true).
    company_ = new wxChoice(this, IDC_LOGIN_COMPANY, Box(kCompany).GetPosition(),
                            wxSize(Box(kCompany).width, Box(kLoginId).height + 8));
    company_->Hide();
    loginId_ = new wxTextCtrl(this, IDC_LOGIN_ID, "", Box(kLoginId).GetPosition(), Box(kLoginId).GetSize(),
                              wxBORDER_NONE);
    password_ = new wxTextCtrl(this, IDC_LOGIN_PASSWORD, "", Box(kPassword).GetPosition(), Box(kPassword).GetSize(),
                               wxTE_PASSWORD | wxBORDER_NONE);
    for (wxTextCtrl* edit : {loginId_, password_}) {
        edit->SetBackgroundColour(ColorFromRef(kEditGround));
        edit->SetForegroundColour(*wxBLACK);
    }

    login_ = new CButtonD(this, IDC_LOGIN_BUTTON, U8("로그인"), Box(kLogin));
    login_->transparent = true;
    login_->drawText = true;
    login_->textColor = login_->activeTextColor = 0xFFFFFF;
    login_->LoadStateBitmaps(GetSkinBitmapPath("btn_login_u.bmp"), GetSkinBitmapPath("btn_login_d.bmp"),
                             GetSkinBitmapPath("btn_login_d.bmp"));

    close_ = new CButtonD(this, IDC_LOGIN_CLOSE, "X", Box(kClose));
    close_->SetTipText(U8("닫기"));
    close_->LoadStateBitmaps(GetSkinBitmapPath("btn_close_m_u.bmp"), GetSkinBitmapPath("btn_close_m_d.bmp"),
                             GetSkinBitmapPath("btn_close_m_d.bmp"));

    autoLogin_ = new wxCheckBox(this, IDC_LOGIN_AUTO, U8("자동 로그인"), Box(kAutoLogin).GetPosition(),
                                wxSize(Box(kAutoLogin).width + 30, Box(kAutoLogin).height + 4));
    autoLogin_->SetForegroundColour(*wxWHITE);

    reset_ = new CHyperLink(this, IDC_LOGIN_RESET, U8("비밀번호 초기화"), Box(kReset).GetPosition(),
                            Box(kReset).GetSize());
    reset_->linkColor = reset_->visitedColor = reset_->hoverColor = 0xFFFFFF;
    const std::string url = PasswordResetUrl();
    if (!url.empty())
        reset_->SetLinkUrl(url, "");
    else
        reset_->Hide();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(IDCANCEL); }, IDC_LOGIN_CLOSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { logic_->OnLogin(true); }, IDC_LOGIN_BUTTON);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(IDCANCEL); });
    drag_ = std::make_unique<CBandDrag>(this, this);
    // Created after the controls because it receives this dialog as its host. The handlers bound
    // above dereference logic_, which works because events are dispatched after the constructor
    // has returned.
    logic_ = std::make_unique<CLoginLogic>(app, *this);
    CentreOnScreen();
}

CLoginDlg::~CLoginDlg() {
    DetachHandle();
    if (GetLoginDialogWindow() == GetTargetHandle()) SetLoginDialogWindow(WindowHandle());
    if (logic_) logic_->Close();
    // The tick handlers use logic_, so the timers must be silent before the members are destroyed.
    for (auto& [id, timer] : timers_) timer->Stop();
    EndWait();
}

int CLoginDlg::RunModal() {
    SetLoginDialogWindow(GetTargetHandle());
    // What the dialog does when it opens runs inside its modal loop, so its boxes and the
    // automatic login's have the dialog on the screen as their owner.
    CallAfter([this] { logic_->Init(); });
    const int result = ShowModal();
    if (GetLoginDialogWindow() == GetTargetHandle()) SetLoginDialogWindow(WindowHandle());
    // End has usually closed the logic already, so this can be a second Close. The EndWait after
    // it does nothing when the cursor has been released.
    logic_->Close();
    EndWait();
    return result == IDOK ? IDOK : IDCANCEL;
}

// Reached from the buttons, Esc, the window's close event and WM_COMMAND. EndModal is valid only
// while the modal loop runs, so otherwise the dialog is just hidden.
void CLoginDlg::End(int result) {
    logic_->Close();
    EndWait();
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

// For WM_COMMAND, wParam is the command id, and an unknown id is swallowed here. Every other
// message goes to the logic.
LRESULT CLoginDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        switch (static_cast<int>(wParam)) {
            case IDOK: End(IDOK); return 0;
            case IDCANCEL:
            case IDC_LOGIN_CLOSE: End(IDCANCEL); return 0;
            case IDC_LOGIN_BUTTON: logic_->OnLogin(true); return 0;
            default: return 0;
        }
    }
    logic_->OnWindowMessage(message, wParam, lParam);
    return 0;
}

void CLoginDlg::OnCustomPaint(wxDC& dc) {
    if (background_.IsOk()) DrawBitmap(background_, dc, 0, 0, GetClientSize().x, background_.GetHeight());
}

bool CLoginDlg::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // Enter is queued as the login button's command, so the login starts from OnWindowMessage
        // and not inside the key handler.
        PostToWindow(GetTargetHandle(), WM_COMMAND, IDC_LOGIN_BUTTON, 0);
        return true;
    }
    if (key == WXK_ESCAPE) {
        End(IDCANCEL);
        return true;
    }
    return false;
}

std::string CLoginDlg::LoginIdText() const { return ToU8(loginId_->GetValue()); }
std::string CLoginDlg::PasswordText() const { return ToU8(password_->GetValue()); }

void CLoginDlg::SetLoginTexts(const std::string& loginId, const std::string& password) {
    // ChangeValue sends no text event, unlike SetValue, so filling the fields from the logic
    // doesn't look like typing.
    loginId_->ChangeValue(U8(loginId));
    password_->ChangeValue(U8(password));
}

bool CLoginDlg::AutoLoginTicked() const { return autoLogin_->GetValue(); }
void CLoginDlg::SetAutoLoginTicked(bool on) { autoLogin_->SetValue(on); }

void CLoginDlg::ClearCompanies() { company_->Clear(); }
void CLoginDlg::AddCompany(const std::string& name) { company_->Append(U8(name)); }
// The host interface uses -1 for "no selection"; it is mapped to wxNOT_FOUND here and back again
// in SelectedCompany.
void CLoginDlg::SelectCompany(int index) { company_->SetSelection(index < 0 ? wxNOT_FOUND : index); }
int CLoginDlg::SelectedCompany() const {
    const int n = company_->GetSelection();
    return n == wxNOT_FOUND ? -1 : n;
}
void CLoginDlg::ShowCompanyBox(bool show) { company_->Show(show); }
void CLoginDlg::FocusLoginId() { loginId_->SetFocus(); }

// Busy cursor calls nest in wxWidgets, so waiting_ keeps them to one begin and one end however
// often the logic asks.
void CLoginDlg::BeginWait() {
    if (waiting_) return;
    waiting_ = true;
    wxBeginBusyCursor();
}

void CLoginDlg::EndWait() {
    if (!waiting_) return;
    waiting_ = false;
    wxEndBusyCursor();
}

// Creates and binds a timer the first time an id is used. Later calls restart the same object with
// the new interval; binding again would deliver each tick twice. The timer repeats until
// KillTimer.
void CLoginDlg::StartTimer(int id, int ms) {
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<wxTimer>(this, id);
        Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { logic_->OnWindowMessage(WM_TIMER, static_cast<WPARAM>(id), 0); },
             id);
    }
    timer->Start(ms);
}

void CLoginDlg::KillTimer(int id) {
    auto it = timers_.find(id);
    // The stopped timer stays in the map, so its handler remains bound for the next StartTimer.
    if (it != timers_.end()) it->second->Stop();
}

}  // namespace orvi

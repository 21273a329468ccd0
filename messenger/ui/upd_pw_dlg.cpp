/*
 * Shows the password change dialog and carries one change from the edits to the server and back.
 * OnSave checks the texts, asks the user, sends the request and keeps the new password in
 * pendingPassword_; the answer comes later through OnWindowMessage to OnServerPacket, which stores
 * that password in the account or drops it. pending_ joins the two halves: without it an answer is
 * ignored. The close button and the window's own close both end with IDCANCEL.
 */
#include "messenger/ui/upd_pw_dlg.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/settings_rules.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"

namespace orvi {

namespace {
constexpr int kBandHeight = 35;
}

CUpdPwDlg::CUpdPwDlg(const SettingsContext& context, wxWindow* parent)
    : CBaseDlg(parent, IDD_UPD_PW, U8("비밀번호 변경"), DluToPixels(185, 135), wxBORDER_SIMPLE), ctx_(context) {
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceArial, 9));
    titleFont_ = SettingsHeadingFont();

    // Created but hidden: the ID is filled in from the account below, and OnSave reads it back
    // from the edit for the packet.
    loginLabel_ = new wxStaticText(this, IDC_PW_LOGIN_LABEL, U8("아이디"), DluRect(10, 61, 60, 8).GetPosition());
    loginId_ = new wxTextCtrl(this, IDC_PW_LOGIN_ID, "", DluRect(76, 59, 89, 12).GetPosition(),
                              DluRect(76, 59, 89, 12).GetSize());
    loginLabel_->Hide();
    loginId_->Hide();
    const char* labels[3] = {"현재 비밀번호", "신규 비밀번호", "신규 비밀번호 확인"};
    const int ids[3] = {IDC_PW_CURRENT, IDC_PW_NEW, IDC_PW_CONFIRM};
    wxTextCtrl* edits[3] = {};
    for (int i = 0; i < 3; ++i) {
        new wxStaticText(this, wxID_STATIC, U8(labels[i]), DluRect(10, 75 + 14 * i, 64, 8).GetPosition());
        // Rows are 14 dialog units apart, so the edits stand at 73, 87 and 101.
        const wxRect r = DluRect(76, 73 + 14 * i, 89, 12);
        edits[i] = new wxTextCtrl(this, ids[i], "", r.GetPosition(), r.GetSize(), wxTE_PASSWORD);
    }
    current_ = edits[0];
    new_ = edits[1];
    confirm_ = edits[2];
    const char* rules[4] = {"※ 비밀번호 조건", "-  특수문자 제외 영문,숫자 조합 10자리 이상",
                            "-  사용자 ID 또는 사번을 포함하지 않음", "-  동일반복 숫자 또는 문자는 사용 불가"};
    const wxPoint rulePos[4] = {DluRect(10, 25, 0, 0).GetPosition(), DluRect(16, 36, 0, 0).GetPosition(),
                                DluRect(16, 46, 0, 0).GetPosition(), DluRect(16, 56, 0, 0).GetPosition()};
    for (int i = 0; i < 4; ++i) new wxStaticText(this, wxID_STATIC, U8(rules[i]), rulePos[i]);

    close_ = MakePopupCloseButton(this, IDC_PW_CLOSE, DluRect(171, 3, 11, 11));
    save_ = MakeCaptionButton(this, IDC_PW_SAVE, "저장", DluRect(76, 120, 33, 13), "btn_default_w_d.bmp",
                              "btn_default_w_d.bmp");

    loginId_->ChangeValue(U8(ctx_.app->account.LoginId()));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, IDC_PW_SAVE);
    // Close goes through the handler bound next, so the button and the window's own close share
    // one path.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, IDC_PW_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndWith(this, IDCANCEL); });
    SetEscapeId(wxID_CANCEL);
    // The dialog is both the surface and the window moved; the band is the strip that
    // OnCustomPaint draws at the same height.
    drag_ = std::make_unique<CBandDrag>(this, this, [](const wxPoint& p) { return p.y < kBandHeight; });
    CentreOnScreen();
}

CUpdPwDlg::~CUpdPwDlg() { DetachHandle(); }

int CUpdPwDlg::DoModal() { return RunModal(this); }

void CUpdPwDlg::OnSave() {
    const std::string loginId = ToU8(loginId_->GetValue());
    const std::string current = ToU8(current_->GetValue());
    const std::string password = ToU8(new_->GetValue());
    const std::string confirmation = ToU8(confirm_->GetValue());
    const WindowHandle self = GetTargetHandle();
    const PasswordCheck check = CheckPasswordChange(current, password, confirmation, ctx_.app->account.LoginId());
    if (check.failed) {
        ShowTitleMessage(self, check.message);
        // focus is 0 when the two new passwords differ, and then the focus stays where it is.
        if (check.focus)
            if (wxWindow* w = FindWindow(check.focus)) w->SetFocus();
        return;
    }
    if (ShowMessageBox(self, "입력된 정보로 PW를 변경하시겠습니까?", kSiteCaption, MB_YESNO) != IDYES) return;
    auto p = std::make_unique<CNvPacket>(CMD_SERVICE, SUB_SERVICE_PASSWORD);
    // The order of these strings is the request's layout, and Finish comes after the last one.
    p->AddString(loginId);
    p->AddString(current);
    p->AddString(password);
    p->AddString(ctx_.app->account.CompanyCode());
    p->Finish();
    // Set before sending, so an answer that arrived during SendPacket would still find its
    // request.
    pending_ = true;
    pendingPassword_ = password;
    ctx_.app->SendPacket(std::move(p));
}

void CUpdPwDlg::OnServerPacket(CNvPacket& packet) {
    if (packet.Command() != CMD_SERVICE || !pending_) return;
    // With pending_ set, an error under CMD_SERVICE is taken as the answer to this request.
    if (packet.SubCode() == SUB_ERROR) {
        // Refused (the command layer has shown why): the dialog stays open, nothing kept.
        pending_ = false;
        pendingPassword_.clear();
        return;
    }
    if (packet.SubCode() != SUB_SERVICE_PASSWORD_RESULT) return;
    // The password the user typed, not the reply's field: a reply without it must not
    // leave an empty password for the next sign-in.
    ctx_.app->account.SetPassword(pendingPassword_);
    ctx_.app->account.Save();
    // The request is closed before the message box opens, so a second result arriving meanwhile is
    // ignored.
    pending_ = false;
    pendingPassword_.clear();
    ShowTitleMessage(GetTargetHandle(), "비밀번호 변경 성공");
    EndWith(this, IDOK);
}

LRESULT CUpdPwDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    // A null lParam is dropped here, because OnServerPacket takes a reference and has no test of
    // its own.
    if (message == WM_APP_NOTICE && static_cast<int>(wParam) == NOTICE_PACKET && lParam)
        OnServerPacket(*reinterpret_cast<CNvPacket*>(lParam));
    return 0;
}

bool CUpdPwDlg::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        OnSave();
        return true;
    }
    // Without a modal loop to cancel, the dialog has to end itself.
    if (key == WXK_ESCAPE && !IsModal()) {
        EndWith(this, IDCANCEL);
        return true;
    }
    return false;  // Esc cancels the modal dialog
}

void CUpdPwDlg::OnCustomPaint(wxDC& dc) {
    DrawTitleBand(dc, GetClientSize().x, kBandHeight, "비밀번호 변경", titleFont_, 12, 12, true);
}

}  // namespace orvi

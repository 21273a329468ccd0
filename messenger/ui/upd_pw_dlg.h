#pragma once
// CUpdPwDlg: the password change. The new password is checked against the site's rules
// (CheckPasswordChange), confirmed, and sent with CMD_SERVICE 6; the dialog stays open
// until the server's CMD_SERVICE 7, which keeps the new password the user typed (held
// with the request, never taken from the reply) for the next automatic sign-in and ends
// the dialog with IDOK. A refusal leaves it open and stores nothing.

#include <wx/font.h>

#include <memory>
#include <string>

#include "messenger/ui/base_dlg.h"
#include "messenger/ui/ui_util.h"
#include "messenger/ui/opt_common.h"

class wxTextCtrl;
class wxStaticText;

namespace orvi {

class CButtonD;
class CNvPacket;

inline constexpr int IDD_UPD_PW = 225;
inline constexpr int IDC_PW_SAVE = 1042;
inline constexpr int IDC_PW_CLOSE = 1006;
inline constexpr int IDC_PW_LOGIN_ID = 1033;
inline constexpr int IDC_PW_LOGIN_LABEL = 1048;
inline constexpr int IDC_PW_CURRENT = 1015;
inline constexpr int IDC_PW_NEW = 1035;
inline constexpr int IDC_PW_CONFIRM = 1036;

class CUpdPwDlg : public CBaseDlg, public MessageTarget, public CDialogResult {
public:
    CUpdPwDlg(const SettingsContext& context, wxWindow* parent = nullptr);
    ~CUpdPwDlg() override;

    // Modal: IDOK after the server confirmed the change, else IDCANCEL.
    int DoModal();
    // The save button and Enter: the checks, the question, the request.
    void OnSave();
    // A lent packet (valid during the call).
    void OnServerPacket(CNvPacket& packet);
    bool RequestPending() const { return pending_; }

    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<CUpdPwDlg*>(this); }

    wxTextCtrl* CurrentEdit() const { return current_; }
    wxTextCtrl* NewEdit() const { return new_; }
    wxTextCtrl* ConfirmEdit() const { return confirm_; }
    wxTextCtrl* LoginIdEdit() const { return loginId_; }

private:
    SettingsContext ctx_;
    wxFont titleFont_;
    CButtonD* save_ = nullptr;
    CButtonD* close_ = nullptr;
    wxTextCtrl* loginId_ = nullptr;
    wxStaticText* loginLabel_ = nullptr;
    wxTextCtrl* current_ = nullptr;
    wxTextCtrl* new_ = nullptr;
    wxTextCtrl* confirm_ = nullptr;
    std::unique_ptr<CBandDrag> drag_;
    // The password of the request waiting for the server's answer.
    bool pending_ = false;
    std::string pendingPassword_;
};

}  // namespace orvi

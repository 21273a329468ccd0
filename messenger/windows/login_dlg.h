#pragma once
// CLoginDlg: the messenger's sign-in window, a small borderless skin dialog in which the
// user picks the company, types the login ID and password, may tick the automatic
// login, and presses "로그인". The sign-in controller runs it modally whenever no saved
// account can be used; it ends with IDOK when the core has finished the login (the core
// posts it WM_COMMAND IDOK), IDCANCEL by its close button, Esc or command 1006.
//
// Its behaviour is CLoginLogic (messenger/core/app/login_logic.h); this is the window.

#include <wx/bitmap.h>
#include <wx/timer.h>

#include <map>
#include <memory>
#include <string>

#include "messenger/core/app/login_logic.h"
#include "messenger/ui/base_dlg.h"
#include "platform/messages.h"

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace orvi {

class CBandDrag;
class CButtonD;
class CHyperLink;
class COrviAppCore;

inline constexpr int IDC_LOGIN_CLOSE = 1006;
inline constexpr int IDC_LOGIN_BUTTON = 1007;
inline constexpr int IDC_LOGIN_PASSWORD = 1015;
inline constexpr int IDC_LOGIN_AUTO = 1020;
inline constexpr int IDC_LOGIN_COMPANY = 1022;
inline constexpr int IDC_LOGIN_ID = 1033;
inline constexpr int IDC_LOGIN_RESET = 1044;

class CLoginDlg : public CBaseDlg, public MessageTarget, public ILoginDialogHost {
public:
    CLoginDlg(wxWindow* parent, COrviAppCore& app);
    ~CLoginDlg() override;

    // Shows the dialog modally: the login dialog value is this window meanwhile.
    int RunModal();

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<CLoginDlg*>(this); }
    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;

    // ---- ILoginDialogHost ----
    WindowHandle DialogHandle() const override { return GetTargetHandle(); }
    std::string LoginIdText() const override;
    std::string PasswordText() const override;
    void SetLoginTexts(const std::string& loginId, const std::string& password) override;
    bool AutoLoginTicked() const override;
    void SetAutoLoginTicked(bool on) override;
    void ClearCompanies() override;
    void AddCompany(const std::string& name) override;
    void SelectCompany(int index) override;
    int SelectedCompany() const override;
    void ShowCompanyBox(bool show) override;
    void FocusLoginId() override;
    void BeginWait() override;
    void EndWait() override;
    void StartTimer(int id, int ms) override;
    void KillTimer(int id) override;

    CLoginLogic& Logic() { return *logic_; }
    wxChoice* CompanyBox() const { return company_; }
    wxTextCtrl* LoginIdEdit() const { return loginId_; }
    wxTextCtrl* PasswordEdit() const { return password_; }
    wxCheckBox* AutoLoginBox() const { return autoLogin_; }
    CButtonD* LoginButton() const { return login_; }
    CHyperLink* ResetLink() const { return reset_; }

private:
    void End(int result);

    std::unique_ptr<CLoginLogic> logic_;
    wxBitmap background_;
    CButtonD* close_ = nullptr;
    CButtonD* login_ = nullptr;
    wxTextCtrl* loginId_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    wxCheckBox* autoLogin_ = nullptr;
    wxChoice* company_ = nullptr;
    CHyperLink* reset_ = nullptr;
    std::unique_ptr<CBandDrag> drag_;
    std::map<int, std::unique_ptr<wxTimer>> timers_;
    bool waiting_ = false;
};

}  // namespace orvi

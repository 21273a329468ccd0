#pragma once
// The login dialog's behaviour without the toolkit: the company box kept current from
// the company store, the cached company list and its refresh, and the login press
// (its checks, the version check on a worker, then COrviAppCore::Login). The window
// (CLoginDlg) supplies its controls through ILoginDialogHost and hands its messages on.
// Everything here runs on the UI thread.

#include <memory>
#include <string>
#include <vector>

#include "messenger/core/app/orvi_app_core.h"
#include "platform/messages.h"

namespace orvi {

// The controls of the dialog, as the logic uses them.
class ILoginDialogHost {
public:
    virtual ~ILoginDialogHost() = default;
    // The dialog's window: owner of its boxes and target of its workers' reports.
    virtual WindowHandle DialogHandle() const = 0;
    virtual std::string LoginIdText() const = 0;
    virtual std::string PasswordText() const = 0;
    virtual void SetLoginTexts(const std::string& loginId, const std::string& password) = 0;
    virtual bool AutoLoginTicked() const = 0;
    virtual void SetAutoLoginTicked(bool on) = 0;
    // The company box: items in order, the selected item (-1 none), shown or hidden.
    virtual void ClearCompanies() = 0;
    virtual void AddCompany(const std::string& name) = 0;
    virtual void SelectCompany(int index) = 0;
    virtual int SelectedCompany() const = 0;
    virtual void ShowCompanyBox(bool show) = 0;
    virtual void FocusLoginId() = 0;
    // The wait cursor while the version check runs.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
};

// Messages of the dialog's workers (private to the login dialog).
inline constexpr unsigned WM_LOGIN_VERSION_CHECKED = WM_USER + 1042;   // 2066, wParam the run's number
inline constexpr unsigned WM_LOGIN_COMPANY_REFRESHED = WM_USER + 1043;  // 2067, wParam 1: cache replaced
// The dialog's timer that gives up a version check (after kVersionCheckLimitMs).
inline constexpr int TIMER_LOGIN_VERSION_CHECK = 4210;

// The password-reset page: the web server base URL setting + "/OrviMsg/initPassword.do".
std::string PasswordResetUrl();

class CLoginLogic {
public:
    CLoginLogic(COrviAppCore& app, ILoginDialogHost& host);
    ~CLoginLogic();
    CLoginLogic(const CLoginLogic&) = delete;
    CLoginLogic& operator=(const CLoginLogic&) = delete;

    // The dialog is up (its handle published): the company box from the store, the
    // saved ID and password, the cached list, the refresh, and the automatic login.
    void Init();
    // Refills the company box from the store (notice kind 1).
    void RefillCompanies();
    // The login press; messages off for the core's "continue" notice (kind 8).
    void OnLogin(bool messages);
    // WM_APP_NOTICE kinds 1, 8 and 9; others do nothing. Returns 0.
    LRESULT OnAppNotice(WPARAM kind);
    // The dialog's other messages (the workers' reports, its timer); false when not one.
    bool OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam);
    // The dialog is closing: a running version check is given up.
    void Close();

    bool LoginInProgress() const { return inProgress_; }
    // The codes behind the company box's items, in item order.
    const std::vector<std::string>& CompanyCodes() const { return codes_; }
    // How many refreshes of this dialog have ended (tests).
    int RefreshesEnded() const { return refreshesEnded_; }
    // How long a version check may take (tests).
    void SetVersionCheckLimit(int ms) { versionCheckLimitMs_ = ms; }

private:
    void LoadCache(const std::string& path);
    void OnVersionChecked(unsigned number);
    void FinishAttempt(int result, const std::string& errors, bool offered);
    void StopVersionCheck();
    void Box(const std::string& text);

    COrviAppCore& app_;
    ILoginDialogHost& host_;
    std::vector<std::string> codes_;
    bool inProgress_ = false;
    std::string pendingCode_, pendingId_, pendingPassword_;
    std::shared_ptr<COrviAppCore::VersionCheckRun> versionCheck_;
    int versionCheckLimitMs_;
    int refreshesEnded_ = 0;
};

}  // namespace orvi

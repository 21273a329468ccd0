#pragma once
// The sign-in controller's logic: the messenger's hidden owner window, whose life is the
// program's. It refreshes the company list, decides between the automatic login with the
// saved account and the login dialog, runs the version check, retries failures, creates
// the main window when the sign-in is done and ends the program.
//
// The toolkit side (CMainDlg: the modal loop, the tray icon, timers, menus) derives from
// it and supplies the hooks below; the login dialog and the main window are reached
// through IMessengerWindows. Everything here runs on the UI thread.

#include <memory>
#include <string>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "platform/messages.h"
#include "platform/single_instance.h"
#include "platform/window_link.h"

namespace orvi {

class COrviAppCore;

// The login dialog and the main window, as the controller uses them.
class IMessengerWindows {
public:
    virtual ~IMessengerWindows() = default;
    // Runs the login dialog modally (its handle is the login dialog value while it is
    // open); IDOK when it ended with a completed sign-in.
    virtual int RunLoginDialog(const WindowHandle& controller) = 0;
    // Brings the open login dialog forward.
    virtual void ShowLoginDialog() = 0;
    // Creates the main window (the main window value), opens its page and shows it
    // unless the options keep it hidden.
    virtual void CreateMainWindow(const WindowHandle& controller) = 0;
    // Restores, shows, raises and focuses the main window.
    virtual void RestoreMainWindow() = 0;
    // Destroys the main window.
    virtual void DestroyMainWindow() = 0;
    // The about box, modal.
    virtual void ShowAbout(const WindowHandle& controller) = 0;
};

class CSignInController : public MessageTarget {
public:
    CSignInController(COrviAppCore& app, IMessengerWindows& windows);
    ~CSignInController() override;

    // The controller's window exists: becomes the controller value, registers the
    // window title other programs find it by, sets the first tray tip and posts
    // WM_START_SESSION. False when the title is held by another live window.
    bool Start();
    // Stops being findable and drops the controller value (the window is closing).
    void Stop();

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

    void StartSession();
    void RunLoginStateMachine();
    void OnShowLogin();
    void OnSessionReady();
    void OnOpen();
    void OnExit();
    void QuitProgram();
    void CloseMainWindowAndSoftphone();
    void ShowStatusTip(int code);
    bool Ended() const { return ended_; }
    int EndResult() const { return endResult_; }
    // How long the version check of the automatic login may take (default
    // kVersionCheckLimitMs); for tests.
    void SetVersionCheckLimit(int ms) { versionCheckLimitMs_ = ms; }

protected:
    // ---- toolkit hooks ----
    virtual void SetTrayTip(const std::string& tip) = 0;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    // Ends the modal loop with the result.
    virtual void EndModalLoop(int result) = 0;
    virtual void ShowTrayMenu() {}

private:
    void LoginDialogPath(bool alwaysCreateMain);
    void OnCompanyListRefreshed(bool replaced);
    void OnVersionChecked(unsigned number);
    void OnVersionCheckTimeUp();
    void StopVersionCheck();
    void RetryStartLater();
    void ForwardToMainWindow(int id);
    void End(int result);

    COrviAppCore& app_;
    IMessengerWindows& windows_;
    WindowLinkEndpoint link_;
    bool ended_ = false;
    int endResult_ = 0;
    bool inLoginDialog_ = false;
    std::shared_ptr<COrviAppCore::VersionCheckRun> versionCheck_;  // the check under way
    int versionCheckLimitMs_;
};

// Internal timer of the controller: the short wait before a company-list retry.
inline constexpr int TIMER_RETRY_COMPANY = 4201;
inline constexpr int kRetryCompanyMs = 1000;
// The version check of the automatic login runs on a worker; its end comes back as
// WM_VERSION_CHECKED (wParam the run's number). A check that has not ended after
// kVersionCheckLimitMs (timer 4202) is given up as a failed one.
inline constexpr unsigned WM_VERSION_CHECKED = WM_USER + 1040;  // 2064
// The company-list refresh's end (wParam 1 when the cache was replaced); the UI thread
// reads the list then.
inline constexpr unsigned WM_COMPANY_REFRESHED = WM_USER + 1041;  // 2065
inline constexpr int TIMER_VERSION_CHECK = 4202;
inline constexpr int kVersionCheckLimitMs = 30000;

// The single-instance test of the messenger. True when this process now holds the
// instance; otherwise the running instance's controller has been sent command 32804
// (its "open") and this process should end without opening anything.
bool AcquireInstanceOrHandOver(SingleInstance& instance);

}  // namespace orvi

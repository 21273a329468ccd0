/*
 * Turns the messages, timers and menu commands of one hidden window into the sign-in sequence.
 * Start posts WM_START_SESSION, StartSession reads the cached company list and requests a fresh
 * one, and the completion message leads to RunLoginStateMachine. That either opens the modal login
 * dialog or starts a version check on a worker, whose end leads on to Login. Failures set a timer
 * that runs the sequence again from StartSession. End sets ended_, and from then on
 * OnWindowMessage drops whatever still arrives.
 */
#include "messenger/core/app/signin_controller.h"

#include <vector>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/company_list.h"
#include "messenger/core/app/orvi_app_core.h"
#include "shared/file_util.h"
#include "shared/text_util.h"

namespace orvi {

CSignInController::CSignInController(COrviAppCore& app, IMessengerWindows& windows)
    : app_(app), windows_(windows), versionCheckLimitMs_(kVersionCheckLimitMs) {}

CSignInController::~CSignInController() {
    DetachHandle();
    StopVersionCheck();
    Stop();
}

bool CSignInController::Start() {
    // Set before the title is registered. A false return leaves the value in place, and Stop is
    // what takes it back.
    SetControllerWindow(GetTargetHandle());
    if (!link_.Register(kControllerClass, kControllerTitle, GetTargetHandle())) return false;
    SetTrayTip(kFirstTrayTip);
    // Posted rather than called, so that the session starts from the message loop after Start has
    // returned.
    PostToWindow(GetTargetHandle(), WM_START_SESSION, 0, 0);
    return true;
}

void CSignInController::Stop() {
    link_.Unregister();
    // The value is cleared only while it still names this window, so a controller that has taken
    // over since keeps its own entry.
    if (GetControllerWindow() == GetTargetHandle()) SetControllerWindow(WindowHandle());
}

LRESULT CSignInController::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (ended_) return 0;
    switch (message) {
        case WM_START_SESSION: StartSession(); return 0;
        case WM_SHOW_LOGIN: OnShowLogin(); return 0;
        case WM_SESSION_READY: OnSessionReady(); return 0;
        case WM_CONN_STATUS: ShowStatusTip(static_cast<int>(wParam)); return 0;
        case WM_COMPANY_READY: RunLoginStateMachine(); return 0;
        case WM_COMPANY_REFRESHED: OnCompanyListRefreshed(wParam != 0); return 0;
        // A refresh that cannot start takes three steps: this message, WM_RETRY_START, then the
        // 1000 ms timer, whose tick calls StartSession again.
        case WM_DOWNLOAD_FAILED: PostToWindow(GetTargetHandle(), WM_RETRY_START, 0, 0); return 0;
        case WM_RETRY_START: StartTimer(TIMER_RETRY_COMPANY, kRetryCompanyMs); return 0;
        case WM_VERSION_CHECKED: OnVersionChecked(static_cast<unsigned>(wParam)); return 0;
        case WM_TRAY_MENU: ShowTrayMenu(); return 0;
        case WM_TIMER:
            if (static_cast<int>(wParam) == TIMER_RETRY_START) {
                // Killed on its first tick, so that one failure gives one restart.
                KillTimer(TIMER_RETRY_START);
                PostToWindow(GetTargetHandle(), WM_START_SESSION, 0, 0);
            } else if (static_cast<int>(wParam) == TIMER_RETRY_COMPANY) {
                KillTimer(TIMER_RETRY_COMPANY);
                StartSession();
            } else if (static_cast<int>(wParam) == TIMER_VERSION_CHECK) {
                OnVersionCheckTimeUp();
            }
            return 0;
        case WM_COMMAND:
            DebugPrint("SIGNIN", "controller command %d", static_cast<int>(wParam));
            switch (static_cast<int>(wParam)) {
                case IDOK:
                case IDCANCEL: End(static_cast<int>(wParam)); return 0;
                case ID_TRAY_OPEN: OnOpen(); return 0;
                case ID_TRAY_EXIT: OnExit(); return 0;
                case ID_TRAY_ABOUT: windows_.ShowAbout(GetTargetHandle()); return 0;
                case ID_TRAY_OPTIONS:
                case ID_TRAY_TOPMOST:
                case ID_TRAY_HOME:
                case ID_TRAY_LOGOUT:
                case ID_STATUS_ONLINE:
                case ID_STATUS_AWAY: ForwardToMainWindow(static_cast<int>(wParam)); return 0;
                default: return 0;
            }
        // Swallowed on purpose of order: the program ends through End, which closes the other
        // windows and timers first.
        case WM_CLOSE: return 0;
        default: return 0;
    }
}

void CSignInController::ShowStatusTip(int code) { SetTrayTip(StatusTipText(code)); }

void CSignInController::StartSession() {
    SetTrayTip(StatusTipText(CONN_NETWORK));
    const std::string file = GetCompanyListPath();
    // The cached list is read first, so that companies are known while the refresh is still
    // running.
    if (IsFileExist(file)) ReadCompanyListInto(file, app_.companies);
    CompanyListRefresh refresh;
    refresh.url = BuildCompanyListUrl(WebServerBaseUrl(), app_.companyGroupCode);
    refresh.cachePath = file;
    refresh.target = GetTargetHandle();
    refresh.doneMessage = WM_COMPANY_REFRESHED;
    if (!StartCompanyListRefresh(refresh)) PostToWindow(GetTargetHandle(), WM_DOWNLOAD_FAILED, 0, 0);
}

void CSignInController::OnCompanyListRefreshed(bool replaced) {
    // A list that was not replaced counts as a failure even if the cached one was readable: the
    // sequence waits and asks again instead of going on to the login.
    if (!replaced) {
        PostToWindow(GetTargetHandle(), WM_RETRY_START, 0, 0);
        return;
    }
    ReadCompanyListInto(GetCompanyListPath(), app_.companies);
    RunLoginStateMachine();
}

void CSignInController::RunLoginStateMachine() {
    // One snapshot, so that the three texts tested here belong to the same account.
    const MyInfoData a = app_.account.Snapshot();
    if (a.companyCode.empty() || a.loginId.empty() || a.password.empty()) {
        // An automatic login needs all three texts. With the option off, later runs also end at
        // the dialog.
        app_.options.SetAutoLogin(0);
        app_.options.SetHideStart(0);
        LoginDialogPath(false);
        return;
    }
    if (!app_.options.AutoLogin()) {
        LoginDialogPath(false);
        return;
    }
    if (versionCheck_) return;  // one check at a time; its end goes on from here
    SetTrayTip(StatusTipText(CONN_NETWORK));
    // The check waits for the web server: on a worker, so that the tray, the second
    // start's hand-over and the updater's close request are served meanwhile.
    versionCheck_ = app_.StartVersionCheck(a.companyCode, a.loginId, GetTargetHandle(), WM_VERSION_CHECKED);
    // A check that could not be started is handled like one that failed.
    if (!versionCheck_) {
        RetryStartLater();
        return;
    }
    StartTimer(TIMER_VERSION_CHECK, versionCheckLimitMs_);
}

void CSignInController::OnVersionChecked(unsigned number) {
    // The number sorts out late messages: if run 1 was given up and run 2 is under way, the
    // message of run 1 carries 1, differs from 2 and is dropped.
    if (!versionCheck_ || versionCheck_->number != number || !versionCheck_->done) return;  // given up meanwhile
    KillTimer(TIMER_VERSION_CHECK);
    // The member is emptied before the run is finished, so anything that call sets off finds no
    // check under way. The local pointer keeps the run alive until this method returns.
    const std::shared_ptr<COrviAppCore::VersionCheckRun> run = std::move(versionCheck_);
    versionCheck_.reset();
    int result = 0;
    std::string errors;  // not shown on this path
    // True ends this path without a login. Otherwise a negative result means a retry, and zero or
    // more goes on to Login.
    if (app_.FinishVersionCheck(*run, &result, errors)) return;
    if (ended_) return;
    if (result < 0) {
        RetryStartLater();
        return;
    }
    // Read again, because the account may have changed while the worker was waiting for the
    // server.
    const MyInfoData a = app_.account.Snapshot();
    SetTrayTip(StatusTipText(CONN_CONNECTING));
    app_.freshLogin = 1;
    app_.Login(a.companyCode, a.loginId, a.password);
}

void CSignInController::OnVersionCheckTimeUp() {
    KillTimer(TIMER_VERSION_CHECK);
    if (!versionCheck_) return;
    DebugPrint("SIGNIN", "version check given up after %d ms", versionCheckLimitMs_);
    StopVersionCheck();
    RetryStartLater();
}

// Asks the worker to stop and lets go of the run. With versionCheck_ empty, a WM_VERSION_CHECKED
// still in the queue is ignored.
void CSignInController::StopVersionCheck() {
    if (versionCheck_) versionCheck_->worker.RequestStop();
    versionCheck_.reset();
}

// The timer's tick posts WM_START_SESSION, so the company list is refreshed again before the next
// version check.
void CSignInController::RetryStartLater() {
    SetTrayTip(StatusTipText(CONN_NETWORK_RETRY));
    StartTimer(TIMER_RETRY_START, kRetryStartMs);
}

void CSignInController::LoginDialogPath(bool alwaysCreateMain) {
    // The flag covers the moments when the dialog call is running but its window does not exist
    // yet or no longer does. Without it a second dialog could be opened inside the first.
    if (GetLoginDialogWindow().IsWindow() || inLoginDialog_) {
        windows_.ShowLoginDialog();
        return;
    }
    CloseMainWindowAndSoftphone();
    // While this is set, OnOpen does nothing, so the tray cannot bring up a main window beside the
    // dialog.
    app_.loginBusy = 1;
    inLoginDialog_ = true;
    const int result = windows_.RunLoginDialog(GetTargetHandle());
    inLoginDialog_ = false;
    // Messages are served while the modal dialog runs, so End may have been called before it
    // returned.
    if (ended_) return;
    if (result == IDOK) {
        // A WM_SESSION_READY served during the dialog may already have created the main window.
        // Only a caller passing true creates it regardless.
        if (alwaysCreateMain || !GetMainWindowHandle().IsWindow()) windows_.CreateMainWindow(GetTargetHandle());
    } else {
        QuitProgram();
    }
}

void CSignInController::OnShowLogin() { LoginDialogPath(true); }

void CSignInController::OnSessionReady() {
    if (!GetMainWindowHandle().IsWindow()) windows_.CreateMainWindow(GetTargetHandle());
}

void CSignInController::OnOpen() {
    if (app_.loginBusy.load()) return;
    if (!GetMainWindowHandle().IsWindow()) windows_.CreateMainWindow(GetTargetHandle());
    if (GetMainWindowHandle().IsWindow()) windows_.RestoreMainWindow();
}

void CSignInController::OnExit() {
    if (ShowTitleMessage(GetTargetHandle(), "종료하시겠습니까?", MB_YESNO) == IDYES) QuitProgram();
}

void CSignInController::QuitProgram() {
    WindowHandle login = GetLoginDialogWindow();
    // Sent, not posted: the inner modal dialog gets its cancel before End finishes the outer loop.
    // LoginDialogPath then resumes, sees ended_ and returns.
    if (login.IsWindow()) SendToWindow(login, WM_COMMAND, IDCANCEL, 0);
    End(IDOK);
}

void CSignInController::CloseMainWindowAndSoftphone() {
    if (GetMainWindowHandle().IsWindow()) windows_.DestroyMainWindow();
    SetMainWindowHandle(WindowHandle());
    PostLinkClose(kSoftphoneWindow, kSoftphoneWindow);
}

void CSignInController::ForwardToMainWindow(int id) {
    WindowHandle main = GetMainWindowHandle();
    if (main.IsWindow()) SendToWindow(main, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// The first call wins: a later one changes neither endResult_ nor the loop. Timers and the version
// check are stopped so that nothing starts the sequence again while the window closes.
void CSignInController::End(int result) {
    if (ended_) return;
    DebugPrint("SIGNIN", "controller ends (%d)", result);
    CloseMainWindowAndSoftphone();
    ended_ = true;
    endResult_ = result;
    KillTimer(TIMER_RETRY_START);
    KillTimer(TIMER_RETRY_COMPANY);
    KillTimer(TIMER_VERSION_CHECK);
    StopVersionCheck();
    if (GetControllerWindow() == GetTargetHandle()) SetControllerWindow(WindowHandle());
    // The title stays findable until the window is destroyed, so that the link can still
    // answer the command that ended it.
    EndModalLoop(result);
}

bool AcquireInstanceOrHandOver(SingleInstance& instance) {
    if (instance.Acquire(kInstanceName)) return true;
    // The running instance handles this command in OnOpen, which ignores it while a login is busy.
    PostLinkCommand("", kControllerTitle, ID_TRAY_OPEN);
    return false;
}

}  // namespace orvi

#include "messenger/orvi_app.h"

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/ui/about_dlg.h"
#include "messenger/windows/web_browser.h"
#include "platform/exit_signals.h"
#include "platform/gui/wx_platform.h"
#include "platform/worker.h"
#include "shared/app_message.h"
#include "shared/text_util.h"

namespace orvi {

SingleInstance& COrviApp::InstanceLock() {
    static SingleInstance lock;
    return lock;
}

COrviApp::COrviApp() = default;

COrviApp::~COrviApp() = default;

bool COrviApp::OnInit() {
    InstallWxPlatform();
    SetApplicationTitle(kAppTitle);
    SetAppName(kAppTitle);
    InitCore();
    pageScheme_ = std::make_unique<CPageSchemeHost>();
    logDlg_ = new CLogDlg(nullptr);
    windows_ = std::make_unique<CStandInWindows>(*this);
    controller_ = new CMainDlg(*this, *windows_, [this] {
        windows_->DestroyMainWindow();
        ExitMainLoop();
    });
    windows_->SetTray({[this] { return controller_ && controller_->TrayShown(); },
                       [this]() -> wxMenu* { return controller_ ? controller_->BuildTrayMenu() : nullptr; },
                       [this](int menuId) {
                           if (!controller_) return;
                           if (const int command = CMainDlg::CommandForMenuId(menuId))
                               controller_->OnWindowMessage(WM_COMMAND, command, 0);
                       }});
    // The main window's new-message pop-up and the pop-up's click.
    windows_->SetMessagePopup([this](const std::string& text, int sender, int flag, std::int64_t room) {
        if (controller_) controller_->ShowMessagePopup(text, sender, flag, room);
    });
    controller_->SetNoticeClickTarget(windows_.get());
    // A chat window brought to the front takes down the pop-up of its room's message.
    windows_->ChatWindows().services.hideNoticeOf = [this](std::int64_t room) {
        CNotiDlg* notice = controller_ ? controller_->NoticePopup() : nullptr;
        if (notice && notice->IsShown() && notice->RoomId() == room) notice->Hide();
    };
    windows_->SetTrayStatus([this](int icon, const std::string& tip) {
        if (controller_) controller_->SetStatusTip(icon, tip);
    });
    if (!controller_->Open()) {
        // Another live window holds the controller's title: nothing starts.
        controller_->Destroy();
        controller_ = nullptr;
        return false;
    }
    // The end of the desktop session (SIGTERM), Ctrl+C and a closed terminal end the
    // program as the tray's exit does: options and account saved, threads joined.
    InstallExitSignals([this](int signal) {
        DebugPrint("SIGNIN", "signal %d: the messenger ends", signal);
        if (controller_) controller_->QuitProgram();
    });
    return true;
}

int COrviApp::OnExit() {
    DebugPrint("SIGNIN", "messenger exits");
    // The controller's title goes first: from here on nobody finds the messenger.
    if (controller_) {
        controller_->Stop();
        controller_->Destroy();
        controller_ = nullptr;
    }
    // The socket thread and the reconnect worker end before anything they use goes away.
    Shutdown();
    // Workers still waiting for a window are released, then joined.
    if (auto ui = GetUiDispatcher()) ui->Shutdown();
    Workers().StopAndJoinAll();
    SaveAndClose();
    windows_.reset();
    if (logDlg_) {
        logDlg_->Destroy();
        logDlg_ = nullptr;
    }
    pageScheme_.reset();
    InstanceLock().Release();
    ShutdownWxPlatform();
    return wxApp::OnExit();
}

}  // namespace orvi

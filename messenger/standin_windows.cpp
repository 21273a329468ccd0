/*
 * Creates, shows and destroys the login dialog and the main window for the sign-in controller, and
 * passes pop-up clicks on to the chat windows. The settings, the user picker and the chat extras
 * are owned here and lent to the main window and the chat factory as plain pointers, so the main
 * window has to go before them. Tray and pop-up callbacks are handed in from outside; the tray
 * ones have to be set before the main window is created.
 */
#include "messenger/standin_windows.h"

#include <wx/menu.h>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/about_dlg.h"
#include "messenger/windows/chat_extras.h"
#include "messenger/windows/login_dlg.h"
#include "messenger/windows/orvi_dlg.h"
#include "messenger/windows/settings_dialogs.h"
#include "messenger/windows/user_select_dlg.h"

namespace orvi {

CStandInWindows::CStandInWindows(COrviAppCore& app)
    : app_(app),
      settings_(std::make_unique<CSettingsDialogs>(app)),
      picker_(std::make_unique<CUserPicker>(app)),
      chatExtras_(std::make_unique<CChatWindowExtras>(app)) {
    chatExtras_->picker = picker_.get();
    chats_.services.extras = chatExtras_.get();
    chats_.services.favourites = &chatExtras_->Favourites();
}

// The body runs before the members are destroyed, so the main window is told to go while the
// services it points to still exist.
CStandInWindows::~CStandInWindows() { DestroyMainWindow(); }

int CStandInWindows::RunLoginDialog(const WindowHandle& controller) {
    wxWindow* parent = nullptr;
    if (MessageTarget* target = controller.Target()) parent = static_cast<wxWindow*>(target->NativeWindow());
    CLoginDlg dialog(parent, app_);
    // The dialog lives on the stack, so login_ is valid only while RunModal runs its event loop;
    // ShowLoginDialog, called from within that loop, finds the dialog through it.
    login_ = &dialog;
    const int result = dialog.RunModal();
    login_ = nullptr;
    return result;
}

void CStandInWindows::ShowLoginDialog() {
    if (!login_) return;
    login_->Show();
    login_->Raise();
}

void CStandInWindows::CreateMainWindow(const WindowHandle&) {
    if (main_) return;
    // Only DestroyMainWindow destroys it (closing the window hides it).
    MainWindowServices services;
    services.popup = this;
    services.options = settings_.get();
    services.password = settings_.get();
    services.picker = picker_.get();
    services.chats = &chats_;
    main_ = new COrviDlg(app_, services, MakeHookActivitySource);
    settings_->SetMainWindow(&main_->Logic());
    main_->onAbout = [this] { ShowAbout(WindowHandle()); };
    // trayStatus_ and tray_.shown are copied here, so a later SetTrayStatus or SetTray does not
    // reach an existing window. The message pop-up differs: ShowMessagePopup reads popup_ at each
    // call.
    main_->Logic().onTrayStatus = trayStatus_;
    main_->trayShown = tray_.shown;
    // Without a tray its menu's items stay reachable in the window's menu bar.
    if (!main_->TrayShown() && tray_.menu)
        if (wxMenu* menu = tray_.menu()) main_->SetFallbackMenu(menu, tray_.command);
    SetMainWindowHandle(main_->GetTargetHandle());
    main_->OpenMainPage();
}

void CStandInWindows::RestoreMainWindow() {
    if (!main_) return;
    main_->Iconize(false);
    main_->Show();
    main_->Raise();
    main_->SetFocus();
}

void CStandInWindows::DestroyMainWindow() {
    if (!main_) return;
    COrviDlg* w = main_;
    // Cleared first, so that a nested or second call returns at once and MainWindowExists already
    // answers false while the window is being taken down.
    main_ = nullptr;
    settings_->SetMainWindow(nullptr);
    w->DestroyMainWindow();
    // wx defers the deletion of a top-level window, so events already under way for it can still
    // finish.
    w->Destroy();
}

void CStandInWindows::ShowMessagePopup(const std::string& text, int userSeq, int kind, std::int64_t roomId) {
    if (popup_) popup_(text, userSeq, kind, roomId);
}

void CStandInWindows::FocusAndFlashMainWindow() {
    if (!main_) return;
    main_->Raise();
    main_->SetFocus();
    main_->FlashWindow(30);
}

bool CStandInWindows::ShowOrFlashChatWindow(std::int64_t roomId) {
    // No main window and no open chat for the room both give false, which tells the caller that
    // nothing was brought up.
    IChatWindow* chat = main_ ? main_->Logic().FindChatDlgByRoom(roomId) : nullptr;
    if (!chat) return false;
    chat->ShowOrFlash(true);
    return true;
}

void CStandInWindows::OpenChatWindow(const std::string& roomIdText, const std::string& kind,
                                     const std::string& memberIds, int flag) {
    if (main_) main_->Logic().OpenChatWindow(roomIdText, kind, memberIds, flag != 0);
}

void CStandInWindows::ShowAbout(const WindowHandle&) {
    // ShowModal runs its own event loop, so the menu can ask for the box again before the first
    // call returns; the flag turns that second call away.
    static bool open = false;  // one about box at a time
    if (open) return;
    open = true;
    CAboutDlg about(main_, AppAboutServices(app_));
    about.ShowModal();
    open = false;
}

}  // namespace orvi

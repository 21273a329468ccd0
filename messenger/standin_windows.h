#pragma once
// The windows the sign-in controller reaches through IMessengerWindows: the login dialog
// (CLoginDlg, run modally here) and the main window (COrviDlg, created, shown and
// destroyed here).

#include <functional>
#include <memory>

#include "messenger/core/app/signin_controller.h"
#include "messenger/ui/noti_dlg.h"
#include "messenger/windows/chat_dlg.h"
#include "messenger/windows/message_popup_iface.h"

class wxMenu;

namespace orvi {

class COrviAppCore;
class COrviDlg;
class CLoginDlg;
class CSettingsDialogs;
class CUserPicker;
class CChatWindowExtras;

class CStandInWindows : public IMessengerWindows, public INoticeClickTarget, public IMessagePopup {
public:
    explicit CStandInWindows(COrviAppCore& app);
    ~CStandInWindows() override;

    int RunLoginDialog(const WindowHandle& controller) override;
    void ShowLoginDialog() override;
    // The login dialog while it runs.
    CLoginDlg* LoginDialog() const { return login_; }
    void CreateMainWindow(const WindowHandle& controller) override;
    void RestoreMainWindow() override;
    void DestroyMainWindow() override;
    void ShowAbout(const WindowHandle& controller) override;
    // The main window while it exists.
    COrviDlg* MainWindow() const { return main_; }
    // The chat windows' factory (its services are set by the parts that wire into them).
    CChatWindowFactory& ChatWindows() { return chats_; }
    // What every chat window gets beyond its frame (room menu, stickers, font).
    CChatWindowExtras& ChatExtras() { return *chatExtras_; }

    // The new-message pop-up the main window raises (the controller owns it).
    void SetMessagePopup(std::function<void(const std::string&, int, int, std::int64_t)> show) {
        popup_ = std::move(show);
    }
    void ShowMessagePopup(const std::string& text, int userSeq, int kind, std::int64_t roomId) override;
    // The tray's text for the own status (icon number, text) as the main window sets it.
    void SetTrayStatus(std::function<void(int, const std::string&)> show) { trayStatus_ = std::move(show); }

    // A click on the pop-up, on the main window.
    bool MainWindowExists() override { return main_ != nullptr; }
    void FocusAndFlashMainWindow() override;
    bool ShowOrFlashChatWindow(std::int64_t roomId) override;
    void OpenChatWindow(const std::string& roomIdText, const std::string& kind, const std::string& memberIds,
                        int flag) override;

    // The tray as the main window sees it: whether it is shown (closing the window hides
    // it there; without a tray the window minimises instead and carries the tray menu in
    // its menu bar), the tray menu, and what a chosen item does.
    struct Tray {
        std::function<bool()> shown;
        std::function<wxMenu*()> menu;
        std::function<void(int menuId)> command;
    };
    void SetTray(Tray tray) { tray_ = std::move(tray); }

private:
    COrviAppCore& app_;
    Tray tray_;
    COrviDlg* main_ = nullptr;
    CLoginDlg* login_ = nullptr;
    // The options dialog and the password change the main window opens.
    std::unique_ptr<CSettingsDialogs> settings_;
    std::unique_ptr<CUserPicker> picker_;  // the main window's user picker
    CChatWindowFactory chats_{app_};
    // The room menu, the sticker panel, the font and the favourites of every chat window.
    std::unique_ptr<CChatWindowExtras> chatExtras_;
    std::function<void(const std::string&, int, int, std::int64_t)> popup_;
    std::function<void(int, const std::string&)> trayStatus_;
};

}  // namespace orvi

#pragma once
// Stand-ins for the login dialog and the main window until those windows exist: the
// controller reaches each of them through IMessengerWindows.
//
//  - login dialog: says that the login window is not there yet (the messenger signs in
//    with a saved account and automatic login only) and answers cancel;
//  - main window: a small window titled "Quen" showing who is signed in and what the
//    stores hold; it is findable as class "ORVIMessager", title "Quen", and applies the
//    store side of every packet it is handed.

#include <functional>
#include <memory>

#include "messenger/core/app/signin_controller.h"

class wxMenu;

namespace orvi {

class COrviAppCore;
class CStandInMainWindow;

class CStandInWindows : public IMessengerWindows {
public:
    explicit CStandInWindows(COrviAppCore& app);
    ~CStandInWindows() override;

    int RunLoginDialog(const WindowHandle& controller) override;
    void ShowLoginDialog() override {}
    void CreateMainWindow(const WindowHandle& controller) override;
    void RestoreMainWindow() override;
    void DestroyMainWindow() override;
    void ShowAbout(const WindowHandle& controller) override;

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
    CStandInMainWindow* main_ = nullptr;
};

}  // namespace orvi

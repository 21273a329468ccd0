#pragma once
// CMainDlg: the messenger's invisible owner window on wx, with the tray icon. Its logic
// is CSignInController's; this class gives it the toolkit: a hidden top-level window
// titled "ORVI_MESSENGER_CLIENT", the notification-area icon with its menu and tips,
// the timers, and the end of the program when the controller ends.

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>

#include "messenger/core/app/signin_controller.h"
#include "messenger/ui/noti_dlg.h"
#include "platform/gui/desktop_tray.h"

namespace orvi {

class CMainDlg;

// The notification-area icon (a StatusNotifierItem or the toolkit's XEmbed icon,
// platform/gui/desktop_tray.h): double-click opens, the menu is the tray menu.
class CTrayIconEx {
public:
    explicit CTrayIconEx(CMainDlg& owner);
    // Adds the icon with its first tip; false when the desktop has no tray (not a failure:
    // the main window then minimises instead of hiding and carries the tray menu).
    bool Create(const std::string& tip);
    void SetTip(const std::string& tip);
    // The away icon while away, else the usual one.
    void SetAway(bool away);
    bool Away() const { return away_; }
    bool Created() const { return tray_.Shown(); }
    DesktopTray::Kind Kind() const { return tray_.GetKind(); }
    std::string BusName() const { return tray_.BusName(); }
    bool PopupMenu(wxMenu* menu) { return tray_.PopupMenu(menu); }

private:
    CMainDlg& owner_;
    wxIcon icon_;
    wxIcon awayIcon_;
    bool away_ = false;
    DesktopTray tray_;
};

class CMainDlg : public wxFrame, public CSignInController {
public:
    CMainDlg(COrviAppCore& app, IMessengerWindows& windows, std::function<void()> onEnd);
    ~CMainDlg() override;

    // Runs the controller: tray icon, findable title, start of the sign-in.
    bool Open();
    void* NativeWindow() const override { return const_cast<CMainDlg*>(this); }
    // The tray menu, built for the current options. Its item ids are MenuIdFor(command):
    // the commands' own numbers are beyond what a menu item id may be here.
    wxMenu* BuildTrayMenu();
    static int MenuIdFor(int command);
    static int CommandForMenuId(int menuId);  // 0 for ids that are no command
    // True while the tray icon is shown somewhere (windows may hide into it).
    bool TrayShown() const { return tray_ && tray_->Created(); }
    const CTrayIconEx* Tray() const { return tray_.get(); }

    // A chat message while its chat is not in front: the notification pop-up (only while
    // it is hidden; with the in-memory pop-up switch on, for NotiSec x 1000 / 2 ms, the
    // focus left where it was) and, with AlarmSound on, sound 159.
    void ShowMessagePopup(const std::string& text, int senderSeq, int roomFlag, std::int64_t roomId);
    // The pop-up (made by Open) and where its clicks go (the main window, once it exists).
    CNotiDlg* NoticePopup() const { return noti_; }
    void SetNoticeClickTarget(INoticeClickTarget* target);
    // The own status as the tray shows it: icon 288 with "온라인", the away icon 289 with
    // "자리비움".
    static constexpr int kTrayIconOnline = 288;
    static constexpr int kTrayIconAway = 289;
    void SetStatusTip(int icon, const std::string& tip);

protected:
    void SetTrayTip(const std::string& tip) override;
    void StartTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void EndModalLoop(int result) override;
    void ShowTrayMenu() override;

private:
    std::unique_ptr<CTrayIconEx> tray_;
    CNotiDlg* noti_ = nullptr;  // a top-level window of its own, destroyed with this one
    std::map<int, std::unique_ptr<wxTimer>> timers_;
    std::function<void()> onEnd_;
    COrviAppCore& app_;
};

}  // namespace orvi

#pragma once
// COrviDlg: the messenger's main window while a user is signed in. A borderless,
// resizable top-level frame (its own taskbar entry) whose client area is the main page
// in a web view; its behaviour is CMainWindowLogic's (main_window_logic.h), this class
// gives it the toolkit: the web view, the title band and its buttons, timers, menus,
// keys, the window link endpoint ("ORVIMessager", "Quen") other programs find it by,
// and the saved rectangle.

#include <functional>
#include <map>
#include <memory>

#include <wx/timer.h>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/base_dlg.h"
#include "messenger/ui/ringing_dlg.h"
#include "messenger/windows/collab_bridge.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/ring_popup_stack.h"
#include "messenger/windows/softphone_bridge.h"
#include "messenger/windows/voice_bridge.h"
#include "messenger/windows/web_browser.h"
#include "platform/window_link.h"

namespace orvi {

class CButtonD;

// Control ids of the window.
inline constexpr int IDC_MAIN_BROWSER = 1000;
inline constexpr int IDC_MAIN_TITLE_BAND = 1005;

class COrviDlg : public CResizeFrame, public MessageTarget, public IMainWindowHost {
public:
    COrviDlg(COrviAppCore& app, MainWindowServices services, ActivitySourceFactory activity);
    ~COrviDlg() override;

    // Loads the main page and shows the window unless the options keep it hidden. False
    // when no web view could be made.
    bool OpenMainPage();
    CMainWindowLogic& Logic() { return *logic_; }
    CWebBrowser2& Browser() { return browser_; }
    // Destroys the window: the activity watch, the chat windows, the saved rectangle.
    void DestroyMainWindow();
    // The frame's deletion waits while one of its page handlers runs: a handler's
    // synchronous page read lets other events run, and one of them may end the window.
    bool Destroy() override;

    void* NativeWindow() const override { return const_cast<COrviDlg*>(this); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

    // ---- IMainWindowHost ----
    WindowHandle Handle() const override { return GetTargetHandle(); }
    std::uint32_t Serial() const override { return serial_; }
    bool IsShown() const override { return wxFrame::IsShown(); }
    void ShowMinimised() override;
    void FlashWindow(int count) override;
    void CloseWindow() override;
    void StartTimer(int id, int ms) override;
    void StopTimer(int id) override;
    void PopupMenu(const MenuModel& menu, const int* screenX, const int* screenY) override;
    void ApplyTopMost(bool topMost) override;
    void ToggleMaximise() override;
    void Minimise() override;
    void ShowAbout() override;
    void BeginBusy() override;
    void EndBusy() override;
    int OpenFolder(const std::string& path) override;

    // Turns a menu model into a menu; item ids are MenuIdFor(index).
    static wxMenu* MakeMenu(const MenuModel& model);
    static int MenuIdFor(std::size_t index) { return kMenuBase + static_cast<int>(index); }
    // The about box (set by the program); none by default.
    std::function<void()> onAbout;
    // How folders open (xdg-open by default); for tests.
    std::function<int(const std::string&)> folderOpener;
    // Whether the tray shows the program: closing hides the window there; without a tray
    // the window is minimised instead. Unset: a tray is assumed.
    std::function<bool()> trayShown;
    bool TrayShown() const { return !trayShown || trayShown(); }
    // A menu bar with the tray's menu, for a desktop without a tray; chosen items go to
    // command with their menu id.
    void SetFallbackMenu(wxMenu* menu, std::function<void(int menuId)> command);
    // Saves of the window rectangle so far (tests).
    int RectSaves() const { return rectSaves_; }
    // The softphone link's end: its inbox and last record; the open call pop-ups.
    CVoiceLinkEnd& VoiceLink() { return voiceLink_; }
    CRingPopupList& RingPopups() { return ringPopups_; }
    // The window's own softphone and collaboration bridges (used unless the services
    // given to the window name others).
    CSoftphoneBridge& Softphone() { return *softphone_; }
    CCollabBridge& Collab() { return *collab_; }

protected:
    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;

private:
    void MakeBridges(MainWindowServices& services);
    static constexpr int kMenuBase = 21000;
    void OnClose(wxCloseEvent& e);
    void OnActivate(wxActivateEvent& e);
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftDouble(wxMouseEvent& e);
    HitResult HitAtScreen(int x, int y) const;

    COrviAppCore& app_;
    CWebBrowser2 browser_{WebWindowKind::Main};
    std::unique_ptr<CMainWindowLogic> logic_;
    WindowLinkEndpoint link_;
    CVoiceLinkEnd voiceLink_;
    CRingPopupList ringPopups_;
    CDesktopSoftphoneDesk softphoneDesk_;
    std::unique_ptr<CRingPopupStack> ringStack_;
    std::unique_ptr<CSoftphoneBridge> softphone_;
    CDesktopCollabDesk collabDesk_;
    std::unique_ptr<CCollabBridge> collab_;
    wxTimer softphoneWait_;
    std::uint32_t serial_ = 0;
    std::map<int, std::unique_ptr<wxTimer>> timers_;
    wxBitmap title_;
    wxBitmap logo_;
    CButtonD* btnMin_ = nullptr;
    CButtonD* btnMax_ = nullptr;
    CButtonD* btnClose_ = nullptr;
    std::function<void(int)> fallbackCommand_;
    int busy_ = 0;
    int rectSaves_ = 0;
    bool destroyed_ = false;
    int inHandler_ = 0;          // page handlers running now
    bool destroyWhenDone_ = false;
    // Runs a page handler with the frame's deletion held back until it returns.
    void RunPageHandler(const std::function<void()>& handler);
};

}  // namespace orvi

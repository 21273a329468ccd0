/*
 * Carries window messages, toolkit events and page callbacks to the logic object, and carries out
 * that object's requests for timers, menus, the busy cursor and window state on the real frame.
 * The constructor makes the bridges first, then the logic that uses them, then the page whose
 * handlers call the logic. Ending has two separate parts: DestroyMainWindow stops and unregisters
 * everything once and sets destroyed_, while Destroy removes the frame and waits as long as a page
 * handler is on the stack. The entry points for messages, timers and page handlers test
 * destroyed_, because events queued earlier can still arrive after the end.
 */
#include "messenger/windows/orvi_dlg.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/monitors.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/window_registry.h"
#include "platform/shell.h"

namespace orvi {

namespace {
// In dialog units, like the button positions below, and converted to pixels where they are used.
constexpr int kTemplateW = 180, kTemplateH = 300, kBandH = 20;

}  // namespace

COrviDlg::COrviDlg(COrviAppCore& app, MainWindowServices services, ActivitySourceFactory activity)
    : CResizeFrame(nullptr, wxID_ANY, kMainWindowTitle, wxSize(DluToPixelsX(kTemplateW), DluToPixelsY(kTemplateH)),
                   wxBORDER_SIMPLE | wxMINIMIZE_BOX, 102),
      app_(app) {
    serial_ = RegisterLiveWindow(GetTargetHandle());
    // Fills the empty slots of the local services copy through a reference. The logic takes its
    // services by value on the next line, so a slot filled later would not reach it.
    MakeBridges(services);
    logic_ = std::make_unique<CMainWindowLogic>(app_, browser_.Bridge(), *this, services, std::move(activity));

    const int w = DluToPixelsX(kTemplateW), h = DluToPixelsY(kTemplateH), band = DluToPixelsY(kBandH);
    // The band and the page keep the window's one-pixel border visible.
    auto* bandWin = new wxWindow(this, IDC_MAIN_TITLE_BAND, wxPoint(0, 0), wxSize(w - 1, band));
    bandWin->Hide();
    browser_.Create(this, IDC_MAIN_BROWSER, wxPoint(0, band), wxSize(w - 1, h - band - 1));
    browser_.SetNotifyWindow(GetTargetHandle());
    browser_.SetOwner(GetTargetHandle());
    browser_.SetKeyMarker(4885);
    browser_.SetCommandHandler([this](const CStringArray& pieces) {
        // The pieces may be captured by reference because RunPageHandler calls the lambda before
        // it returns. The wrapper is needed since a page command may end in Destroy while this
        // callback is still running.
        RunPageHandler([this, &pieces] { logic_->OnPageCommand(pieces); });
    });
    // The start runs on the main page only (not on a page that failed to load).
    browser_.SetLoadedHandler([this] {
        RunPageHandler([this] {
            if (browser_.Bridge().FindPageElementById("totalContainer") && !destroyed_) logic_->InitRun();
        });
    });

    struct Btn {
        CButtonD** slot;
        int id, x;
        const char *caption, *tip, *bmp;
    };
    // The buttons stand 4 units apart: 136 to 146, 150 to 160 and 164 to 174, which leaves 6 units
    // to the right edge at 180.
    const Btn buttons[] = {{&btnMax_, ID_MAIN_MAXIMISE, 150, "ㅁ", "최대화", "btn_max_m"},
                           {&btnClose_, ID_MAIN_CLOSE, 164, "X", "닫기", "btn_close_m"},
                           {&btnMin_, ID_MAIN_MINIMISE, 136, "_", "최소화", "btn_min_m"}};
    for (const Btn& b : buttons) {
        *b.slot = new CButtonD(this, b.id, U8(b.caption), DluRect(b.x, 4, 10, 12));
        (*b.slot)->SetTipText(U8(b.tip));
        // The path is built without an extension because each state adds its own ending, so
        // "btn_max_m" becomes "btn_max_m_d.bmp" and "btn_max_m_u.bmp". The first two states share
        // one picture.
        const std::string base = GetSkinBitmapPath(b.bmp);
        (*b.slot)->LoadStateBitmaps(base + "_d.bmp", base + "_d.bmp", base + "_u.bmp");
        // Copied by value into the handler, which outlives the loop and the local button table.
        const int id = b.id;
        (*b.slot)->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { logic_->OnCommand(id); });
    }
    AddAnchor(IDC_MAIN_TITLE_BAND, ANCHOR_STRETCH_H);
    AddAnchor(ID_MAIN_MAXIMISE, ANCHOR_MOVE_RIGHT);
    AddAnchor(ID_MAIN_MINIMISE, ANCHOR_MOVE_RIGHT);
    AddAnchor(ID_MAIN_CLOSE, ANCHOR_MOVE_RIGHT);
    AddAnchor(IDC_MAIN_BROWSER, ANCHOR_STRETCH_H | ANCHOR_STRETCH_V);

    LoadBitmapFile(GetSkinBitmapPath("bg_top.bmp"), title_);
    LoadBitmapFile(GetSkinBitmapPath("qn_logo.bmp"), logo_);

    Bind(wxEVT_CLOSE_WINDOW, &COrviDlg::OnClose, this);
    Bind(wxEVT_ACTIVATE, &COrviDlg::OnActivate, this);
    Bind(wxEVT_LEFT_DOWN, &COrviDlg::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &COrviDlg::OnLeftDouble, this);

    logic_->ApplyTopMost();
    LoadWindowRect(kRegMainRect);
    // Other programs (the softphone) find this window; while it exists it holds the name.
    voiceLink_.SetOwner(GetTargetHandle());
    link_.Register(kMainWindowClass, kMainWindowTitle, GetTargetHandle());
    // The collaboration program reports its room; nothing else may be posted from outside.
    link_.AcceptPostedMessages({WM_SHARE_ROOM});
    // The softphone comes up beside the window (of a signed-in user: a window made without
    // a session has no extension to give it).
    if (services.softphone && app_.account.UserSeq() > 0) services.softphone->StartSoftphone();
}

// The ring stack and the softphone bridge need each other. The stack is therefore made without a
// softphone, the bridge is made on top of it, and SetServices and SetReport then close the circle.
// Both bridges are created even when the caller supplies its own; a supplied one keeps its slot in
// services.
void COrviDlg::MakeBridges(MainWindowServices& services) {
    const WindowHandle me = GetTargetHandle();
    RingServices ring;
    ring.contacts = &app_.contacts;
    ring.callAlertMode = [this] { return app_.options.CallSetting(1); };
    ring.ownExtension = [this] { return OwnExtension(app_); };
    ringStack_ = std::make_unique<CRingPopupStack>(ringPopups_, ring, nullptr);
    // softphone_ is still null here. The handler reads it when the timer fires, and the timer is
    // started through softphoneDesk_, which is handed to the bridge at its creation.
    softphoneWait_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { softphone_->Starter().OnStartTimeout(); });
    softphoneDesk_.startTimer = [this](int ms) { softphoneWait_.StartOnce(ms); };
    softphoneDesk_.stopTimer = [this] { softphoneWait_.Stop(); };
    CSoftphoneBridge::Window window;
    window.handle = me;
    window.geometry = [this](int* left, int* top, int* right, int* screenWidth) {
        // GetRight is the last column inside the frame, so one is added to give the edge just past
        // it: a frame at x 100 and 200 wide has GetRight 299 and reports 300.
        const wxRect r = GetScreenRect();
        *left = r.GetLeft();
        *top = r.GetTop();
        *right = r.GetRight() + 1;
        *screenWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this);
    };
    softphone_ = std::make_unique<CSoftphoneBridge>(app_, softphoneDesk_, *ringStack_, voiceLink_, window);
    ring.softphone = softphone_.get();
    ringStack_->SetServices(ring);
    ringStack_->SetReport(softphone_.get());
    collabDesk_.owner = me;
    collabDesk_.showMainWindow = [this] {
        Iconize(false);
        Show();
        Raise();
    };
    collab_ = std::make_unique<CCollabBridge>(app_, collabDesk_, [this] { return serial_; });
    if (!services.softphone) services.softphone = softphone_.get();
    if (!services.collab) services.collab = collab_.get();
}

// Counts nested page handlers so that the frame outlives the outermost one. If Destroy is called
// at depth 2, it only sets destroyWhenDone_; the count drops to 1 with nothing done, then to 0,
// and the base Destroy runs. The base version is named directly, and no member is touched after
// it.
void COrviDlg::RunPageHandler(const std::function<void()>& handler) {
    if (destroyed_) return;
    ++inHandler_;
    handler();
    if (--inHandler_ == 0 && destroyWhenDone_) {
        destroyWhenDone_ = false;
        CResizeFrame::Destroy();
    }
}

// Returns true for a postponed request too, so the caller sees it as accepted. RunPageHandler
// completes it when the last handler returns.
bool COrviDlg::Destroy() {
    if (inHandler_ > 0) {
        destroyWhenDone_ = true;
        return true;
    }
    return CResizeFrame::Destroy();
}

// Covers a frame deleted without an earlier DestroyMainWindow; after one, the call returns at
// once. The handle is detached last because the shutdown still compares and uses it.
COrviDlg::~COrviDlg() {
    DestroyMainWindow();
    DetachHandle();
}

// Returns false before showing anything if the page cannot be opened. With the start hidden and a
// tray present, the window stays unseen and the result is still true.
bool COrviDlg::OpenMainPage() {
    if (!browser_.NavigateResource(163)) return false;
    if (!app_.options.HideStart()) {
        EnsureWindowOnMonitor(this);
        Show();
    } else if (!TrayShown()) {
        // Kept out of sight at start: minimised when there is no tray to find it in.
        Show();
        Iconize(true);
    }
    return true;
}

// Runs once, from an explicit call or from the destructor. The flag is set first so that messages,
// timer events and page callbacks arriving during the steps below are dropped. The logic and
// bridge objects are only stopped here, not freed, so late calls on them still find an object.
void COrviDlg::DestroyMainWindow() {
    if (destroyed_) return;
    destroyed_ = true;
    logic_->StopWorkers();
    logic_->StopActivityWatch();
    for (auto& t : timers_) t.second->Stop();
    softphoneWait_.Stop();
    softphone_->Starter().Shutdown();
    logic_->CloseAllChatWindows();
    link_.Unregister();
    UnregisterLiveWindow(serial_);
    // Cleared only while it still names this window; a handle set since then for another window is
    // left alone.
    if (GetMainWindowHandle() == GetTargetHandle()) SetMainWindowHandle(WindowHandle());
    SaveWindowRect(kRegMainRect);
    ++rectSaves_;
    // The page goes now, not with the frame's delayed deletion: the program's page
    // scheme host must outlive every web view, and at exit it goes before idle time.
    Hide();
    browser_.DestroyView();  // parked while calls are still out
}

// Return values matter to senders that wait: a browser key answers whether it was taken, and the
// end of the invitation worker answers 1. The packet of NOTICE_PACKET is lent, so the logic must
// finish with it before returning.
LRESULT COrviDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    // Once ended the window waits only for its deletion: messages still posted to it (a
    // softphone record, a timer) find no session behind it.
    if (destroyed_) return 0;
    switch (message) {
        case WM_APP_NOTICE:
            if (wParam == NOTICE_PACKET && lParam) {
                logic_->OnServerPacket(*reinterpret_cast<CNvPacket*>(lParam));
                return 0;
            }
            if (wParam == NOTICE_BROWSER_KEY && (lParam == 27 || lParam == 13)) return logic_->OnKey(int(lParam));
            if (wParam == NOTICE_WORKER_DONE && lParam == 1) return 1;
            return 0;
        case WM_WEB_RCLICK:
            logic_->OnRightClick(HitAtScreen(int(wParam), int(lParam)), int(wParam), int(lParam));
            return 0;
        case WM_WEB_DBLCLK: logic_->OnDoubleClick(HitAtScreen(int(wParam), int(lParam))); return 0;
        // Narrowed to a signed 32-bit value before widening, so 0xFFFFFFFF arrives as -1 and not
        // as 4294967295.
        case WM_SHARE_ROOM: logic_->OnShareRoom(static_cast<long long>(static_cast<std::int32_t>(wParam))); return 0;
        // The low 16 bits hold the command id: 0x0001800B gives 0x800B, which is 32779,
        // ID_MAIN_OPTIONS. New command ids must therefore fit in 16 bits.
        case WM_COMMAND: logic_->OnCommand(int(wParam & 0xFFFF)); return 0;
        case WM_CLOSE: CloseWindow(); return 0;
        // A softphone record is copied and queued; it is handled from WM_VOICE_RECORD.
        case WM_COPYDATA: voiceLink_.OnCopyData(reinterpret_cast<PCOPYDATASTRUCT>(lParam)); return 0;
        case WM_VOICE_RECORD: softphone_->OnVoiceRecordMessage(); return 0;
        case WM_RING_CLOSE: softphone_->OnRingClose(); return 0;
        default: return 0;
    }
}

// The coordinates are not used: the hit comes from the element the browser recorded at its last
// click. That record must be up to date before the click message is handled.
HitResult COrviDlg::HitAtScreen(int, int) const {
    const PageElementInfo& e = browser_.LastClickElement();
    return ClassifyHit(e.id, e.userName);
}

void COrviDlg::ShowMinimised() {
    Iconize(true);
    Show();
}

void COrviDlg::FlashWindow(int) { RequestUserAttention(wxUSER_ATTENTION_INFO); }

void COrviDlg::CloseWindow() {
    // The tray menu shows it again; without a tray it stays on the taskbar.
    if (TrayShown())
        Hide();
    else
        Iconize(true);
}

// A close that can be refused only puts the window away. A forced close, or one after the
// shutdown, is passed on to the toolkit's default handling, which calls Destroy.
void COrviDlg::OnClose(wxCloseEvent& e) {
    if (e.CanVeto() && !destroyed_) {
        e.Veto();
        CloseWindow();
        return;
    }
    e.Skip();
}

// The bar takes ownership of the menu and the frame takes the bar, so the caller must not delete
// the menu.
void COrviDlg::SetFallbackMenu(wxMenu* menu, std::function<void(int menuId)> command) {
    auto* bar = new wxMenuBar;
    bar->Append(menu, "ORVI");
    SetMenuBar(bar);
    fallbackCommand_ = std::move(command);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        // The pop-up menus' items are answered where they are shown.
        if (fallbackCommand_ && (e.GetId() < kMenuBase || e.GetId() >= kMenuBase + 1000)) fallbackCommand_(e.GetId());
        else e.Skip();
    });
}

void COrviDlg::OnActivate(wxActivateEvent& e) {
    if (e.GetActive()) EnsureWindowOnMonitor(this);
    e.Skip();
}

void COrviDlg::OnLeftDown(wxMouseEvent& e) {
    browser_.Bridge().CallPageScript("closeProfileDiv", "");
    e.Skip();  // the band drags the window through the resize core
}

void COrviDlg::OnLeftDouble(wxMouseEvent&) { logic_->OnCommand(ID_MAIN_MAXIMISE); }

// Each id gets one timer, created on first use and kept. Starting a running one restarts it with
// the new period, and it repeats until StopTimer.
void COrviDlg::StartTimer(int id, int ms) {
    auto& t = timers_[id];
    if (!t) {
        t = std::make_unique<wxTimer>();
        t->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) {
            if (!destroyed_) logic_->OnTimer(id);  // an event queued before the end
        });
    }
    t->Start(ms);
}

void COrviDlg::StopTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->Stop();
}

// An item's id comes from its position in the model, not from its command. Separators also use up
// a position, which keeps the index PopupMenu works out in step with the model.
wxMenu* COrviDlg::MakeMenu(const MenuModel& model) {
    auto* menu = new wxMenu;
    for (std::size_t i = 0; i < model.size(); ++i) {
        const MenuItemModel& m = model[i];
        if (m.separator) {
            menu->AppendSeparator();
        } else if (m.command == ID_MAIN_TOPMOST) {
            menu->AppendCheckItem(MenuIdFor(i), U8(m.text))->Check(m.checked);
        } else {
            menu->Append(MenuIdFor(i), U8(m.text))->Enable(m.enabled);
        }
    }
    return menu;
}

// Blocks until the menu closes, then runs the choice. An id of kMenuBase + 2 leads to model[2]; a
// dismissed menu gives an index outside the model, and an item with command 0 does nothing. The
// cursor position is used unless both coordinates are given.
void COrviDlg::PopupMenu(const MenuModel& model, const int* x, const int* y) {
    std::unique_ptr<wxMenu> menu(MakeMenu(model));
    const wxPoint at = x && y ? ScreenToClient(wxPoint(*x, *y)) : ScreenToClient(wxGetMousePosition());
    const int chosen = GetPopupMenuSelectionFromUser(*menu, at);
    const int index = chosen - kMenuBase;
    if (index >= 0 && index < static_cast<int>(model.size()) && model[std::size_t(index)].command)
        logic_->OnCommand(model[std::size_t(index)].command);
}

void COrviDlg::ApplyTopMost(bool topMost) {
    long style = GetWindowStyleFlag();
    style = topMost ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP);
    SetWindowStyleFlag(style);
}

void COrviDlg::ToggleMaximise() {
    Maximize(!IsMaximized());
    Refresh();
}

void COrviDlg::Minimise() { Iconize(true); }

void COrviDlg::ShowAbout() {
    if (onAbout) onAbout();
}

// Counted, so nested busy sections change the cursor once: two begins need two ends before it is
// restored. EndBusy ignores an extra call at zero.
void COrviDlg::BeginBusy() {
    if (busy_++ == 0) wxBeginBusyCursor();
}

void COrviDlg::EndBusy() {
    if (busy_ > 0 && --busy_ == 0) wxEndBusyCursor();
}

int COrviDlg::OpenFolder(const std::string& path) {
    if (folderOpener) return folderOpener(path);
    return ShellExecute("open", path);
}

// The logo is drawn after the background so that it lies on top. A picture that did not load is
// skipped.
void COrviDlg::OnCustomPaint(wxDC& dc) {
    const int band = DluToPixelsY(kBandH);
    if (title_.IsOk()) DrawBitmap(title_, dc, 0, 0, GetClientSize().x, band);
    if (logo_.IsOk()) dc.DrawBitmap(logo_, 0, 0, true);
}

// Both Enter keys become 13, the code the browser's key notice also uses, so OnKey treats keys
// from the page and the frame alike. False lets the key continue to the focused control.
bool COrviDlg::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return logic_->OnKey(13);
    if (key == WXK_ESCAPE) return logic_->OnKey(27);
    return false;
}

}  // namespace orvi

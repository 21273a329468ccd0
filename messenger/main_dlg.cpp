/*
 * Connects the sign-in controller to wx: tray clicks, menu choices, timer ticks and the window's
 * close event all become OnWindowMessage calls, and the controller answers through the overrides
 * for tips, timers, the tray menu and the end. Open must run first, since it makes the tray icon
 * and the pop-up; the calls that need either do nothing while it is absent. When the controller
 * ends, the tray goes at once and the end callback follows from the event loop.
 */
#include "messenger/main_dlg.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/menu.h>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"

namespace orvi {

namespace {

wxString U8(const char* text) { return wxString::FromUTF8(text); }

// The tray icons: drawn here, a speech bubble in the product's blue; while the user is
// away the bubble turns amber and carries a "Z".
wxIcon MakeTrayIcon(bool away) {
    wxBitmap bmp(32, 32, 32);
    {
        // The inner block ends the DC's life, which releases the bitmap before the mask is made
        // from it and the icon copies it.
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(away ? wxPen(wxColour(0xb0, 0x6a, 0x00), 2) : wxPen(wxColour(0x1e, 0x5a, 0xa8), 2));
        dc.SetBrush(away ? wxBrush(wxColour(0xf0, 0x9a, 0x1a)) : wxBrush(wxColour(0x2f, 0x7b, 0xd9)));
        dc.DrawRoundedRectangle(2, 4, 28, 20, 6);
        // The tail starts at y 22, inside the bubble, which spans y 4 to 24, so the two shapes
        // join without a gap.
        wxPoint tail[3] = {wxPoint(8, 22), wxPoint(8, 30), wxPoint(15, 22)};
        dc.DrawPolygon(3, tail);
        dc.SetTextForeground(*wxWHITE);
        dc.SetFont(wxFont(wxFontInfo(11).Bold()));
        dc.DrawText(away ? "Z" : "O", 11, 5);
    }
    // White is the transparent colour, which removes the background cleared above. The bitmap
    // takes ownership of the mask.
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    wxIcon icon;
    icon.CopyFromBitmap(bmp);
    return icon;
}

}  // namespace

namespace {

// The handlers keep a plain reference to the window, so the tray object must not outlive it; the
// destructor of CMainDlg resets the tray for that reason.
DesktopTray::Handlers TrayHandlers(CMainDlg& owner) {
    DesktopTray::Handlers h;
    h.activate = [&owner] {
        owner.Raise();
        owner.OnWindowMessage(WM_COMMAND, ID_TRAY_OPEN, 0);
    };
    h.menu = [&owner] { return owner.BuildTrayMenu(); };
    h.command = [&owner](int id) {
        // CommandForMenuId gives 0 for an id that is no command, and such a choice is dropped.
        if (const int command = CMainDlg::CommandForMenuId(id)) owner.OnWindowMessage(WM_COMMAND, command, 0);
    };
    return h;
}

}  // namespace

CTrayIconEx::CTrayIconEx(CMainDlg& owner)
    : owner_(owner), icon_(MakeTrayIcon(false)), awayIcon_(MakeTrayIcon(true)), tray_("Orvi", TrayHandlers(owner)) {}

bool CTrayIconEx::Create(const std::string& tip) { return tray_.Show(icon_, tip) != DesktopTray::Kind::kNone; }

void CTrayIconEx::SetAway(bool away) {
    if (away == away_) return;
    away_ = away;
    tray_.SetIcon(away ? awayIcon_ : icon_);
}

// The limit counts bytes, not characters: 127 * 4 = 508, enough for 127 UTF-8 characters of four
// bytes each.
void CTrayIconEx::SetTip(const std::string& tip) { tray_.SetTip(tip.substr(0, 127 * 4)); }

CMainDlg::CMainDlg(COrviAppCore& app, IMessengerWindows& windows, std::function<void()> onEnd)
    : wxFrame(nullptr, wxID_ANY, kControllerTitle, wxDefaultPosition, wxSize(1, 1),
              wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR),
      CSignInController(app, windows),
      onEnd_(std::move(onEnd)),
      app_(app) {
    // Escape reaches nothing here: the window never takes the focus and keys are dropped.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_ESCAPE) e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // The event is not skipped, so wx's default handler, which would destroy the frame, does
        // not run. What closing means is left to the controller, as for IDOK.
        if (e.CanVeto()) e.Veto();
        OnWindowMessage(WM_COMMAND, IDOK, 0);
    });
}

CMainDlg::~CMainDlg() {
    DetachHandle();
    // Stopped first, so no tick calls into a window that is being taken down.
    for (auto& [id, t] : timers_) t->Stop();
    if (noti_) noti_->Destroy();
    tray_.reset();
}

bool CMainDlg::Open() {
    // Made before Start, because SetTrayTip and SetStatusTip drop their text while there is no
    // tray object. Create's result is not tested: a desktop without a tray still signs in.
    tray_ = std::make_unique<CTrayIconEx>(*this);
    tray_->Create(kFirstTrayTip);
    if (!noti_) noti_ = new CNotiDlg(app_.org, app_.rooms);
    return Start();
}

void CMainDlg::ShowMessagePopup(const std::string& text, int senderSeq, int roomFlag, std::int64_t roomId) {
    // The orvi:: is needed: inside the class the plain name finds this method, not the free
    // function.
    if (noti_) orvi::ShowMessagePopup(*noti_, app_.options, text, senderSeq, roomFlag, roomId);
}

void CMainDlg::SetNoticeClickTarget(INoticeClickTarget* target) {
    if (noti_) noti_->SetClickTarget(target);
}

namespace {
constexpr int kMenuIdBase = 20000;
const int kTrayCommands[] = {ID_TRAY_OPEN,  ID_TRAY_OPTIONS, ID_TRAY_TOPMOST,  ID_TRAY_HOME,  ID_TRAY_ABOUT,
                             ID_TRAY_LOGOUT, ID_TRAY_EXIT,   ID_STATUS_ONLINE, ID_STATUS_AWAY};
}  // namespace

int CMainDlg::MenuIdFor(int command) {
    // The id is the base plus the command's position in the table, so ID_TRAY_TOPMOST at position
    // 2 becomes 20002. CommandForMenuId reverses this with the same table; its nine entries use
    // 20000 to 20008, and 20009 already gives 0.
    for (std::size_t i = 0; i < sizeof kTrayCommands / sizeof *kTrayCommands; ++i)
        if (kTrayCommands[i] == command) return kMenuIdBase + static_cast<int>(i);
    return wxID_NONE;
}

int CMainDlg::CommandForMenuId(int menuId) {
    const int i = menuId - kMenuIdBase;
    if (i < 0 || i >= static_cast<int>(sizeof kTrayCommands / sizeof *kTrayCommands)) return 0;
    return kTrayCommands[i];
}

wxMenu* CMainDlg::BuildTrayMenu() {
    auto* menu = new wxMenu;
    menu->Append(MenuIdFor(ID_TRAY_OPEN), U8("열기"));
    menu->Append(MenuIdFor(ID_TRAY_OPTIONS), U8("환경설정"));
    // The check mark is read from the options now, so a menu must be built anew for each showing.
    // The caller owns the returned menu.
    menu->AppendCheckItem(MenuIdFor(ID_TRAY_TOPMOST), U8("항상 위에 두기"))->Check(app_.options.TopMost() != 0);
    menu->AppendSeparator();
    menu->Append(MenuIdFor(ID_TRAY_ABOUT), U8("ORVI 정보"));
    menu->Append(MenuIdFor(ID_TRAY_LOGOUT), U8("로그아웃"));
    menu->AppendSeparator();
    menu->Append(MenuIdFor(ID_TRAY_EXIT), U8("종료"));
    return menu;
}

void CMainDlg::SetTrayTip(const std::string& tip) {
    // The connection's own tips: the user is not away (and not signed in) then.
    if (!tray_) return;
    tray_->SetAway(false);
    tray_->SetTip(tip);
}

void CMainDlg::SetStatusTip(int icon, const std::string& tip) {
    if (!tray_) return;
    tray_->SetAway(icon == kTrayIconAway);
    tray_->SetTip(tip);
}

void CMainDlg::StartTimer(int id, int ms) {
    auto& t = timers_[id];
    if (!t) {
        t = std::make_unique<wxTimer>();
        // Bound once, when the id is first used; a later StartTimer for that id only restarts the
        // timer with the new interval. It repeats until KillTimer.
        t->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { OnWindowMessage(WM_TIMER, static_cast<WPARAM>(id), 0); });
    }
    t->Start(ms);
}

void CMainDlg::KillTimer(int id) {
    auto it = timers_.find(id);
    // Stopped but kept in the map, so a tick's handler can kill its own timer without destroying
    // it while its event is running.
    if (it != timers_.end()) it->second->Stop();
}

void CMainDlg::ShowTrayMenu() {
    if (!tray_ || !tray_->Created()) return;
    // Owned here, so the menu lives until PopupMenu returns.
    std::unique_ptr<wxMenu> menu(BuildTrayMenu());
    tray_->PopupMenu(menu.get());
}

void CMainDlg::EndModalLoop(int) {
    tray_.reset();
    // CallAfter puts the callback off to the event loop, so the controller code that called this
    // returns before the callback runs.
    if (onEnd_) CallAfter(onEnd_);
}

}  // namespace orvi

// The sign-in controller window on wx: its tray menu, its title, and its end.

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <memory>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/ui/about_dlg.h"
#include "messenger/ui/button_d.h"
#include "platform/window_link.h"
#include "platform/worker.h"
#include "tests/support/test_support.h"
#include "tests/support/tray_watcher.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

// Ends what a test started: the controller window (if any), the session core and the
// process's workers, which stay usable for the next test.
void EndSession(CMainDlg* dlg, COrviAppCore& app) {
    if (dlg) {
        dlg->Destroy();
        PumpFor(50);
    }
    app.Shutdown();
    Workers().StopAndJoinAll();
    Workers().Reopen();
    unsetenv("ORVI_WEB_BASE");
}

class NoWindows : public IMessengerWindows {
public:
    int RunLoginDialog(const WindowHandle&) override { return IDCANCEL; }
    void ShowLoginDialog() override {}
    void CreateMainWindow(const WindowHandle&) override {}
    void RestoreMainWindow() override {}
    void DestroyMainWindow() override {}
    void ShowAbout(const WindowHandle&) override {}
};

TEST(MainDlg, TrayMenuHasItsCommandsButNotTheHomeItem) {
    TempHome home;
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:9", 1);
    COrviAppCore app;
    NoWindows windows;
    bool ended = false;
    auto* dlg = new CMainDlg(app, windows, [&] { ended = true; });
    for (int topMost : {0, 1}) {
        app.options.SetTopMost(topMost);
        std::unique_ptr<wxMenu> menu(dlg->BuildTrayMenu());
        std::vector<int> ids;
        for (wxMenuItem* item : menu->GetMenuItems())
            if (!item->IsSeparator()) ids.push_back(CMainDlg::CommandForMenuId(item->GetId()));
        EXPECT_EQ(ids, (std::vector<int>{ID_TRAY_OPEN, ID_TRAY_OPTIONS, ID_TRAY_TOPMOST, ID_TRAY_ABOUT, ID_TRAY_LOGOUT,
                                         ID_TRAY_EXIT}));
        EXPECT_EQ(menu->FindItem(CMainDlg::MenuIdFor(ID_TRAY_HOME)), nullptr);
        EXPECT_EQ(menu->IsChecked(CMainDlg::MenuIdFor(ID_TRAY_TOPMOST)), topMost == 1);
        EXPECT_EQ(menu->GetLabelText(CMainDlg::MenuIdFor(ID_TRAY_OPEN)), wxString::FromUTF8("열기"));
        EXPECT_EQ(menu->GetLabelText(CMainDlg::MenuIdFor(ID_TRAY_EXIT)), wxString::FromUTF8("종료"));
    }

    // Opening works without a tray (Xvfb has none); the title is findable; IDOK ends it.
    ASSERT_TRUE(dlg->Open());
    EXPECT_EQ(dlg->GetTitle(), kControllerTitle);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_TRUE(FindLinkWindow("", kControllerTitle));
    EXPECT_EQ(GetControllerWindow(), dlg->GetTargetHandle());
    ASSERT_TRUE(PostLinkCommand("", kControllerTitle, IDOK));
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_TRUE(dlg->Ended());
    dlg->Stop();
    EXPECT_FALSE(FindLinkWindow("", kControllerTitle));
    EndSession(dlg, app);
}

// The tray's "ORVI 정보" opens the about box, modally, with the version check's answer (no
// server here: the check fails, which counts as current).
TEST(MainDlg, TrayAboutCommandOpensTheAboutBox) {
    TempHome home;
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:9", 1);
    setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
    COrviAppCore app;
    CStandInWindows windows(app);
    auto* dlg = new CMainDlg(app, windows, [] {});
    std::string status;
    bool updateShown = true;
    dlg->CallAfter([&] {
        PumpUntil([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* about = dynamic_cast<CAboutDlg*>(w); about && about->IsModal()) {
                    status = about->StatusText();
                    updateShown = about->UpdateButton()->IsShown();
                    about->EndModal(wxID_CANCEL);
                    return true;
                }
            return false;
        });
    });
    dlg->OnWindowMessage(WM_COMMAND, ID_TRAY_ABOUT, 0);  // returns when the box is closed
    EXPECT_EQ(status, "최신 버전 입니다");
    EXPECT_FALSE(updateShown);
    EndSession(dlg, app);
    unsetenv("ORVI_PROGRAM_DIR");
}

// A desktop with a StatusNotifierWatcher (a private session bus with a test watcher): the
// tray icon is an item there, with the tray menu, the status tips and its commands.
TEST(MainDlg, TheTrayIsAStatusNotifierItemWhereTheDesktopWatchesForOne) {
    TempHome home;
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:9", 1);
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.Ok()) << "dbus-daemon";
    TrayWatcher watcher(bus.Address());
    ASSERT_TRUE(watcher.Ok());
    COrviAppCore app;
    struct Windows : NoWindows {
        void CreateMainWindow(const WindowHandle&) override { ++created; }
        int created = 0;
    } windows;
    bool ended = false;
    auto* dlg = new CMainDlg(app, windows, [&] { ended = true; });
    ASSERT_TRUE(dlg->Open());
    ASSERT_TRUE(dlg->TrayShown());
    EXPECT_EQ(dlg->Tray()->Kind(), DesktopTray::Kind::kStatusNotifier);
    const std::string name = dlg->Tray()->BusName();
    ASSERT_TRUE(PumpUntil([&] { return watcher.Registered() == std::vector<std::string>{name}; }));
    const auto pump = [] { PumpFor(5); };

    app.options.SetTopMost(1);
    GVariant* layout = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), pump);
    ASSERT_TRUE(layout);
    const auto items = MenuLabels(layout);
    g_variant_unref(layout);
    std::vector<std::string> labels;
    for (const auto& i : items) labels.push_back(i.second);
    EXPECT_EQ(labels, (std::vector<std::string>{"열기", "환경설정", "항상 위에 두기 [x]", "-", "ORVI 정보", "로그아웃",
                                                "-", "종료"}));

    // The status tips reach the desktop.
    dlg->OnWindowMessage(WM_CONN_STATUS, CONN_ONLINE, 0);
    GVariant* tip = watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip", pump);
    ASSERT_TRUE(tip);
    const gchar* text = nullptr;
    g_variant_get(tip, "(&sa(iiay)&s&s)", nullptr, nullptr, nullptr, &text);
    EXPECT_STREQ(text, "온라인");
    g_variant_unref(tip);

    // Away: its own icon and tip; the connection's next tip brings the usual icon back.
    const auto pixmap = [&] {
        return watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap", pump);
    };
    GVariant* online = pixmap();
    ASSERT_TRUE(online);
    dlg->SetStatusTip(CMainDlg::kTrayIconAway, "자리비움");
    GVariant* away = pixmap();
    ASSERT_TRUE(away);
    EXPECT_FALSE(g_variant_equal(online, away));
    tip = watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip", pump);
    ASSERT_TRUE(tip);
    g_variant_get(tip, "(&sa(iiay)&s&s)", nullptr, nullptr, nullptr, &text);
    EXPECT_STREQ(text, "자리비움");
    g_variant_unref(tip);
    dlg->OnWindowMessage(WM_CONN_STATUS, CONN_ONLINE, 0);
    GVariant* back = pixmap();
    ASSERT_TRUE(back);
    EXPECT_TRUE(g_variant_equal(online, back));
    for (GVariant* v : {online, away, back}) g_variant_unref(v);

    // "열기" chosen on the desktop, and the item's activation, open the main window once
    // the sign-in is done.
    app.loginBusy = 0;
    GVariant* r = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                               g_variant_new("(isvu)", items[0].first, "clicked", g_variant_new_int32(0), 0u), pump);
    ASSERT_TRUE(r);
    g_variant_unref(r);
    ASSERT_TRUE(PumpUntil([&] { return windows.created == 1; }));
    r = watcher.Call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                     g_variant_new("(ii)", 0, 0), pump);
    ASSERT_TRUE(r);
    g_variant_unref(r);
    ASSERT_TRUE(PumpUntil([&] { return windows.created == 2; }));

    // The end takes the item away.
    ASSERT_TRUE(PostLinkCommand("", kControllerTitle, IDOK));
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_TRUE(PumpUntil([&] { return !watcher.HasOwner(name); }));
    dlg->Stop();
    EndSession(dlg, app);
}

// Without any tray the main window is never hidden where nobody can find it: its close
// minimises it, and the tray menu's items are in its menu bar.
TEST(MainDlg, WithoutATrayTheMainWindowMinimisesAndCarriesTheTrayMenu) {
    TempHome home;
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:9", 1);
    PrivateSessionBus bus;  // no watcher on it; the test display has no tray manager
    COrviAppCore app;
    CStandInWindows windows(app);
    std::vector<int> commands;
    for (bool trayShown : {false, true}) {
        SCOPED_TRACE(trayShown);
        commands.clear();
        CMainDlg* dlg = nullptr;
        auto* controller = new CMainDlg(app, windows, [] {});
        dlg = controller;
        windows.SetTray({[&] { return trayShown; }, [dlg]() -> wxMenu* { return dlg->BuildTrayMenu(); },
                         [&](int menuId) { commands.push_back(CMainDlg::CommandForMenuId(menuId)); }});
        windows.CreateMainWindow(dlg->GetTargetHandle());
        MessageTarget* target = GetMainWindowHandle().Target();
        ASSERT_TRUE(target);
        auto* frame = static_cast<wxFrame*>(target->NativeWindow());
        ASSERT_TRUE(frame);
        ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
        wxMenuBar* bar = frame->GetMenuBar();
        if (trayShown) {
            EXPECT_EQ(bar, nullptr);
        } else {
            ASSERT_TRUE(bar);
            wxMenu* menu = bar->GetMenu(0);
            ASSERT_TRUE(menu);
            EXPECT_TRUE(menu->FindItem(CMainDlg::MenuIdFor(ID_TRAY_EXIT)));
            EXPECT_TRUE(menu->FindItem(CMainDlg::MenuIdFor(ID_TRAY_ABOUT)));
            wxCommandEvent exit(wxEVT_MENU, CMainDlg::MenuIdFor(ID_TRAY_EXIT));
            frame->ProcessWindowEvent(exit);
            EXPECT_EQ(commands, std::vector<int>{ID_TRAY_EXIT});
        }
        // The close box. (Without a window manager the toolkit may show a new window once
        // more after its first map: a close that it undid is made again.)
        for (int attempt = 0; attempt < 5; ++attempt) {
            frame->Close();
            PumpFor(200);
            if (!frame->IsShown()) break;
        }
        EXPECT_EQ(frame->IsShown(), !trayShown) << "hidden only into a tray";
        windows.DestroyMainWindow();
        controller->Destroy();
        PumpFor(50);
    }
    EndSession(nullptr, app);
}

}  // namespace
}  // namespace orvi::test

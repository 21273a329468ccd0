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
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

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
    dlg->Destroy();
    PumpFor(50);
    app.Shutdown();
    Workers().StopAndJoinAll();
    Workers().Reopen();
    unsetenv("ORVI_WEB_BASE");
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
    dlg->Destroy();
    PumpFor(50);
    app.Shutdown();
    Workers().StopAndJoinAll();
    Workers().Reopen();
    unsetenv("ORVI_WEB_BASE");
    unsetenv("ORVI_PROGRAM_DIR");
}

}  // namespace
}  // namespace orvi::test

// The login dialog as a window on a display of its own, against the development server:
// the company box from the server's list (several companies, or one: hidden), a refused
// password, a second press while the first is under way, the login that ends the dialog
// with IDOK, Enter in the password box; screenshots.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <memory>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/hyperlink.h"
#include "messenger/ui/ui_util.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/windows/login_dlg.h"
#include "messenger/windows/orvi_dlg.h"
#include "platform/worker.h"
#include "shared/file_util.h"
#include "tests/messenger/ui/gui_util.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

// A session core for the server, without a saved account.
class LoginRig {
public:
    explicit LoginRig(std::vector<std::string> serverArgs = {}) : server(std::move(serverArgs)) {
        setenv("ORVI_WEB_BASE", server.WebBase().c_str(), 1);
        setenv("ORVI_MESSAGING_PORT", std::to_string(server.MsgPort()).c_str(), 1);
        boxes = PageBoxes();
        boxes->Clear();
        app = std::make_unique<COrviAppCore>();
        app->InitCore();
    }
    ~LoginRig() {
        app->Shutdown();
        Workers().StopAndJoinAll();
        Workers().Reopen();
        app.reset();
        unsetenv("ORVI_WEB_BASE");
        unsetenv("ORVI_MESSAGING_PORT");
    }
    DevServerProcess server;
    TempHome home;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<COrviAppCore> app;
};

// Runs body inside the dialog's modal loop; a failure there ends the dialog.
void Script(CLoginDlg& dlg, std::function<void()> body) {
    dlg.CallAfter([&dlg, body] {
        body();
        if (::testing::Test::HasFailure()) PostToWindow(dlg.GetTargetHandle(), WM_COMMAND, IDCANCEL, 0);
    });
}

void Press(CLoginDlg& dlg) { PostToWindow(dlg.GetTargetHandle(), WM_COMMAND, IDC_LOGIN_BUTTON, 0); }

TEST(LoginDialogGui, SeveralCompaniesRefusalSecondPressAndLogin) {
    LoginRig r;
    ASSERT_TRUE(r.server.Ok());
    CLoginDlg dlg(nullptr, *r.app);
    EXPECT_EQ(ToU8(dlg.GetTitle()), "로그인");
    EXPECT_EQ(dlg.ResetLink()->GetLinkUrl(), r.server.WebBase() + "/OrviMsg/initPassword.do");
    bool ran = false;
    Script(dlg, [&] {
        ran = true;
        // The refresh brings the server's three companies; the box shows.
        ASSERT_TRUE(PumpUntil([&] { return dlg.CompanyBox()->GetCount() == 3; }, 15000));
        EXPECT_TRUE(dlg.CompanyBox()->IsShown());
        EXPECT_EQ(dlg.CompanyBox()->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(GetLoginDialogWindow(), dlg.GetTargetHandle());
        EXPECT_TRUE(IsFileExist(GetCompanyListPath()));
        PumpFor(200);
        SaveScreenshot(GrabWindow(&dlg), "login_dialog_companies.png");

        // Without a company chosen.
        dlg.LoginIdEdit()->ChangeValue("demo");
        dlg.PasswordEdit()->ChangeValue("wrong");
        Press(dlg);
        ASSERT_TRUE(PumpUntil([&] { return r.boxes->Count() == 1; }));
        EXPECT_EQ(r.boxes->Texts()[0], "회사를 선택해 주세요");

        // A refused password: the server's text, and the next press tries again.
        const int varto = dlg.CompanyBox()->FindString(U8("바르토"), true);
        ASSERT_NE(varto, wxNOT_FOUND);
        dlg.CompanyBox()->SetSelection(varto);
        Press(dlg);
        ASSERT_TRUE(PumpUntil([&] { return dlg.Logic().LoginInProgress(); }));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.Logic().LoginInProgress(); }, 15000));
        ASSERT_GE(r.boxes->Count(), 2u);
        EXPECT_FALSE(r.app->IsSignedIn());

        // The right password; a second press meanwhile only asks to wait.
        dlg.PasswordEdit()->ChangeValue("demo1234");
        const std::size_t before = r.boxes->Count();
        Press(dlg);
        Press(dlg);
        ASSERT_TRUE(PumpUntil([&] { return r.boxes->Count() == before + 1; }));
        EXPECT_EQ(r.boxes->Texts().back(), "접속 진행 중 입니다\n잠시만 기다려 주세요");
    });
    // The core ends the dialog once the login's downloads are done.
    EXPECT_EQ(dlg.RunModal(), IDOK);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(r.app->IsSignedIn());
    EXPECT_EQ(r.app->account.CompanyCode(), "VARTO");
    EXPECT_FALSE(GetLoginDialogWindow().IsWindow());
}

TEST(LoginDialogGui, OneCompanyHidesTheBoxAndEnterLogsIn) {
    LoginRig r({"--org", "generated:20:3"});
    ASSERT_TRUE(r.server.Ok());
    CLoginDlg dlg(nullptr, *r.app);
    wxUIActionSimulator sim;
    Script(dlg, [&] {
        ASSERT_TRUE(PumpUntil([&] { return dlg.CompanyBox()->GetCount() == 1; }, 15000));
        EXPECT_FALSE(dlg.CompanyBox()->IsShown());
        EXPECT_EQ(dlg.CompanyBox()->GetSelection(), 0);
        dlg.LoginIdEdit()->ChangeValue("demo");
        dlg.PasswordEdit()->ChangeValue("demo1234");
        dlg.AutoLoginBox()->SetValue(true);
        PumpFor(200);
        SaveScreenshot(GrabWindow(&dlg), "login_dialog_one_company.png");
        dlg.PasswordEdit()->SetFocus();
        PumpFor(100);
        sim.Char(WXK_RETURN);
    });
    EXPECT_EQ(dlg.RunModal(), IDOK);
    EXPECT_TRUE(r.app->IsSignedIn());
    EXPECT_EQ(r.app->options.AutoLogin(), 1);
    EXPECT_EQ(r.boxes->Texts(), std::vector<std::string>{});
}

TEST(LoginDialogGui, CloseButtonAndEscCancel) {
    LoginRig r;
    ASSERT_TRUE(r.server.Ok());
    {
        CLoginDlg dlg(nullptr, *r.app);
        dlg.CallAfter([&] { PostToWindow(dlg.GetTargetHandle(), WM_COMMAND, ID_LOGIN_CLOSE, 0); });
        EXPECT_EQ(dlg.RunModal(), IDCANCEL);
    }
    CLoginDlg dlg(nullptr, *r.app);
    wxUIActionSimulator sim;
    dlg.CallAfter([&] {
        PumpUntil([&] { return dlg.IsShownOnScreen(); });
        dlg.LoginIdEdit()->SetFocus();
        PumpFor(100);
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_EQ(dlg.RunModal(), IDCANCEL);
    EXPECT_FALSE(r.app->IsSignedIn());
}

TEST(LoginDialogGui, WithoutASavedAccountTheControllerSignsInThroughTheDialog) {
    LoginRig r;
    ASSERT_TRUE(r.server.Ok());
    CStandInWindows windows(*r.app);
    auto* controller = new CMainDlg(*r.app, windows, [] {});
    // The dialog runs modally inside the controller's handler: a timer fills it in there.
    bool pressed = false;
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CLoginDlg* dlg = windows.LoginDialog();
        // A dialog still open long after the press ends here, so that the test fails
        // rather than waiting in the dialog's loop for ever.
        if (dlg && ++ticks > 1200) {
            dlg->EndModal(wxID_CANCEL);
            return;
        }
        if (pressed || !dlg || dlg->CompanyBox()->GetCount() != 3) return;
        dlg->CompanyBox()->SetSelection(dlg->CompanyBox()->FindString(U8("바르토"), true));
        dlg->LoginIdEdit()->ChangeValue("demo");
        dlg->PasswordEdit()->ChangeValue("demo1234");
        Press(*dlg);
        pressed = true;
    });
    timer.Start(50);
    ASSERT_TRUE(controller->Open());
    ASSERT_TRUE(PumpUntil([&] { return windows.MainWindow() != nullptr; }, 30000));
    timer.Stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(windows.LoginDialog(), nullptr);
    EXPECT_TRUE(r.app->IsSignedIn());
    EXPECT_EQ(r.app->account.LoginId(), "demo");
    windows.DestroyMainWindow();
    controller->Stop();
    controller->Destroy();
    PumpFor(50);
    EXPECT_EQ(r.boxes->Texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvi::test

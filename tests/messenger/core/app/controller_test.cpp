// The sign-in controller's decisions, with recorded timers and windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/signin_controller.h"
#include "messenger/core/protocol/commands.h"
#include "platform/window_link.h"
#include "platform/worker.h"
#include "tests/messenger/core/app/core_peer.h"
#include "tests/messenger/core/app/test_web.h"

namespace orvi::test {
namespace {

// Counts the calls the controller makes instead of opening real windows. The main window is a real
// RecordingWindow registered through SetMainWindowHandle, so messages passed on to it can be
// counted. The login result starts as IDCANCEL, so a test that wants a completed sign-in must set
// IDOK before Start.
class Windows : public IMessengerWindows {
public:
    int RunLoginDialog(const WindowHandle&) override {
        ++loginRuns;
        return loginResult;
    }
    void ShowLoginDialog() override { ++loginShows; }
    void CreateMainWindow(const WindowHandle&) override {
        ++created;
        main = std::make_unique<RecordingWindow>();
        // The handle comes from the object made just above, so registration has to follow
        // construction.
        SetMainWindowHandle(main->GetTargetHandle());
    }
    void RestoreMainWindow() override { ++restores; }
    void DestroyMainWindow() override {
        ++destroyed;
        // Destroys the window but leaves the global main-window handle alone; the Rig destructor
        // clears that.
        main.reset();
    }
    void ShowAbout(const WindowHandle&) override {}
    int loginRuns = 0, loginResult = IDCANCEL, loginShows = 0, created = 0, restores = 0, destroyed = 0;
    std::unique_ptr<RecordingWindow> main;
};

class Controller : public CSignInController {
public:
    using CSignInController::CSignInController;
    // The handle is detached in this destructor body, before the recording vectors below are
    // destroyed, so no override can run on them afterwards.
    ~Controller() override { DetachHandle(); }
    std::vector<std::pair<int, int>> started;  // (id, ms)
    // The time of the last start of timer id; 0 when it never started.
    int Started(int id) const {
        // Searches from the newest entry, so a restarted timer reports its latest time. With (1,
        // 500) and then (1, 900) recorded, Started(1) gives 900.
        for (auto it = started.rbegin(); it != started.rend(); ++it)
            if (it->first == id) return it->second;
        return 0;
    }
    std::vector<int> killed;
    std::vector<std::string> tips;
    int modalEnds = 0;

protected:
    void SetTrayTip(const std::string& tip) override { tips.push_back(tip); }
    // The start is noted and nothing ticks, so no timer fires by itself. Tests deliver WM_TIMER by
    // hand and need not wait out the real delays.
    void StartTimer(int id, int ms) override { started.emplace_back(id, ms); }
    void KillTimer(int id) override { killed.push_back(id); }
    void EndModalLoop(int) override { ++modalEnds; }
};

// Builds the controller over an unconnected core and a local web server. Members are constructed
// in declaration order: web server, core fixture and windows exist before the controller that
// refers to them.
struct Rig {
    explicit Rig(bool autoLogin, const std::string& password = "demo1234") : f(false) {
        // Has to run after the CoreFixture is built, because that constructor writes its own
        // ORVI_WEB_BASE and would overwrite this one.
        setenv("ORVI_WEB_BASE", web.Base().c_str(), 1);
        f.app->account.SetCredentials("VARTO", "demo", password);
        f.app->options.SetAutoLogin(autoLogin ? 1 : 0);
        f.app->options.SetHideStart(1);
        controller = std::make_unique<Controller>(*f.app, windows);
    }
    ~Rig() {
        // The controller holds references to the core and to windows, so it goes first, while both
        // are still alive.
        controller.reset();
        windows.main.reset();
        SetMainWindowHandle(WindowHandle());
    }
    TestWeb web;
    CoreFixture f;
    Windows windows;
    std::unique_ptr<Controller> controller;
};

TEST(Controller, CompleteAccountWithAutoLoginConnectsWithoutTheDialog) {
    Rig r(true);
    ASSERT_TRUE(r.controller->Start());
    EXPECT_EQ(r.controller->tips.front(), "Orvi서버에 접속을 시도합니다.");
    // Start only sets the work going; later steps arrive through the UI queue, which runs inside
    // Pump. The condition reads the peer's record, which the peer's own thread fills.
    ASSERT_TRUE(r.f.Pump([&] { return r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) >= 1; }));  // the login connected
    // Runs the queue a little longer, so that a login dialog opened by mistake would show up in
    // the count below.
    r.f.ui->RunFor(50);
    EXPECT_EQ(r.windows.loginRuns, 0);
    // The peer records but does not answer by itself, so the sign-in stays at its hello and is
    // still pending here.
    EXPECT_EQ(r.f.app->loginPending.load(), 1);
    EXPECT_EQ(r.f.app->freshLogin.load(), 1);
    EXPECT_EQ(r.controller->tips.back(), "Orvi서버에 연결을 시도합니다.");
    EXPECT_EQ(r.f.app->companies.GetCompName("VARTO"), "바르토");
    EXPECT_EQ(r.web.versionRequests.load(), 1);
}

// Two ways to the dialog: auto login switched off with a full account, and auto login on with an
// empty password. They differ in what happens to the options: the first leaves HideStart at 1, the
// second resets both AutoLogin and HideStart to 0.
TEST(Controller, LoginDialogWhenAutoLoginIsOffOrTheAccountIncomplete) {
    {
        Rig r(false);
        r.windows.loginResult = IDOK;
        ASSERT_TRUE(r.controller->Start());
        ASSERT_TRUE(r.f.Pump([&] { return r.windows.loginRuns == 1; }));
        EXPECT_EQ(r.windows.created, 1);  // signed in through the dialog: the main window
        // On the dialog path the controller itself makes no version request.
        EXPECT_EQ(r.web.versionRequests.load(), 0);
        EXPECT_FALSE(r.controller->Ended());
        EXPECT_EQ(r.f.app->options.HideStart(), 1);
    }
    {
        Rig r(true, "");
        ASSERT_TRUE(r.controller->Start());
        ASSERT_TRUE(r.f.Pump([&] { return r.windows.loginRuns == 1; }));
        EXPECT_EQ(r.f.app->options.AutoLogin(), 0);
        EXPECT_EQ(r.f.app->options.HideStart(), 0);
        // A cancelled login dialog ends the program, without a logout packet.
        EXPECT_TRUE(r.controller->Ended());
        EXPECT_EQ(r.controller->modalEnds, 1);
        // No connection was accepted at all, which also rules out a logout packet.
        EXPECT_EQ(r.f.peer.Accepted(), 0);
    }
}

TEST(Controller, FailedVersionCheckRetriesTheWholeStartAfterTenSeconds) {
    Rig r(true);
    r.web.versionFails = true;
    ASSERT_TRUE(r.controller->Start());
    // Waits on the recorded timer start, since the failure is reported back through the UI queue.
    ASSERT_TRUE(r.f.Pump([&] { return r.controller->Started(TIMER_RETRY_START) > 0; }));
    EXPECT_EQ(r.controller->Started(TIMER_RETRY_START), kRetryStartMs);
    // The limit timer was started for the check even though the check then failed by itself.
    EXPECT_EQ(r.controller->Started(TIMER_VERSION_CHECK), kVersionCheckLimitMs);
    EXPECT_EQ(r.controller->tips.back(), "네트워크 연결실패 : 10초후에 다시 시도합니다.");
    EXPECT_TRUE(r.f.boxes->Texts().empty());  // nothing shown on this path
    EXPECT_EQ(r.f.peer.Accepted(), 0);
    r.web.versionFails = false;
    PostToWindow(r.controller->GetTargetHandle(), WM_TIMER, TIMER_RETRY_START, 0);
    ASSERT_TRUE(r.f.Pump([&] { return r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) >= 1; }));
    // A window timer repeats until it is killed, so the handler has to stop it or the start would
    // be run again and again.
    EXPECT_NE(std::find(r.controller->killed.begin(), r.controller->killed.end(), TIMER_RETRY_START),
              r.controller->killed.end());
    // One company request from the first start and one from the retry: the retry begins at the
    // company list and does not resume at the version check.
    EXPECT_EQ(r.web.companyRequests.load(), 2);
}

TEST(Controller, StalledVersionCheckLeavesTheUiThreadFreeAndIsGivenUp) {
    Rig r(true);
    r.web.Stall();
    ASSERT_TRUE(r.controller->Start());
    ASSERT_TRUE(r.f.Pump([&] { return r.web.versionRequests.load() == 1; }));
    // Another program's message to the controller is answered while the web server sits
    // on the request (the UI thread runs only inside Pump).
    std::atomic<bool> answered{false};
    // The send needs its own thread: it waits for the controller's answer, and the controller
    // answers on the thread that runs Pump. Sending from the test thread would leave nobody to
    // reply.
    std::thread other([&] {
        const char byte = 1;
        answered = SendLinkCopyData(kControllerClass, kControllerTitle, 0, 7, &byte, 1);
    });
    const bool pumped = r.f.Pump([&] { return answered.load(); });
    // Joined after pumping; joining earlier would block the thread that has to produce the answer.
    other.join();
    EXPECT_TRUE(pumped && answered.load());
    EXPECT_EQ(r.controller->Started(TIMER_VERSION_CHECK), kVersionCheckLimitMs);
    // Zero means never started, so at this point the check is still running and has not been given
    // up.
    EXPECT_EQ(r.controller->Started(TIMER_RETRY_START), 0);

    // The limit runs out: a failed check, retried as any other.
    PostToWindow(r.controller->GetTargetHandle(), WM_TIMER, TIMER_VERSION_CHECK, 0);
    ASSERT_TRUE(r.f.Pump([&] { return r.controller->Started(TIMER_RETRY_START) > 0; }));
    EXPECT_EQ(r.controller->tips.back(), "네트워크 연결실패 : 10초후에 다시 시도합니다.");
    // The answer that comes late is not acted on.
    r.web.Release();
    // Leaves time for the released answer to reach the UI queue and be handled there.
    r.f.ui->RunFor(300);
    EXPECT_EQ(r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST), 0);
    EXPECT_EQ(r.f.app->loginPending.load(), 0);
    EXPECT_TRUE(r.f.boxes->Texts().empty());
}

TEST(Controller, CompanyListFailureRetriesAfterASecond) {
    Rig r(true);
    r.web.companyFails = true;
    ASSERT_TRUE(r.controller->Start());
    ASSERT_TRUE(r.f.Pump([&] { return !r.controller->started.empty(); }));
    // As the very first timer started, this also shows that the failed list stopped the start
    // before the version check set its limit timer.
    EXPECT_EQ(r.controller->started[0], std::make_pair(TIMER_RETRY_COMPANY, kRetryCompanyMs));
    EXPECT_EQ(r.f.peer.Accepted(), 0);
    // A failed list is told by the retry alone: no box (the download runs silent).
    r.f.ui->RunFor(50);
    EXPECT_EQ(r.f.boxes->Count(), 0u) << (r.f.boxes->Count() ? r.f.boxes->Texts()[0] : "");
    // The count is taken as a base, so the check below proves exactly one further request whatever
    // came before.
    const int before = r.web.companyRequests.load();
    r.web.companyFails = false;
    r.controller->OnWindowMessage(WM_TIMER, TIMER_RETRY_COMPANY, 0);
    ASSERT_TRUE(r.f.Pump([&] { return r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) >= 1; }));
    EXPECT_EQ(r.web.companyRequests.load(), before + 1);
    EXPECT_EQ(r.f.boxes->Count(), 0u);
}

TEST(Controller, OpenWaitsForTheSignInThenCreatesAndRestores) {
    Rig r(false);
    Controller& c = *r.controller;
    // Stands in for a sign-in still under way. OnWindowMessage is called directly, so its effects
    // can be checked at once without pumping.
    r.f.app->loginBusy = 1;
    c.OnWindowMessage(WM_COMMAND, ID_TRAY_OPEN, 0);
    EXPECT_EQ(r.windows.created, 0);
    r.f.app->loginBusy = 0;
    c.OnWindowMessage(WM_COMMAND, ID_TRAY_OPEN, 0);
    EXPECT_EQ(r.windows.created, 1);
    EXPECT_EQ(r.windows.restores, 1);
    c.OnWindowMessage(WM_SESSION_READY, 0, 0);
    EXPECT_EQ(r.windows.created, 1);  // there is one already
    // Tray commands for the main window are passed on.
    c.OnWindowMessage(WM_COMMAND, ID_TRAY_OPTIONS, 0);
    c.OnWindowMessage(WM_COMMAND, ID_STATUS_AWAY, 0);
    EXPECT_EQ(r.windows.main->Count(WM_COMMAND, ID_TRAY_OPTIONS), 1);
    EXPECT_EQ(r.windows.main->Count(WM_COMMAND, ID_STATUS_AWAY), 1);
    // 42 is a status without a text of its own, and it gives an empty tip.
    c.OnWindowMessage(WM_CONN_STATUS, 42, 0);
    EXPECT_EQ(c.tips.back(), "");
    c.OnWindowMessage(WM_CONN_STATUS, CONN_OFFLINE, 0);
    EXPECT_EQ(c.tips.back(), "오프라인");
}

TEST(Controller, ExitAsksFirstAndIdokEndsAtOnce) {
    Rig r(false);
    Controller& c = *r.controller;
    // Gives the exit a main window to destroy.
    r.windows.CreateMainWindow(WindowHandle());
    r.f.boxes->Answer(IDNO);
    c.OnWindowMessage(WM_COMMAND, ID_TRAY_EXIT, 0);
    EXPECT_EQ(r.f.boxes->Texts(), std::vector<std::string>{"종료하시겠습니까?"});
    EXPECT_EQ(r.f.boxes->Shown()[0].caption, "ORVI");
    EXPECT_FALSE(c.Ended());
    c.OnWindowMessage(WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(c.Ended());
    EXPECT_EQ(r.windows.destroyed, 1);
    EXPECT_EQ(r.f.boxes->Count(), 1u);  // no confirmation for IDOK
    // A second IDOK after the end changes nothing: the modal loop is still ended once.
    c.OnWindowMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(c.modalEnds, 1);
    // Holds when the registered handle is dead or belongs to some other window; what may not
    // remain is a live registration of this controller.
    EXPECT_FALSE(GetControllerWindow().IsWindow() && GetControllerWindow() == c.GetTargetHandle());
}

}  // namespace
}  // namespace orvi::test

// The messenger program (dist/Orvi) as the user starts it: a single instance that signs
// in with the saved account, hands a second start over to the running instance, and ends
// when the updater's way of stopping it (IDOK to its controller window) comes.

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <thread>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/persist/account_info.h"
#include "messenger/core/persist/registry_access.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/window_link.h"
#include "shared/file_util.h"
#include "tests/support/test_support.h"

namespace orvi::test {
namespace {

const std::string kOrvi = std::string(ORVI_DIST_DIR) + "/Orvi";

void SaveAccount(const std::string& company, const std::string& login, const std::string& password) {
    CMyInfo account;
    account.SetSaveOnDestroy(false);
    account.SetCredentials(company, login, password);
    account.Save();
    COptionInfo options;
    options.SetSaveOnDestroy(false);
    options.SetAutoLogin(1);
    options.SetAutoRun(0);
    options.Save();
}

pid_t StartOrvi(const DevServerProcess& server) {
    SpawnOptions o;
    o.env = {{"ORVI_WEB_BASE", server.WebBase()}, {"ORVI_MESSAGING_PORT", std::to_string(server.MsgPort())}};
    return SpawnProcess({kOrvi}, o);
}

template <class Pred>
bool WaitFor(Pred pred, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

class Recorder : public MessageTarget {
public:
    ~Recorder() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM) override {
        if (message == WM_COMMAND) commands.push_back(static_cast<int>(wParam));
        return 0;
    }
    std::vector<int> commands;
};

TEST(MessengerProgram, SecondStartSendsOpenToTheRunningInstanceAndOpensNothing) {
    TempHome home;
    auto ui = std::make_shared<QueueDispatcher>();
    SetUiDispatcher(ui);
    // This process plays the running instance.
    SingleInstance running;
    ASSERT_TRUE(running.Acquire(kInstanceName));
    Recorder controller;
    WindowLinkEndpoint link;
    ASSERT_TRUE(link.Register("ORVIMessagerCtl", kControllerTitle, controller.GetTargetHandle()));

    SpawnOptions o;
    o.env = {{"DISPLAY", std::nullopt}, {"ORVI_WEB_BASE", "http://127.0.0.1:9"}};
    const pid_t pid = SpawnProcess({kOrvi}, o);
    ASSERT_GT(pid, 0);
    int code = -1;
    bool ended = false;
    ASSERT_TRUE(ui->RunUntil([&] { return (ended = ended || WaitProcess(pid, 0, &code)); }, 10000));
    EXPECT_EQ(code, 0);
    ui->RunUntil([&] { return !controller.commands.empty(); }, 3000);
    EXPECT_EQ(controller.commands, std::vector<int>{ID_TRAY_OPEN});
    // No database, no cache, no connection: the second start opened nothing.
    EXPECT_FALSE(IsFileExist(PathJoin(UserDataDir(), "orvi.db")));
    EXPECT_FALSE(IsFileExist(PathJoin(UserCacheDir(), "CompanyList.jsn")));
    link.Unregister();
    SetUiDispatcher(nullptr);
}

TEST(MessengerProgram, SignsInHandsOverASecondStartAndEndsOnIdok) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    TempHome home;
    SaveAccount("VARTO", "demo", "demo1234");

    const pid_t first = StartOrvi(server);
    ASSERT_GT(first, 0);
    // The main window appears once the sign-in is done.
    ASSERT_TRUE(WaitFor([] { return FindLinkWindow(kMainWindowClass, kMainWindowTitle); }, 20000));
    EXPECT_TRUE(FindLinkWindow("", kControllerTitle));
    EXPECT_TRUE(IsFileExist(PathJoin(UserDataDir(), "orvi.db")));

    const pid_t second = StartOrvi(server);
    ASSERT_GT(second, 0);
    int code = -1;
    ASSERT_TRUE(WaitProcess(second, 10000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(WaitProcess(first, 200, &code));  // the first one runs on

    // The updater's way to end the messenger.
    // (Its answer may be lost when the window goes away at once, so only the ending counts.)
    PostLinkCommand("", kControllerTitle, IDOK);
    ASSERT_TRUE(WaitProcess(first, 10000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(FindLinkWindow("", kControllerTitle));
    EXPECT_FALSE(FindLinkWindow(kMainWindowClass, kMainWindowTitle));
    SingleInstance probe;
    EXPECT_TRUE(probe.Acquire(kInstanceName));
}

// The desktop session's end sends SIGTERM: the messenger ends as through its own exit,
// saving its options and account, and releases its lock. (What it holds in memory is
// told apart from the registry by changing the registry behind its back.)
TEST(MessengerProgram, SigtermEndsASignedInMessengerThroughItsExitPath) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    TempHome home;
    SaveAccount("VARTO", "demo", "demo1234");

    const pid_t pid = StartOrvi(server);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([] { return FindLinkWindow(kMainWindowClass, kMainWindowTitle); }, 20000));
    WriteRegString(kRegAccount, "CompanyCode", "");
    WriteRegString(kRegAccount, "LoginID", "");
    WriteRegString(kRegAccount, "LoginPWEnc", "");
    WriteRegDword(kRegSettings, "AutoLogin", 0);
    WriteRegDword(kRegSettings, "WayMin", 99);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(WaitProcess(pid, 20000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadRegString(kRegAccount, "CompanyCode"), "VARTO");
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginID"), "demo");
    {
        CMyInfo saved;
        saved.SetSaveOnDestroy(false);
        EXPECT_EQ(saved.Password(), "demo1234");
    }
    EXPECT_EQ(ReadRegDword(kRegSettings, "AutoLogin", -1), 1);
    EXPECT_EQ(ReadRegDword(kRegSettings, "WayMin", -1), 10);
    EXPECT_FALSE(FindLinkWindow("", kControllerTitle));
    SingleInstance probe;
    EXPECT_TRUE(probe.Acquire(kInstanceName));
}

}  // namespace
}  // namespace orvi::test

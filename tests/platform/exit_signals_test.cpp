#include "platform/exit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/messages.h"

namespace orvi {
namespace {

TEST(ExitSignals, EachEndingSignalRunsTheCloseOnTheUiThread) {
    auto ui = std::make_shared<QueueDispatcher>();
    SetUiDispatcher(ui);
    const auto uiThread = std::this_thread::get_id();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        int got = 0;
        bool onUi = false;
        ASSERT_TRUE(InstallExitSignals([&](int s) {
            got = s;
            onUi = std::this_thread::get_id() == uiThread;
        }));
        EXPECT_FALSE(InstallExitSignals([](int) {}));  // once
        // From another thread, as a signal may arrive on any.
        std::thread([sig] { ::kill(::getpid(), sig); }).join();
        ASSERT_TRUE(ui->RunUntil([&] { return got != 0; }, 5000));
        EXPECT_EQ(got, sig);
        EXPECT_TRUE(onUi);
        RemoveExitSignals();
    }
    SetUiDispatcher(nullptr);
}

// The first signal's close is under way (its handler returned, the program has not
// ended yet): a second signal ends the process at once, by that signal.
TEST(ExitSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto ui = std::make_shared<QueueDispatcher>();
            SetUiDispatcher(ui);
            bool closing = false;
            InstallExitSignals([&](int) {
                closing = true;
                std::fprintf(stderr, "closing\n");
            });
            ::raise(SIGTERM);
            ui->RunUntil([&] { return closing; }, 5000);
            ::raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "closing");
}

TEST(ExitSignalsDeathTest, WithoutAUiThreadTheSignalEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetUiDispatcher(nullptr);
            InstallExitSignals([](int) { std::fprintf(stderr, "closing\n"); });
            ::raise(SIGHUP);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
}  // namespace orvi

/*
 * Checks that a stop cuts a worker's sleep short, that a set joins its workers and takes no new
 * ones until reopened, and that finished workers are reaped. The sleeps of a minute would make a
 * missed stop plain.
 */
#include "platform/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace orvi {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Worker, SleepEndsEarlyOnStop) {
    std::atomic<bool> sleptFully{true};
    // The stop may come before the thread reaches its sleep, which must then end early as well.
    WorkerThread w([&] { sleptFully = InterruptibleSleep(60000); });
    auto start = Clock::now();
    w.Stop();
    EXPECT_FALSE(sleptFully);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(Worker, SetStopsAndJoinsEveryWorkerThenRefusesNewOnes) {
    WorkerSet set;
    std::atomic<int> ended{0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(set.Launch([&] {
            InterruptibleSleep(60000);
            ++ended;
        }), 0u);
    }
    EXPECT_EQ(set.RunningCount(), 8u);
    set.StopAndJoinAll();
    EXPECT_EQ(ended, 8);
    EXPECT_EQ(set.Launch([] {}), 0u);
    set.Reopen();
    EXPECT_NE(set.Launch([] {}), 0u);
}

TEST(Worker, FinishedWorkersAreReapedAndReportedNotRunning) {
    WorkerSet set;
    std::atomic<bool> go{false};
    auto id = set.Launch([&] {
        while (!go) std::this_thread::yield();
    });
    EXPECT_TRUE(set.IsRunning(id));
    go = true;
    // Waits at least a second before giving up, since the worker ends in its own time.
    for (int i = 0; i < 500 && set.IsRunning(id); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(set.IsRunning(id));
    set.Reap();
    EXPECT_EQ(set.RunningCount(), 0u);
}

TEST(Worker, PlainThreadSleepIsNotInterruptible) {
    EXPECT_EQ(CurrentStopState(), nullptr);
    EXPECT_TRUE(InterruptibleSleep(1));
    EXPECT_FALSE(CurrentThreadStopRequested());
}

}  // namespace
}  // namespace orvi

/*
 * Checks the thread that turns user input into an activity flag. A fake idle source gives the time
 * since the last input and counts how often it is read, so the tests wait for further reads
 * instead of fixed times. The flag is set by messages to the thread and stays until it is taken or
 * cleared.
 */
#include "messenger/core/persist/hooking_thread.h"

#include <gtest/gtest.h>

#include "tests/support/fake_idle.h"

#include <chrono>
#include <functional>
#include <thread>

namespace orvi {
namespace {

using HookingThreadTest = test::FakeIdleTest;
using test::WaitUntil;

TEST_F(HookingThreadTest, InputSetsTheFlagWhichTheIdleCheckClears) {
    // One hour without input, so the first checks must leave the flag alone.
    fake->SetIdleMs(3600000);
    CHookingThread hook;
    ASSERT_TRUE(hook.Start());
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() >= 5; }));
    EXPECT_EQ(hook.Activity(), 0);
    fake->SetIdleMs(0);  // keys are being pressed: several messages until the next check
    ASSERT_TRUE(WaitUntil([&] { return hook.Activity() == 1; }));
    int reads = fake->Reads();
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() >= reads + 3; }));
    EXPECT_EQ(hook.TakeActivity(), 1);  // a flag, not a count
    fake->SetIdleMs(3600000);           // the user walked away
    reads = fake->Reads();
    // Three more reads make sure the new idle time is in use before the flag is cleared. Otherwise
    // a message from the last input could set it again.
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() >= reads + 3; }));
    hook.ClearActivity();
    reads = fake->Reads();
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() >= reads + 3; }));
    EXPECT_EQ(hook.Activity(), 0);
    hook.Quit();
    EXPECT_FALSE(hook.IsRunning());
    // The registration is gone with the thread.
    reads = fake->Reads();
    // Long enough for further reads to show if the registration were still active.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fake->Reads(), reads);
}

TEST_F(HookingThreadTest, BothActivityMessagesSetTheFlag) {
    for (unsigned msg : {WM_HOOK_ACTIVITY, WM_HOOK_ACTIVITY2}) {
        // With a long idle time, only the posted message can set the flag.
        fake->SetIdleMs(3600000);
        CHookingThread hook;
        ASSERT_TRUE(hook.Start());
        ASSERT_TRUE(hook.Post(msg));
        EXPECT_TRUE(WaitUntil([&] { return hook.Activity() == 1; })) << msg;
        ASSERT_TRUE(hook.Post(WM_USER + 602));  // anything else is ignored
        hook.ClearActivity();
        hook.Quit();
        EXPECT_EQ(hook.Activity(), 0);
    }
}

TEST_F(HookingThreadTest, AFailedRegistrationEndsTheThread) {
    CHookingThread first;
    ASSERT_TRUE(first.Start());
    // The first read proves that the first thread holds the hook. Without this wait the second
    // could get it instead.
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() > 0; }));
    CHookingThread second;  // the hook is taken: SetHookThread returns 0
    // Start still succeeds, because the registration fails later, on the thread itself. The
    // failure shows only when the thread ends.
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(WaitUntil([&] { return !second.IsRunning(); }));
    // The failed second thread must not have disturbed the registration of the first.
    fake->SetIdleMs(0);
    EXPECT_TRUE(WaitUntil([&] { return first.Activity() == 1; }));
    EXPECT_EQ(second.Activity(), 0);
    second.Stop();
    first.Stop();
}

}  // namespace
}  // namespace orvi

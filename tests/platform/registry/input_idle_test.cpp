/*
 * Tests the poller that reads the user's idle time and posts kHookActivityMessage to a hooked
 * message thread once input follows idleness. A fake source supplies the idle time and counts its
 * reads, so a test can wait until polling has really happened. The hook is shared by the whole
 * process and holds one thread at a time.
 */
#include "platform/input_idle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/message_thread.h"
#include "tests/support/fake_idle.h"

namespace orvi {
namespace {

class CountingThread : public MessageThread {
public:
    // Ends the thread before the counters it writes to are destroyed.
    ~CountingThread() override { Stop(); }
    std::atomic<int> first{0};
    std::atomic<int> other{0};

protected:
    void OnMessage(ThreadMessage& m) override {
        if (m.message == kHookActivityMessage)
            ++first;
        else
            ++other;
    }
};

using InputIdleTest = test::FakeIdleTest;
using test::WaitUntil;

TEST_F(InputIdleTest, InputAfterIdlenessPostsActivity) {
    fake->SetIdleMs(600000);
    CountingThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_NE(SetHookThread(&t), 0);
    // Five reads prove that the poller has seen the idle state. Dropping to 0 earlier could hide
    // the change from idle to active that triggers the message.
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() >= 5; }));
    EXPECT_EQ(t.first.load(), 0);  // idle the whole time
    fake->SetIdleMs(0);            // the user touched a key
    EXPECT_TRUE(WaitUntil([&] { return t.first.load() > 0; }));
    EXPECT_EQ(t.other.load(), 0);
}

TEST_F(InputIdleTest, OneThreadAtATimeAndStopIsClean) {
    CountingThread a, b;
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    ASSERT_NE(SetHookThread(&a), 0);
    // SetHookThread returns 0 for a refusal. Both calls are refused while a holds the hook.
    EXPECT_EQ(SetHookThread(&b), 0);
    EXPECT_EQ(SetHookThread(nullptr), 0);
    RemoveHookThread();
    int reads = fake->Reads();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fake->Reads(), reads);  // the poller is gone
    ASSERT_NE(SetHookThread(&b), 0);  // and the hook is free again
    RemoveHookThread();
    RemoveHookThread();  // twice is harmless
}

TEST_F(InputIdleTest, AnUnreadableIdleTimeReportsNothing) {
    fake->SetAvailable(false);
    fake->SetIdleMs(0);
    CountingThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_NE(SetHookThread(&t), 0);
    // Waits for real read attempts, so the silence checked next is not just a poller that never
    // ran.
    ASSERT_TRUE(WaitUntil([&] { return fake->Reads() >= 5; }));
    EXPECT_EQ(t.first.load(), 0);
}

TEST(InputIdleNoDisplayTest, WithoutADisplayTheHookStillRegistersAndStaysSilent) {
    const char* old = getenv("DISPLAY");
    // A copy is needed because unsetenv may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    SetIdleSourceForTests(nullptr);
    // At 5 ms a poll, the 40 ms sleep below leaves room for several.
    SetIdlePollIntervalMs(5);
    CountingThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_NE(SetHookThread(&t), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    RemoveHookThread();
    EXPECT_EQ(t.first.load(), 0);
    SetIdlePollIntervalMs(500);
    if (old) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace orvi

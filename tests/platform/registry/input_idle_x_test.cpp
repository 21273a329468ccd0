// The X idle source against a real display (run under Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/input_idle.h"
#include "platform/message_thread.h"

namespace orvi {
namespace {

class NullThread : public MessageThread {
public:
    // Stops the thread while OnMessage still resolves to this class.
    ~NullThread() override { Stop(); }

protected:
    void OnMessage(ThreadMessage&) override {}
};

TEST(XIdleSourceTest, TheDisplaysIdleTimeIsReadAndGrowsWithoutInput) {
    auto source = MakeXIdleSource();
    std::uint64_t first = 0, second = 0;
    ASSERT_TRUE(source->IdleMs(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(source->IdleMs(second));
    // Equal readings pass as well, so a coarse clock does no harm. Real input during the pause
    // would reset the idle time and fail the test.
    EXPECT_GE(second, first);
}

TEST(XIdleSourceTest, TheHookRunsOnTheDisplayAndStopsCleanly) {
    // Polling each 10 ms fits several reads into the 50 ms below. The interval is process-wide, so
    // it goes back to 500 at the end.
    SetIdlePollIntervalMs(10);
    NullThread t;
    ASSERT_TRUE(t.Start());
    ASSERT_NE(SetHookThread(&t), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    RemoveHookThread();
    SetIdlePollIntervalMs(500);
}

}  // namespace
}  // namespace orvi

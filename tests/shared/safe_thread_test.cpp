/*
 * Checks workers started through CreateSafeThread: what a worker returns comes out as the handle's
 * exit code, while a null procedure or a thrown exception ends in code 0 and leaves the process
 * running. Small worker functions supply these outcomes, and the tests wait on the handle with a
 * time limit before they read the code or the data the worker wrote.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/worker.h"
#include "shared/safe_thread.h"

namespace orvi {
namespace {

std::uint32_t ReturnSeven(void*) { return 7; }
std::uint32_t ThrowRuntime(void*) { throw std::runtime_error("boom"); }
std::uint32_t ThrowBadAlloc(void*) { throw std::bad_alloc(); }
std::uint32_t ThrowInt(void*) { throw 42; }
std::uint32_t StoreThreadId(void* arg) {
    *static_cast<std::thread::id*>(arg) = std::this_thread::get_id();
    return 1;
}

TEST(SafeThread, ResultsAndGuards) {
    struct Case {
        SafeThreadProc fn;
        std::uint32_t code;
    } cases[] = {{&ReturnSeven, 7}, {nullptr, 0}, {&ThrowRuntime, 0}, {&ThrowBadAlloc, 0}, {&ThrowInt, 0}};
    for (const auto& c : cases) {
        std::uint64_t id = 0;
        // A null procedure still gives a true handle and a nonzero id; it shows up later, as exit
        // code 0.
        SafeThreadHandle h = CreateSafeThread(c.fn, nullptr, &id);
        ASSERT_TRUE(h);
        EXPECT_NE(id, 0u);
        EXPECT_EQ(h.ThreadId(), id);
        ASSERT_TRUE(h.Wait(5000));
        // Starts at 99 so that an output left unwritten cannot pass for an expected 0 or 7.
        std::uint32_t code = 99;
        ASSERT_TRUE(h.GetExitCode(code));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(h.IsValid());  // the handle is stale once the worker ended
    }
}

TEST(SafeThread, RunsOnAnotherThreadWithItsArgument) {
    std::thread::id seen;
    SafeThreadHandle h = CreateSafeThread(&StoreThreadId, &seen);
    // The worker writes into seen on this stack, so the wait has to end before seen is read.
    ASSERT_TRUE(h.Wait(5000));
    EXPECT_NE(seen, std::thread::id());
    EXPECT_NE(seen, std::this_thread::get_id());
}

TEST(SafeThread, AThrowingWorkerLeavesOthersRunning) {
    std::atomic<bool> release{false};
    // This worker polls release and so is still alive while the other one throws; its code 3 later
    // shows that it reached its own return.
    SafeThreadHandle slow = CreateSafeThread([&]() -> std::uint32_t {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 3;
    });
    SafeThreadHandle bad = CreateSafeThread(&ThrowRuntime, nullptr);
    ASSERT_TRUE(bad.Wait(5000));
    EXPECT_TRUE(slow.IsValid());
    release = true;
    ASSERT_TRUE(slow.Wait(5000));
    std::uint32_t code = 0;
    ASSERT_TRUE(slow.GetExitCode(code));
    EXPECT_EQ(code, 3u);
}

TEST(SafeThread, StopRequestEndsAnInterruptibleWait) {
    // The sleep gives false when a stop request cuts it short, so code 2 rather than 1 proves that
    // the 60 s were not slept through.
    SafeThreadHandle h = CreateSafeThread([]() -> std::uint32_t { return InterruptibleSleep(60000) ? 1 : 2; });
    EXPECT_FALSE(h.Wait(20));
    h.RequestStop();
    ASSERT_TRUE(h.Wait(5000));
    std::uint32_t code = 0;
    ASSERT_TRUE(h.GetExitCode(code));
    EXPECT_EQ(code, 2u);
}

TEST(SafeThread, DirectCalls) {
    EXPECT_EQ(SafeThread(nullptr), 0u);
    auto* record = new _ST_SAFE_THREAD;  // freed by SafeThread
    record->function = &ReturnSeven;
    EXPECT_EQ(SafeThread(record), 7u);
    SafeThreadHandle none;
    EXPECT_FALSE(none);
    EXPECT_FALSE(none.IsValid());
    std::uint32_t code;
    EXPECT_FALSE(none.GetExitCode(code));
}

}  // namespace
}  // namespace orvi

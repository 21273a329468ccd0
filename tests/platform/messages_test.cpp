/*
 * Checks window messages that pass through a dispatcher, and message threads that own a queue. In
 * the window tests the test's own thread plays the UI thread and pumps the dispatcher by hand. A
 * post waits for that pump, while a send from another thread blocks until its handler has run or
 * the call is given up. The message thread tests count destructor calls to show that an object
 * travelling with a message is freed exactly once.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/message_thread.h"
#include "platform/worker.h"

namespace orvi {
namespace {

// Keeps messages in arrival order and answers wParam * 2, so a send of 21 must come back as 42.
// The vector has no lock, which works because handlers run on the test's thread.
class Recorder : public MessageTarget {
public:
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back({message, wParam, lParam});
        return static_cast<LRESULT>(wParam * 2);
    }
    struct Msg {
        unsigned m;
        WPARAM w;
        LPARAM l;
    };
    std::vector<Msg> seen;
};

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
    }
    void TearDown() override {
        // Shut down first, so that a sender still waiting is let go before the dispatcher is
        // replaced. After the test that shuts down by itself this is a second call.
        ui->Shutdown();
        SetUiDispatcher(nullptr);
    }
    std::shared_ptr<QueueDispatcher> ui;
};

TEST_F(MessagesTest, PostIsDeliveredLaterOnTheUiThreadInOrder) {
    Recorder w;
    EXPECT_TRUE(PostToWindow(w.GetTargetHandle(), WM_USER + 1, 1, 2));
    EXPECT_TRUE(PostToWindow(w.GetTargetHandle(), WM_USER + 2, 3, 4));
    // Posting from the UI thread itself still queues; nothing runs before Drain().
    EXPECT_TRUE(w.seen.empty());
    ui->Drain();
    ASSERT_EQ(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[0].m, WM_USER + 1);
    EXPECT_EQ(w.seen[1].l, 4);
}

TEST_F(MessagesTest, SendFromWorkerWaitsForTheHandlerAndReturnsItsResult) {
    Recorder w;
    std::atomic<bool> done{false};
    // Plain variables are enough here: the worker writes them before it ends, and the test reads
    // them after the join.
    LRESULT result = 0;
    bool ok = false;
    std::thread t([&] {
        ok = SendToWindow(w.GetTargetHandle(), WM_USER + 5, 21, 0, &result);
        done = true;
    });
    // Pumping comes before the join because the worker is blocked until this thread runs the
    // handler. The 5000 ms limit bounds the wait.
    EXPECT_TRUE(ui->RunUntil([&] { return done.load(); }, 5000));
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, 42);
    ASSERT_EQ(w.seen.size(), 1u);
}

TEST_F(MessagesTest, SendOnTheUiThreadCallsDirectly) {
    Recorder w;
    LRESULT r = 0;
    // No Drain() follows: on the UI thread a queued send would wait for itself, so the handler
    // runs inside the call and gives 4 * 2 = 8.
    EXPECT_TRUE(SendToWindow(w.GetTargetHandle(), WM_USER, 4, 0, &r));
    EXPECT_EQ(r, 8);
}

TEST_F(MessagesTest, WaitingSendFailsWhenTheWindowIsDestroyed) {
    auto w = std::make_unique<Recorder>();
    WindowHandle h = w->GetTargetHandle();
    std::atomic<int> state{0};  // 0 waiting, 1 ok, 2 failed
    std::thread t([&] { state = SendToWindow(h, WM_USER, 1, 0) ? 1 : 2; });
    // Let the send be queued, then destroy the window before the UI thread pumps it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Recorder has no destructor of its own, so the base class retires the handle and wakes the
    // sender. Without that wake-up the join below would not return.
    w.reset();
    t.join();
    EXPECT_EQ(state, 2);
    EXPECT_FALSE(h.IsWindow());
    EXPECT_FALSE(PostToWindow(h, WM_USER));
    ui->Drain();  // the stale call finds no window
}

TEST_F(MessagesTest, WaitingSendFailsWhenTheDispatcherShutsDown) {
    Recorder w;
    std::atomic<int> state{0};
    std::thread t([&] { state = SendToWindow(w.GetTargetHandle(), WM_USER, 1, 0) ? 1 : 2; });
    // Gives the send time to be queued. Nobody pumps meanwhile, so it can't succeed before the
    // shutdown.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ui->Shutdown();
    t.join();
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(w.seen.empty());
}

TEST_F(MessagesTest, WaitingWorkersAreReleasedWhenTheUiThreadStopsThem) {
    // At exit the UI thread stops and joins the workers without pumping: a send or a call
    // they wait for is given up (and never run), instead of both sides waiting for ever.
    Recorder w;
    WorkerSet workers;
    // 0 means still waiting, 1 done and 2 given up, as in the tests above.
    std::atomic<int> sent{0}, ran{0};
    std::atomic<bool> called{false};
    workers.Launch([&] { sent = SendToWindow(w.GetTargetHandle(), WM_USER, 1, 0) ? 1 : 2; });
    workers.Launch([&] { ran = RunOnUiThread([&] { called = true; }) ? 1 : 2; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    workers.StopAndJoinAll();
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(ran, 2);
    // Pumping after the join shows that the given-up calls were cancelled and are not just late.
    ui->Drain();
    EXPECT_TRUE(w.seen.empty());
    EXPECT_FALSE(called);
}

TEST_F(MessagesTest, EmptyHandleFailsEverywhere) {
    WindowHandle none;
    EXPECT_FALSE(none.IsWindow());
    EXPECT_FALSE(PostToWindow(none, WM_USER));
    EXPECT_FALSE(SendToWindow(none, WM_USER));
}

// A message thread that records what it gets, objects included.
struct Payload {
    // The counter belongs to the test and must outlive the payload, whose destructor writes to it.
    explicit Payload(std::atomic<int>* c) : deleted(c) {}
    ~Payload() { ++*deleted; }
    std::atomic<int>* deleted;
};

class Worker : public MessageThread {
public:
    // The thread calls OnMessage and touches the counters below, so it must have ended before this
    // part of the object is destroyed.
    ~Worker() override { Stop(); }
    std::atomic<int> received{0};
    std::atomic<int> objects{0};

protected:
    void OnMessage(ThreadMessage& m) override {
        ++received;
        if (auto p = m.Take<Payload>()) ++objects;  // freed here, by the receiver
    }
};

TEST(MessageThread, ObjectOwnershipPassesWithTheMessage) {
    std::atomic<int> deleted{0};
    {
        Worker w;
        ASSERT_TRUE(w.Start());
        for (int i = 0; i < 100; ++i) EXPECT_TRUE(w.PostObject(WM_USER, std::make_unique<Payload>(&deleted)));
        // The quit queues behind the 100 objects, so they are all handled before the thread ends;
        // Stop() would drop those still waiting.
        w.PostQuit();
        w.Join();
        EXPECT_EQ(w.received, 100);
        EXPECT_EQ(w.objects, 100);
        // After the quit the thread refuses posts and frees what it was given.
        EXPECT_FALSE(w.PostObject(WM_USER, std::make_unique<Payload>(&deleted)));
        EXPECT_FALSE(w.IsRunning());
    }
    // 100 payloads freed by the receiver plus the refused one make 101.
    EXPECT_EQ(deleted, 101);
}

TEST(MessageThread, StopDropsQueuedMessagesAndFreesTheirObjects) {
    std::atomic<int> deleted{0};
    class Slow : public MessageThread {
    public:
        ~Slow() override { Stop(); }

    protected:
        // At 20 ms a message, 50 messages need about a second, so Stop() finds a backlog. The
        // handler never takes the payload, which leaves the freeing to the message itself.
        void OnMessage(ThreadMessage&) override { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
    } w;
    ASSERT_TRUE(w.Start());
    for (int i = 0; i < 50; ++i) w.PostObject(WM_USER, std::make_unique<Payload>(&deleted));
    w.Stop();
    // Handled or dropped, each payload is gone by the time Stop() returns.
    EXPECT_EQ(deleted, 50);
}

}  // namespace
}  // namespace orvi

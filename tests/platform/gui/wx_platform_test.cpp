/*
 * Runs the window message and message box code against real wx objects. In the send and timed box
 * tests a worker thread makes a blocking call while the main thread pumps events until an atomic
 * flag or value changes. The pump has to come before the join: the worker waits for work done on
 * the main thread, so joining first would hang both.
 */
#include "platform/gui/wx_platform.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>

#include <atomic>
#include <thread>

#include "tests/support/wx_test_support.h"

namespace orvi {
namespace {

class Window : public wxFrame, public MessageTarget {
public:
    Window() : wxFrame(nullptr, wxID_ANY, "t") {}
    // Detaches while the object is still a whole Window, before the base destructors run. From
    // then on, copies of the handle lead nowhere.
    ~Window() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM) override {
        lastMessage = message;
        onUiThread = wxThread::IsMain();
        return static_cast<LRESULT>(wParam + 1);
    }
    void* NativeWindow() const override { return const_cast<Window*>(this); }
    unsigned lastMessage = 0;
    bool onUiThread = false;
};

TEST(WxPlatform, WorkerSendRunsOnTheWxThreadAndReturnsTheResult) {
    auto* w = new Window;
    std::atomic<bool> done{false};
    LRESULT result = 0;
    std::thread t([&] {
        SendToWindow(w->GetTargetHandle(), WM_USER + 7, 41, 0, &result);
        done = true;
    });
    EXPECT_TRUE(test::PumpUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(w->lastMessage, WM_USER + 7);
    EXPECT_TRUE(w->onUiThread);
    // wx deletes a destroyed frame later, from its event loop, so the short pump lets that happen
    // inside this test.
    w->Destroy();
    test::PumpFor(20);
}

TEST(WxPlatform, PostReachesTheWindowAndNotAfterItIsGone) {
    auto* w = new Window;
    WindowHandle h = w->GetTargetHandle();
    EXPECT_TRUE(PostToWindow(h, WM_USER + 1));
    EXPECT_TRUE(test::PumpUntil([&] { return w->lastMessage == WM_USER + 1; }));
    // A direct delete, unlike Destroy(), ends the window at once, so the next post meets a dead
    // handle.
    delete w;
    EXPECT_FALSE(PostToWindow(h, WM_USER + 2));
}

TEST(WxPlatform, TimedBoxClosesItselfFromAWorker) {
    // The real boxes, not a recorder: a worker raises a timed box and waits for it.
    auto saved = GetMessageBoxes();
    SetMessageBoxes(std::make_shared<WxMessageBoxes>());
    // -1 is no button id, so it can stand for "not answered yet".
    std::atomic<int> answer{-1};
    std::thread t([&] {
        answer = ShowMessageBoxTimeout({}, u8"잠시 후 닫힙니다", "Quen", MB_OK | MB_ICONWARNING, 200);
    });
    EXPECT_TRUE(test::PumpUntil([&] { return answer.load() != -1; }, 10000));
    t.join();
    EXPECT_EQ(answer, IDTIMEOUT);
    SetMessageBoxes(saved);
}

}  // namespace
}  // namespace orvi

#pragma once
// The hook thread: registers itself with the input hook (platform/input_idle.h) and turns
// every activity message into one flag, which the main window's idle timer reads and
// clears.

#include <atomic>

#include "platform/input_idle.h"
#include "platform/message_thread.h"

namespace orvi {

constexpr unsigned WM_HOOK_ACTIVITY = kHookActivityMessage;    // 1624
constexpr unsigned WM_HOOK_ACTIVITY2 = kHookActivityMessage2;  // 1625

class CHookingThread : public MessageThread {
public:
    CHookingThread() = default;
    ~CHookingThread() override;  // stops and joins the thread

    // 1 after an activity message, until cleared.
    int Activity() const { return activity_.load(); }
    void ClearActivity() { activity_.store(0); }
    // Reads and clears the flag in one step.
    int TakeActivity() { return activity_.exchange(0); }

    // Ends the thread: WM_QUIT, then waits; the message loop ends after the queued messages.
    void Quit();

protected:
    // Registers with the hook; a failed registration ends the thread at once.
    bool OnStart() override;
    void OnMessage(ThreadMessage& message) override;
    // Removes the registration.
    void OnStop() override;

private:
    std::atomic<int> activity_{0};
    bool registered_ = false;
};

}  // namespace orvi

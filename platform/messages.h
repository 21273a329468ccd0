#pragma once
// Messages to the windows of this process.
//
// A window (or any object that receives private messages) derives from MessageTarget.
// Its WindowHandle may be copied to any thread; it stays safe to use after the window
// is gone, and every call through it then fails cleanly.
//
//  - PostToWindow queues (message, wParam, lParam) for the UI thread and returns.
//  - SendToWindow runs the window's handler on the UI thread and waits for it; from the
//    UI thread itself it calls the handler directly. It returns false at once when the
//    window is gone, when the window is destroyed while the caller waits (before its
//    handler began; a handler that destroys its own window releases the caller when it
//    returns), or when the UI dispatcher shuts down; a worker (platform/worker.h) also stops waiting when it is
//    asked to stop before the handler began (the handler then never runs), so that the
//    UI thread can stop and join the workers at exit.
//
// The UI thread is whatever thread runs the installed UiDispatcher: the wx event loop in
// the programs (platform/gui), a QueueDispatcher pumped by the test in GUI-free tests.
// The UI thread must never wait on another thread: a worker blocked in SendToWindow
// would deadlock with it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/winmsg.h"

namespace orvi {

class UiDispatcher {
public:
    virtual ~UiDispatcher();
    // Queues fn for the UI thread. False (and fn dropped) once the dispatcher is shut down.
    bool Post(std::function<void()> fn);
    // True on the thread that runs the queued calls.
    bool IsUiThread() const;
    // Runs every call queued so far; returns how many ran. Only on the UI thread.
    std::size_t Drain();
    // Refuses further posts and drops the queued calls (waiting senders are released).
    void Shutdown();
    bool IsShutDown() const;
    // Declares the calling thread the UI thread.
    void BindToCurrentThread();

protected:
    UiDispatcher();
    // Called after each accepted post, from the posting thread: make the UI thread Drain().
    virtual void Wake() = 0;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool shutDown_ = false;
    std::thread::id uiThread_;
};

// A dispatcher for tests and console programs: the thread that created it is the UI
// thread and pumps it with RunFor / RunUntil.
class QueueDispatcher : public UiDispatcher {
public:
    QueueDispatcher();
    // Pumps queued calls until pred() holds or the time is up; returns pred().
    bool RunUntil(const std::function<bool()>& pred, int timeoutMs);
    // Pumps queued calls for the given time.
    void RunFor(int ms);

protected:
    void Wake() override;

private:
    std::mutex wakeMutex_;
    std::condition_variable wakeCv_;
    bool woken_ = false;
};

// The process-wide dispatcher. Setting one binds nothing: the dispatcher's own
// constructor or BindToCurrentThread decides the UI thread.
void SetUiDispatcher(std::shared_ptr<UiDispatcher> dispatcher);
std::shared_ptr<UiDispatcher> GetUiDispatcher();

class MessageTarget;

namespace detail {
struct WindowState;
}

class WindowHandle {
public:
    WindowHandle() = default;
    // True while the window exists.
    bool IsWindow() const;
    explicit operator bool() const { return IsWindow(); }
    // The window object itself, or null when it is gone. Only for the UI thread.
    MessageTarget* Target() const;
    bool operator==(const WindowHandle& other) const { return state_ == other.state_; }
    bool operator!=(const WindowHandle& other) const { return state_ != other.state_; }

private:
    friend class MessageTarget;
    friend bool PostToWindow(const WindowHandle&, unsigned, WPARAM, LPARAM);
    friend bool SendToWindow(const WindowHandle&, unsigned, WPARAM, LPARAM, LRESULT*);
    friend std::size_t SendToWindowMany(const WindowHandle&, const struct WindowMessage*, std::size_t);
    explicit WindowHandle(std::shared_ptr<detail::WindowState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::WindowState> state_;
};

class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // (Not GetHandle: wxWindow has one of its own, and windows derive from both.)
    WindowHandle GetTargetHandle() const { return WindowHandle(state_); }

    // Handles one message on the UI thread.
    virtual LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
    // The toolkit window behind this target (a wxWindow*), for owning dialogs; may be null.
    virtual void* NativeWindow() const { return nullptr; }

protected:
    // Ends message delivery now. Derived windows call it first thing in their
    // destructor; the base destructor calls it in any case.
    void DetachHandle();

private:
    std::shared_ptr<detail::WindowState> state_;
};

bool PostToWindow(const WindowHandle& window, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
bool SendToWindow(const WindowHandle& window, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0,
                  LRESULT* result = nullptr);

struct WindowMessage {
    unsigned message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// Several waiting sends in one: the window's handler runs for each message in turn, in
// one visit of the UI thread, and the caller waits once for all of them. The same rules
// as SendToWindow; when the window goes during the run, the messages after that are not
// handled. Returns how many were handled.
std::size_t SendToWindowMany(const WindowHandle& window, const WindowMessage* messages, std::size_t count);

// Runs fn on the UI thread and waits for it (directly when called there). False when the
// dispatcher is missing or shut down before fn ran, or when the calling worker is asked
// to stop before fn began (fn then never runs).
bool RunOnUiThread(const std::function<void()>& fn);

}  // namespace orvi

#pragma once
// Guarded worker threads. Every background task that is not a message thread is started
// through CreateSafeThread: it runs a plain function with one pointer argument on a new
// thread of the process's worker set (platform/worker.h Workers()), catches every
// exception that escapes the function, and cleans up its own bookkeeping when it ends.
//
// The threads are joinable and stoppable: at exit the program stops and joins the
// worker set; a worker's sleeps (InterruptibleSleep) end early when it is asked to stop.

#include <cstdint>
#include <functional>
#include <memory>

namespace orvi {

// The work a safe thread runs: one untyped argument, a 32-bit result (the exit code).
using SafeThreadProc = std::uint32_t (*)(void* argument);

namespace detail {
struct SafeThreadState;
}

// The thread handle CreateSafeThread returns. It may be copied to any thread. It is a
// valid thread handle only while the worker runs: once the worker's function has
// returned (or thrown), IsValid() is false. Null when no thread was started.
class SafeThreadHandle {
public:
    SafeThreadHandle() = default;
    // True when a thread was started (whether or not it still runs).
    explicit operator bool() const { return state_ != nullptr; }
    // True while the worker runs.
    bool IsValid() const;
    // Waits for the worker's end, at most timeoutMs (-1: no limit); true when it ended.
    // Not for the UI thread.
    bool Wait(int timeoutMs = -1) const;
    // The worker's result once it has ended; false while it runs or for a null handle.
    bool GetExitCode(std::uint32_t& code) const;
    // Asks the worker to stop: its InterruptibleSleep calls return false from now on.
    void RequestStop() const;
    // The thread's identifier (the id of the worker set), 0 for a null handle.
    std::uint64_t ThreadId() const;

    bool operator==(const SafeThreadHandle& o) const { return state_ == o.state_; }
    bool operator!=(const SafeThreadHandle& o) const { return state_ != o.state_; }

private:
    friend struct _ST_SAFE_THREAD;
    friend SafeThreadHandle CreateSafeThread(SafeThreadProc, void*, std::uint64_t*);
    friend std::uint32_t SafeThread(struct _ST_SAFE_THREAD*);
    explicit SafeThreadHandle(std::shared_ptr<detail::SafeThreadState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::SafeThreadState> state_;
};

// The bookkeeping record of one worker. Allocated by CreateSafeThread, owned and freed
// by the worker once its function has returned.
struct _ST_SAFE_THREAD {
    SafeThreadProc function = nullptr;
    void* argument = nullptr;
    SafeThreadHandle handle;
};

// Runs function(argument) on a new worker. threadId (may be null) receives the thread's
// identifier. Returns the handle, or a null handle when no thread could be started
// (for example once the worker set was stopped at exit).
SafeThreadHandle CreateSafeThread(SafeThreadProc function, void* argument, std::uint64_t* threadId = nullptr);

// The same for any callable; its result is the thread's exit code.
SafeThreadHandle CreateSafeThread(std::function<std::uint32_t()> function, std::uint64_t* threadId = nullptr);

// The thread procedure every safe worker starts with: runs the record's function inside
// the exception guards, marks the handle ended, frees the record. A null record or a
// record without a function ends at once with 0. Exposed for tests; nobody else calls it.
std::uint32_t SafeThread(_ST_SAFE_THREAD* record);

}  // namespace orvi

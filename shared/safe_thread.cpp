/*
 * Starts guarded worker threads and lets handles follow them. The creator, the worker and the
 * handle copies share one SafeThreadState under its mutex, while a heap record carries the
 * function and argument to the worker. The worker blocks until the creator has stored its id and
 * set started, runs the function inside the exception guards, then sets ended and frees the
 * record.
 */
#include "shared/safe_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

#include "platform/worker.h"
#include "shared/text_util.h"

namespace orvi {

namespace detail {
struct SafeThreadState {
    std::mutex mutex;
    // Serves two waits, the worker's for started and the handles' for ended, so each signal is a
    // notify_all and each wait rechecks its own flag.
    std::condition_variable cv;
    bool started = false;  // the record is complete: the worker may run
    bool ended = false;
    std::uint32_t exitCode = 0;
    std::uint64_t workerId = 0;
};
}  // namespace detail

bool SafeThreadHandle::IsValid() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->ended;
}

bool SafeThreadHandle::Wait(int timeoutMs) const {
    // A null handle counts as ended, so waiting after a failed start returns at once.
    if (!state_) return true;
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (timeoutMs < 0) {
        state_->cv.wait(lock, [this] { return state_->ended; });
        return true;
    }
    return state_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return state_->ended; });
}

bool SafeThreadHandle::GetExitCode(std::uint32_t& code) const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->ended) return false;
    code = state_->exitCode;
    return true;
}

void SafeThreadHandle::RequestStop() const {
    if (!state_) return;
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        id = state_->workerId;
    }
    // Called with the state mutex released; an id of 0 means that none has been stored yet.
    if (id) Workers().RequestStop(id);
}

std::uint64_t SafeThreadHandle::ThreadId() const {
    if (!state_) return 0;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->workerId;
}

namespace {

// Ends the record: the handle becomes stale (woken waiters see the exit code), the
// record is freed.
std::uint32_t FinishRecord(_ST_SAFE_THREAD* record, const std::shared_ptr<detail::SafeThreadState>& state,
                           std::uint32_t result) {
    if (state) {
        // Both fields change under one lock, so a waiter that sees ended also sees the final exit
        // code.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        state->exitCode = result;
        state->cv.notify_all();
    }
    delete record;
    return result;
}

// The message text of an exception, at most 4095 characters.
std::string MessageOf(const std::exception& e) {
    const char* what = e.what();
    std::size_t n = what ? strnlen(what, 4095) : 0;
    return std::string(what ? what : "", n);
}

}  // namespace

std::uint32_t SafeThread(_ST_SAFE_THREAD* record) {
    if (!record) return 0;
    // This copy keeps the state alive after FinishRecord has deleted the record and the handle
    // inside it.
    const std::shared_ptr<detail::SafeThreadState> state = record->handle.state_;
    if (state) {
        // Created "suspended": wait until the creator has completed the record.
        std::unique_lock<std::mutex> lock(state->mutex);
        state->cv.wait(lock, [&] { return state->started; });
    }
    if (!record->function) return FinishRecord(record, state, 0);
    std::uint32_t result = 0;
    try {
        result = record->function(record->argument);
    } catch (const std::bad_alloc& e) {
        DebugPrint("EXCEPTION", "SafeThread Memory Exception\n-%s", MessageOf(e).c_str());
        result = 0;
    } catch (const std::exception& e) {
        DebugPrint("EXCEPTION", "SafeThread Error : %s", MessageOf(e).c_str());
        result = 0;
    } catch (...) {
        DebugPrint("EXCEPTION", "Ellipsis Exception Statement(SafeThread)");
        result = 0;
    }
    return FinishRecord(record, state, result);
}

SafeThreadHandle CreateSafeThread(SafeThreadProc function, void* argument, std::uint64_t* threadId) {
    _ST_SAFE_THREAD* record = nullptr;
    try {
        record = new _ST_SAFE_THREAD;
        record->function = function;
        record->argument = argument;
        auto state = std::make_shared<detail::SafeThreadState>();
        record->handle = SafeThreadHandle(state);
        // The worker may start before Launch returns its id; it then blocks in SafeThread until
        // started is set. With a non-zero id the record belongs to the worker.
        std::uint64_t id = Workers().Launch([record] { SafeThread(record); });
        if (id == 0) {
            // The worker never ran: the record is still ours.
            delete record;
            return SafeThreadHandle();
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->workerId = id;
            state->started = true;  // "resume"
            state->cv.notify_all();
        }
        // The worker may already be running, or even have ended, when this is written, so its
        // function must not rely on the caller's variable.
        if (threadId) *threadId = id;
        return SafeThreadHandle(state);
    } catch (const std::bad_alloc& e) {
        DebugPrint("EXCEPTION", "CreateSafeThread Memory Exception\n-%s", MessageOf(e).c_str());
    } catch (const std::exception& e) {
        DebugPrint("EXCEPTION", "CreateSafeThread Error\n-%s", MessageOf(e).c_str());
    } catch (...) {
        DebugPrint("EXCEPTION", "Ellipsis Exception Statement(CreateSafeThread)");
    }
    delete record;
    return SafeThreadHandle();
}

namespace {
std::uint32_t RunCallable(void* argument) {
    auto* fn = static_cast<std::function<std::uint32_t()>*>(argument);
    // Deletes the callable on return and on a throw alike. Its captures are therefore destroyed
    // before SafeThread marks the handle ended.
    struct Free {
        std::function<std::uint32_t()>* p;
        ~Free() { delete p; }
    } free{fn};
    return (*fn)();
}
}  // namespace

SafeThreadHandle CreateSafeThread(std::function<std::uint32_t()> function, std::uint64_t* threadId) {
    // An empty callable becomes a null procedure: a worker still starts and ends with 0, instead
    // of throwing bad_function_call.
    if (!function) return CreateSafeThread(static_cast<SafeThreadProc>(nullptr), nullptr, threadId);
    auto* arg = new std::function<std::uint32_t()>(std::move(function));
    SafeThreadHandle h = CreateSafeThread(&RunCallable, arg, threadId);
    // A null handle means that RunCallable never ran, so nobody else has freed the callable.
    if (!h) delete arg;
    return h;
}

}  // namespace orvi

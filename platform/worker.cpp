/*
 * Runs functions on threads that can be asked, but not forced, to stop. While such a function
 * runs, a thread-local pointer leads to its StopState, so InterruptibleSleep and
 * CurrentThreadStopRequested can be called from any depth without a handle. WorkerThread holds one
 * thread; WorkerSet holds a list of them under one mutex. A worker of the set marks its entry
 * finished as its last act, and the entry stays listed until Reap, which Launch runs first, or
 * StopAndJoinAll joins the thread.
 */
#include "platform/worker.h"

namespace orvi {

namespace {
thread_local StopState* t_stopState = nullptr;

struct StopStateScope {
    explicit StopStateScope(StopState* s) { t_stopState = s; }
    ~StopStateScope() { t_stopState = nullptr; }
};
}  // namespace

void StopState::RequestStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    cv_.notify_all();
}

bool StopState::StopRequested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

bool StopState::SleepFor(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Zero or a negative time does not wait but still reports a stop that was asked for.
    if (ms <= 0) return !stop_;
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
    return !stop_;
}

StopState* CurrentStopState() { return t_stopState; }

bool InterruptibleSleep(int ms) {
    if (t_stopState) return t_stopState->SleepFor(ms);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

bool CurrentThreadStopRequested() { return t_stopState && t_stopState->StopRequested(); }

bool WorkerThread::Start(std::function<void()> fn) {
    if (thread_.joinable()) return false;
    state_ = std::make_shared<StopState>();
    try {
        // The lambda holds its own reference to the stop state, because t_stopState is only a raw
        // pointer to it.
        thread_ = std::thread([state = state_, fn = std::move(fn)] {
            StopStateScope scope(state.get());
            fn();
        });
    } catch (...) {
        return false;
    }
    return true;
}

void WorkerThread::RequestStop() {
    if (state_) state_->RequestStop();
}

void WorkerThread::Join() {
    // A thread that joined itself would deadlock or throw, so a call from the worker itself does
    // nothing.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::uint64_t WorkerSet::Launch(std::function<void()> fn) {
    // Must come before the lock: Reap takes the same mutex, which is not recursive.
    Reap();
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return 0;
    Entry entry;
    entry.id = nextId_++;
    entry.state = std::make_shared<StopState>();
    entry.finished = std::make_shared<bool>(false);
    try {
        entry.thread = std::thread([this, state = entry.state, finished = entry.finished, fn = std::move(fn)] {
            {
                // The inner block clears the thread's stop pointer before the worker reports
                // itself finished.
                StopStateScope scope(state.get());
                fn();
            }
            std::lock_guard<std::mutex> done(mutex_);
            *finished = true;
            cv_.notify_all();
        });
    } catch (...) {
        return 0;
    }
    std::uint64_t id = entry.id;
    entries_.push_back(std::move(entry));
    return id;
}

bool WorkerSet::IsRunning(std::uint64_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : entries_)
        if (e.id == id) return !*e.finished;
    return false;
}

void WorkerSet::RequestStop(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& e : entries_)
        if (e.id == id) e.state->RequestStop();
}

void WorkerSet::Reap() {
    std::list<Entry> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (*it->finished) {
                auto next = std::next(it);
                // Splicing moves the entry without copying its thread, so the joins below run with
                // the mutex free.
                done.splice(done.end(), entries_, it);
                it = next;
            } else {
                ++it;
            }
        }
    }
    for (auto& e : done)
        if (e.thread.joinable()) e.thread.join();
}

void WorkerSet::StopAndJoinAll() {
    std::list<Entry> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        for (auto& e : entries_) e.state->RequestStop();
        // Closing and emptying the list under one lock leaves no gap for a late Launch. The joins
        // must wait until the lock is released, since each worker needs it to set its finished
        // flag.
        all.swap(entries_);
    }
    for (auto& e : all) {
        if (!e.thread.joinable()) continue;
        if (e.thread.get_id() == std::this_thread::get_id())
            e.thread.detach();  // a worker that ends the program cannot join itself
        else
            e.thread.join();
    }
}

std::size_t WorkerSet::RunningCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_)
        if (!*e.finished) ++n;
    return n;
}

void WorkerSet::Reopen() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
}

WorkerSet& Workers() {
    static WorkerSet set;
    return set;
}

}  // namespace orvi

#pragma once
// Joinable, stoppable worker threads.
//
// Every worker has a stop flag that its sleeps watch: SleepFor returns early (false)
// when a stop was asked for. Fire-and-forget workers are launched into a WorkerSet
// (the process has one, Workers()); at exit the program stops and joins the whole set
// before its globals are torn down.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace orvi {

class StopState {
public:
    void RequestStop();
    bool StopRequested() const;
    // Waits up to ms; false when a stop was asked for (before or during the wait).
    bool SleepFor(int ms);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
};

// The stop state of the calling worker thread, or null on a thread that is no worker.
StopState* CurrentStopState();
// Sleeps on the calling worker's stop state (a plain sleep on other threads); false when
// the worker was asked to stop.
bool InterruptibleSleep(int ms);
// True when the calling worker was asked to stop.
bool CurrentThreadStopRequested();

class WorkerThread {
public:
    WorkerThread() = default;
    explicit WorkerThread(std::function<void()> fn) { Start(std::move(fn)); }
    ~WorkerThread() { Stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // False when this object already runs a thread or the thread could not be created.
    bool Start(std::function<void()> fn);
    void RequestStop();
    bool StopRequested() const { return state_ && state_->StopRequested(); }
    void Join();
    void Stop() {
        RequestStop();
        Join();
    }
    bool Joinable() const { return thread_.joinable(); }
    std::thread::id Id() const { return thread_.get_id(); }

private:
    std::shared_ptr<StopState> state_;
    std::thread thread_;
};

class WorkerSet {
public:
    WorkerSet() = default;
    ~WorkerSet() { StopAndJoinAll(); }

    // Runs fn on a new thread of this set. Returns a non-zero id, or 0 when the set is
    // closed or the thread could not be created (fn is then not run).
    std::uint64_t Launch(std::function<void()> fn);
    // True while the worker with that id has not finished.
    bool IsRunning(std::uint64_t id) const;
    // Asks one worker to stop (its sleeps end early).
    void RequestStop(std::uint64_t id);
    // Asks every worker to stop, refuses new ones, and joins them all.
    void StopAndJoinAll();
    // Joins the workers that have finished.
    void Reap();
    std::size_t RunningCount() const;
    // Opens the set again after StopAndJoinAll (tests).
    void Reopen();

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<StopState> state;
        std::shared_ptr<bool> finished;  // written under the set's mutex
        std::thread thread;
    };
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::list<Entry> entries_;
    std::uint64_t nextId_ = 1;
    bool closed_ = false;
};

// The process's set of fire-and-forget workers.
WorkerSet& Workers();

}  // namespace orvi

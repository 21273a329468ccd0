#pragma once
// A thread with its own message queue: the stand-in for a framework thread with a
// message loop. Messages carry (message, wParam, lParam) and, optionally, one owned
// object whose ownership passes with the message: the receiver takes it, and a message
// that is never delivered (posted to a stopped thread, or still queued at stop) frees it.
//
// The loop can also wait on file descriptors of its own (the socket thread waits on its
// socket beside the queue): override AddPollFds / OnPollFds.

#include <poll.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "platform/winmsg.h"

namespace orvi {

struct ThreadMessage {
    unsigned message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<void> object;  // sole owner while queued

    // Takes the carried object; null when there is none. The caller must know its type.
    template <class T>
    std::unique_ptr<T> Take() {
        if (!object) return nullptr;
        // The queue is the only owner, so releasing it hands the object over intact.
        auto raw = static_cast<T*>(object.get());
        auto keep = std::move(object);
        auto* del = std::get_deleter<void (*)(void*)>(keep);
        if (del) *del = [](void*) {};
        return std::unique_ptr<T>(raw);
    }
};

class MessageThread {
public:
    MessageThread();
    virtual ~MessageThread();
    MessageThread(const MessageThread&) = delete;
    MessageThread& operator=(const MessageThread&) = delete;

    // Starts the thread; false when it already ran or could not be created.
    bool Start();
    // Queues a message; false when the thread is not running (or quitting).
    bool Post(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues a message carrying obj; on failure obj is freed here.
    template <class T>
    bool PostObject(unsigned message, std::unique_ptr<T> obj, WPARAM wParam = 0, LPARAM lParam = 0) {
        T* raw = obj.release();
        std::shared_ptr<void> holder(static_cast<void*>(raw),
                                     static_cast<void (*)(void*)>([](void* p) { delete static_cast<T*>(p); }));
        return PostMessageWithObject(message, wParam, lParam, std::move(holder));
    }
    // Asks the loop to end after the messages already queued (WM_QUIT).
    void PostQuit();
    // Asks the loop to end now; queued messages are dropped (their objects freed).
    void RequestStop();
    // Waits for the thread to end. Never from the thread itself.
    void Join();
    // RequestStop + Join.
    void Stop();

    bool IsRunning() const { return running_.load(); }
    bool IsCurrentThread() const { return std::this_thread::get_id() == threadId_.load(); }

protected:
    // Runs first on the new thread; false ends the thread at once.
    virtual bool OnStart() { return true; }
    // One message; runs on the thread.
    virtual void OnMessage(ThreadMessage& message) = 0;
    // Runs last on the thread.
    virtual void OnStop() {}
    // Extra descriptors to wait on beside the queue, and what to do when they are ready.
    virtual void AddPollFds(std::vector<pollfd>& /*fds*/) {}
    virtual void OnPollFds(const std::vector<pollfd>& /*fds*/) {}
    // How long one wait may last, in ms (-1: until a message or a descriptor is ready).
    virtual int PollTimeoutMs() { return -1; }
    // Called when a wait timed out.
    virtual void OnPollTimeout() {}

    bool StopRequested() const { return stop_.load(); }

private:
    bool PostMessageWithObject(unsigned message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> object);
    void Run();
    void Wake();

    std::mutex mutex_;
    std::deque<ThreadMessage> queue_;
    bool accepting_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<std::thread::id> threadId_{};
    std::thread thread_;
    UniqueFd wakeFd_;
};

}  // namespace orvi

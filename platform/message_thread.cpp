/*
 * Runs a thread that alternates between delivering queued messages and sleeping in poll. Posting
 * threads append under mutex_ and then raise an eventfd, which ends the sleep. PostQuit lets
 * earlier messages finish first, while RequestStop discards them; either way Run empties the queue
 * and calls OnStop on its way out.
 */
#include "platform/message_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace orvi {

MessageThread::MessageThread() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MessageThread::~MessageThread() {
    // A derived class must Stop() in its own destructor (its overrides are gone here);
    // this is the last line of defence so that the thread is never left running.
    if (thread_.joinable() && !IsCurrentThread()) {
        RequestStop();
        thread_.join();
    } else if (thread_.joinable()) {
        thread_.detach();
    }
}

bool MessageThread::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable() || !wakeFd_) return false;
    // Set before the thread exists, so a Post right after Start is accepted and Run's own clearing
    // of these flags at its end is not overwritten.
    accepting_ = true;
    stop_ = false;
    running_ = true;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        accepting_ = false;
        running_ = false;
        return false;
    }
    return true;
}

void MessageThread::Wake() {
    uint64_t one = 1;
    ssize_t r = write(wakeFd_.Get(), &one, sizeof one);
    (void)r;  // EAGAIN: the counter is already non-zero, the loop will wake anyway
}

bool MessageThread::Post(unsigned message, WPARAM wParam, LPARAM lParam) {
    return PostMessageWithObject(message, wParam, lParam, nullptr);
}

bool MessageThread::PostMessageWithObject(unsigned message, WPARAM wParam, LPARAM lParam,
                                          std::shared_ptr<void> object) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!accepting_) return false;  // object freed as it goes out of scope
        queue_.push_back(ThreadMessage{message, wParam, lParam, std::move(object)});
    }
    Wake();
    return true;
}

void MessageThread::PostQuit() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!accepting_) return;
        queue_.push_back(ThreadMessage{WM_QUIT, 0, 0, nullptr});
        // Cleared under the same lock as the push, so nothing can be queued behind WM_QUIT.
        accepting_ = false;
    }
    Wake();
}

void MessageThread::RequestStop() {
    // Declared outside the locked block so that the carried objects are destroyed after mutex_ is
    // released; their destructors may then post without deadlocking.
    std::deque<ThreadMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        stop_ = true;
        dropped.swap(queue_);
    }
    Wake();
}

void MessageThread::Join() {
    if (thread_.joinable() && !IsCurrentThread()) thread_.join();
}

void MessageThread::Stop() {
    RequestStop();
    Join();
}

void MessageThread::Run() {
    threadId_ = std::this_thread::get_id();
    if (OnStart()) {
        std::vector<pollfd> fds;
        bool quit = false;
        while (!quit && !stop_) {
            // Deliver what is queued, one at a time so that a stop takes effect between messages.
            for (;;) {
                ThreadMessage msg;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (queue_.empty() || stop_) break;
                    msg = std::move(queue_.front());
                    queue_.pop_front();
                }
                if (msg.message == WM_QUIT) {
                    quit = true;
                    break;
                }
                OnMessage(msg);
                if (stop_) break;
            }
            if (quit || stop_) break;

            fds.clear();
            // The wake descriptor is always slot 0. A post made after the queue was found empty
            // has already raised it, so poll returns at once and no message is missed.
            fds.push_back(pollfd{wakeFd_.Get(), POLLIN, 0});
            AddPollFds(fds);
            int n = poll(fds.data(), fds.size(), PollTimeoutMs());
            if (n < 0 && errno != EINTR) break;
            if (n == 0) {
                OnPollTimeout();
                continue;
            }
            if (n > 0 && (fds[0].revents & POLLIN)) {
                uint64_t count;
                // Reading resets the counter to zero; the next read fails with EAGAIN and ends the
                // loop.
                while (read(wakeFd_.Get(), &count, sizeof count) > 0) {
                }
            }
            // Also reached when only the wake descriptor fired, so an override must check revents
            // itself.
            if (n > 0 && fds.size() > 1) OnPollFds(fds);
        }
    }
    {
        std::deque<ThreadMessage> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        accepting_ = false;
        dropped.swap(queue_);
    }
    // Runs even when OnStart returned false, and IsRunning stays true until it returns.
    OnStop();
    running_ = false;
}

}  // namespace orvi

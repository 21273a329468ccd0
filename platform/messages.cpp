#include "platform/messages.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/process_value.h"
#include "platform/worker.h"

namespace orvi {

namespace detail {

// One waiting SendToWindow.
struct SendCall {
    bool finished = false;
    bool ok = false;
    bool started = false;    // the handler has begun on the UI thread
    bool abandoned = false;  // the sender stopped waiting before that: never run it
    LRESULT result = 0;
};

struct WindowState {
    std::mutex mutex;
    std::condition_variable cv;
    MessageTarget* target = nullptr;  // null once the window is gone
    std::vector<std::weak_ptr<SendCall>> waiting;
};

}  // namespace detail

// ---- dispatcher ---------------------------------------------------------------------

UiDispatcher::UiDispatcher() : uiThread_(std::this_thread::get_id()) {}
UiDispatcher::~UiDispatcher() = default;

bool UiDispatcher::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutDown_) return false;
        queue_.push_back(std::move(fn));
    }
    Wake();
    return true;
}

bool UiDispatcher::IsUiThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uiThread_ == std::this_thread::get_id();
}

void UiDispatcher::BindToCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    uiThread_ = std::this_thread::get_id();
}

std::size_t UiDispatcher::Drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
    }
    std::size_t n = 0;
    while (!batch.empty()) {
        auto fn = std::move(batch.front());
        batch.pop_front();
        if (fn) fn();
        ++n;
    }
    return n;
}

void UiDispatcher::Shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutDown_ = true;
        dropped.swap(queue_);
    }
    // Destroying the dropped calls releases their waiting senders.
}

bool UiDispatcher::IsShutDown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shutDown_;
}

QueueDispatcher::QueueDispatcher() = default;

void QueueDispatcher::Wake() {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    woken_ = true;
    wakeCv_.notify_all();
}

bool QueueDispatcher::RunUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Drain();
        if (pred && pred()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return pred && pred();
        // Short slices: the predicate may change on another thread without a post.
        const auto until = std::min(deadline, now + std::chrono::milliseconds(5));
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wakeCv_.wait_until(lock, until, [this] { return woken_; });
        woken_ = false;
    }
}

void QueueDispatcher::RunFor(int ms) { RunUntil(nullptr, ms); }

namespace {
ProcessValue<std::shared_ptr<UiDispatcher>> g_dispatcher;
}  // namespace

void SetUiDispatcher(std::shared_ptr<UiDispatcher> dispatcher) { g_dispatcher.Set(std::move(dispatcher)); }

std::shared_ptr<UiDispatcher> GetUiDispatcher() { return g_dispatcher.Get(); }

// ---- windows ------------------------------------------------------------------------

bool WindowHandle::IsWindow() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->target != nullptr;
}

MessageTarget* WindowHandle::Target() const {
    if (!state_) return nullptr;
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->target;
}

MessageTarget::MessageTarget() : state_(std::make_shared<detail::WindowState>()) { state_->target = this; }

MessageTarget::~MessageTarget() { DetachHandle(); }

void MessageTarget::DetachHandle() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->target) return;
    state_->target = nullptr;
    // Waiting senders whose handler has not begun are released now; one whose handler is
    // running (the handler itself destroys the window) is released when it returns.
    for (auto& weak : state_->waiting) {
        if (auto call = weak.lock())
            if (!call->started) call->finished = true;
    }
    state_->waiting.clear();
    state_->cv.notify_all();
}

bool PostToWindow(const WindowHandle& window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!window.IsWindow()) return false;
    auto dispatcher = GetUiDispatcher();
    if (!dispatcher) return false;
    std::shared_ptr<detail::WindowState> state = window.state_;
    return dispatcher->Post([state, message, wParam, lParam] {
        MessageTarget* target;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            target = state->target;
        }
        // Delivery and destruction both happen on the UI thread, so the target cannot
        // go away while its handler runs.
        if (target) target->OnWindowMessage(message, wParam, lParam);
    });
}

namespace {

// Marks its call finished when the queued call is run or dropped, whichever comes first.
struct SendFinisher {
    SendFinisher(std::shared_ptr<detail::WindowState> s, std::shared_ptr<detail::SendCall> c)
        : state(std::move(s)), call(std::move(c)) {}
    SendFinisher(const SendFinisher&) = delete;
    SendFinisher& operator=(const SendFinisher&) = delete;
    std::shared_ptr<detail::WindowState> state;
    std::shared_ptr<detail::SendCall> call;
    ~SendFinisher() {
        std::lock_guard<std::mutex> lock(state->mutex);
        call->finished = true;
        state->cv.notify_all();
    }
};

// How often a waiting worker looks whether it was asked to stop.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(20);

// Waits until done() holds. A worker of a WorkerSet also gives up when it is asked to
// stop while abandon() agrees (the call has not begun): the program joins its workers
// from the UI thread at exit, and that thread will not run the call any more.
template <class Done, class Abandon>
bool WaitOrStop(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Done done, Abandon abandon) {
    if (!CurrentStopState()) {
        cv.wait(lock, done);
        return true;
    }
    for (;;) {
        if (cv.wait_for(lock, kStopCheckInterval, done)) return true;
        if (CurrentThreadStopRequested() && abandon()) return false;
    }
}

}  // namespace

namespace {

// A waiting send: run(target) on the UI thread (directly when called there), while the
// caller waits. run returns false when it did nothing.
template <class Run>
bool SendToTarget(const std::shared_ptr<detail::WindowState>& state, Run&& run) {
    if (!state) return false;
    auto dispatcher = GetUiDispatcher();
    if (!dispatcher || dispatcher->IsUiThread()) {
        MessageTarget* target;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            target = state->target;
        }
        if (!target) return false;
        run(target);
        return true;
    }
    auto call = std::make_shared<detail::SendCall>();
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->target) return false;
        state->waiting.push_back(call);
    }
    auto finisher = std::make_shared<SendFinisher>(state, call);
    bool posted = dispatcher->Post([finisher, &run] {
        MessageTarget* target;
        {
            std::lock_guard<std::mutex> lock(finisher->state->mutex);
            // An abandoned call never runs: its caller (and run) may be gone.
            if (finisher->call->abandoned) return;
            target = finisher->state->target;
            finisher->call->started = target != nullptr;
        }
        if (!target) return;
        run(target);
        std::lock_guard<std::mutex> lock(finisher->state->mutex);
        finisher->call->ok = true;
    });
    finisher.reset();  // the queued call (or nothing, when refused) holds the last reference
    std::unique_lock<std::mutex> lock(state->mutex);
    const bool waited = WaitOrStop(
        lock, state->cv, [&] { return call->finished; },
        [&] {
            if (call->started) return false;
            call->abandoned = true;
            return true;
        });
    // Forget this call in the window's list.
    for (auto it = state->waiting.begin(); it != state->waiting.end();) {
        auto p = it->lock();
        if (!p || p == call) {
            it = state->waiting.erase(it);
        } else {
            ++it;
        }
    }
    return waited && posted && call->ok;
}

}  // namespace

bool SendToWindow(const WindowHandle& window, unsigned message, WPARAM wParam, LPARAM lParam,
                  LRESULT* result) {
    LRESULT r = 0;
    if (!SendToTarget(window.state_, [&](MessageTarget* target) { r = target->OnWindowMessage(message, wParam, lParam); }))
        return false;
    if (result) *result = r;
    return true;
}

std::size_t SendToWindowMany(const WindowHandle& window, const WindowMessage* messages, std::size_t count) {
    if (!messages || count == 0) return 0;
    std::size_t handled = 0;
    const std::shared_ptr<detail::WindowState>& state = window.state_;
    SendToTarget(state, [&](MessageTarget* target) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                // The window may have gone in the previous handler.
                std::lock_guard<std::mutex> lock(state->mutex);
                target = state->target;
            }
            if (!target) return;
            target->OnWindowMessage(messages[i].message, messages[i].wParam, messages[i].lParam);
            ++handled;
        }
    });
    return handled;
}

bool RunOnUiThread(const std::function<void()>& fn) {
    auto dispatcher = GetUiDispatcher();
    if (!dispatcher) return false;
    if (dispatcher->IsUiThread()) {
        fn();
        return true;
    }
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool finished = false;
        bool ran = false;
        bool started = false;
        bool abandoned = false;
    };
    auto done = std::make_shared<Done>();
    struct Finisher {
        explicit Finisher(std::shared_ptr<Done> done) : d(std::move(done)) {}
        Finisher(const Finisher&) = delete;
        Finisher& operator=(const Finisher&) = delete;
        std::shared_ptr<Done> d;
        ~Finisher() {
            std::lock_guard<std::mutex> lock(d->m);
            d->finished = true;
            d->cv.notify_all();
        }
    };
    auto finisher = std::make_shared<Finisher>(done);
    dispatcher->Post([finisher, &fn] {
        {
            std::lock_guard<std::mutex> lock(finisher->d->m);
            if (finisher->d->abandoned) return;  // the caller (and fn) may be gone
            finisher->d->started = true;
        }
        fn();
        std::lock_guard<std::mutex> lock(finisher->d->m);
        finisher->d->ran = true;
    });
    finisher.reset();
    std::unique_lock<std::mutex> lock(done->m);
    const bool waited = WaitOrStop(
        lock, done->cv, [&] { return done->finished; },
        [&] {
            if (done->started) return false;
            done->abandoned = true;
            return true;
        });
    return waited && done->ran;
}

}  // namespace orvi

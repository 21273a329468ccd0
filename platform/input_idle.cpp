/*
 * Turns the desktop's idle time into activity messages for one registered thread. SetHookThread
 * picks an idle source and starts a worker that runs Poll; Poll compares successive readings and
 * posts to the target when input must have happened in between. RemoveHookThread clears the
 * registration and stops the worker. The shared HookState is guarded by its mutex, except for the
 * poll interval, which is atomic because Poll reads it without locking.
 */
#include "platform/input_idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>

#include "platform/message_thread.h"
#include "platform/worker.h"

namespace orvi {

// ---------------------------------------------------------------------------------------
// FakeIdleSource

bool FakeIdleSource::IdleMs(std::uint64_t& ms) {
    // Tests change the values from their own thread while the poller reads, so every access takes
    // the mutex. Failed reads are counted too, and they leave ms untouched.
    std::lock_guard<std::mutex> lock(mutex_);
    ++reads_;
    if (!available_) return false;
    ms = idleMs_;
    return true;
}

void FakeIdleSource::SetIdleMs(std::uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    idleMs_ = ms;
}

void FakeIdleSource::SetAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = available;
}

int FakeIdleSource::Reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

// ---------------------------------------------------------------------------------------
// The X idle time, with libX11 and libXss loaded at run time so that programs and tests
// without a display need neither.

namespace {

// Opens the display at the first reading rather than on construction, so with Poll the connection
// is set up and queried on the worker thread. Any missing piece makes IdleMs return false.
class XIdleSource : public IdleSource {
public:
    // The order matters: the info block and the display are released through functions inside the
    // loaded libraries, so the libraries are closed last. The checks cover an Init that stopped
    // halfway.
    ~XIdleSource() override {
        if (info_ && xFree_) xFree_(info_);
        if (display_ && closeDisplay_) closeDisplay_(display_);
        if (xss_) dlclose(xss_);
        if (x11_) dlclose(x11_);
    }

    bool IdleMs(std::uint64_t& ms) override {
        // Init is tried once. After a failure, later calls return false without loading the
        // libraries or connecting again.
        if (!tried_) {
            tried_ = true;
            Init();
        }
        if (!display_ || !info_) return false;
        if (!queryInfo_(display_, root_, info_)) return false;
        ms = info_->idle;
        return true;
    }

private:
    using OpenDisplayFn = Display* (*)(const char*);
    using CloseDisplayFn = int (*)(Display*);
    using RootFn = Window (*)(Display*);
    using FreeFn = int (*)(void*);
    using QueryExtFn = Bool (*)(Display*, int*, int*);
    using AllocInfoFn = XScreenSaverInfo* (*)();
    using QueryInfoFn = Status (*)(Display*, Drawable, XScreenSaverInfo*);

    void Init() {
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        xss_ = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
        // Early returns leave what was already obtained in the members for the destructor to
        // release.
        if (!x11_ || !xss_) return;
        auto openDisplay = reinterpret_cast<OpenDisplayFn>(dlsym(x11_, "XOpenDisplay"));
        closeDisplay_ = reinterpret_cast<CloseDisplayFn>(dlsym(x11_, "XCloseDisplay"));
        auto rootOf = reinterpret_cast<RootFn>(dlsym(x11_, "XDefaultRootWindow"));
        xFree_ = reinterpret_cast<FreeFn>(dlsym(x11_, "XFree"));
        auto queryExt = reinterpret_cast<QueryExtFn>(dlsym(xss_, "XScreenSaverQueryExtension"));
        auto allocInfo = reinterpret_cast<AllocInfoFn>(dlsym(xss_, "XScreenSaverAllocInfo"));
        queryInfo_ = reinterpret_cast<QueryInfoFn>(dlsym(xss_, "XScreenSaverQueryInfo"));
        if (!openDisplay || !closeDisplay_ || !rootOf || !xFree_ || !queryExt || !allocInfo || !queryInfo_) return;
        // A null name makes Xlib use the DISPLAY environment variable.
        display_ = openDisplay(nullptr);
        if (!display_) return;
        int ev = 0, err = 0;
        if (!queryExt(display_, &ev, &err)) {
            // Closed here and reset to null, so that IdleMs reports failure and the destructor
            // does not close it a second time.
            closeDisplay_(display_);
            display_ = nullptr;
            return;
        }
        root_ = rootOf(display_);
        info_ = allocInfo();
    }

    bool tried_ = false;
    void* x11_ = nullptr;
    void* xss_ = nullptr;
    Display* display_ = nullptr;
    Window root_ = 0;
    XScreenSaverInfo* info_ = nullptr;
    CloseDisplayFn closeDisplay_ = nullptr;
    FreeFn xFree_ = nullptr;
    QueryInfoFn queryInfo_ = nullptr;
};

// A non-null target means that a thread is registered. It is not owned and has to stay alive until
// RemoveHookThread has returned, because Poll posts through the same raw pointer.
struct HookState {
    std::mutex mutex;
    std::shared_ptr<IdleSource> testSource;
    std::atomic<int> intervalMs{500};
    MessageThread* target = nullptr;
    std::unique_ptr<WorkerThread> poller;
};

HookState& State() {
    static HookState* s = new HookState;  // lives to the end of the process
    return *s;
}

// Runs on the worker until a stop is requested. Its own shared pointer keeps the source alive even
// if the test source is replaced meanwhile.
void Poll(std::shared_ptr<IdleSource> source, MessageThread* target) {
    using Clock = std::chrono::steady_clock;
    bool havePrevious = false;
    Clock::time_point previous;
    while (!CurrentThreadStopRequested()) {
        std::uint64_t idle = 0;
        Clock::time_point now = Clock::now();
        if (source->IdleMs(idle)) {
            auto sinceLast =
                static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - previous).count());
            // Input happened after the last reading when the idle time is shorter than
            // the time since then.
            if (havePrevious && idle < sinceLast) target->Post(kHookActivityMessage);
            havePrevious = true;
            previous = now;
        } else {
            // After a failed reading the next good one is a fresh start, so a gap in the readings
            // does not itself cause a message.
            havePrevious = false;
        }
        // The interval is loaded in each round, so a change takes effect from the next sleep.
        if (!InterruptibleSleep(State().intervalMs.load())) break;
    }
}

}  // namespace

std::unique_ptr<IdleSource> MakeXIdleSource() { return std::make_unique<XIdleSource>(); }

void SetIdleSourceForTests(std::shared_ptr<IdleSource> source) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().testSource = std::move(source);
}

// Values below 1 become 1, so the poller pauses between readings instead of spinning.
void SetIdlePollIntervalMs(int ms) { State().intervalMs.store(ms > 0 ? ms : 1); }

int SetHookThread(MessageThread* thread) {
    if (!thread) return 0;
    HookState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.target) return 0;
    std::shared_ptr<IdleSource> source = s.testSource;
    if (!source) source = MakeXIdleSource();
    auto poller = std::make_unique<WorkerThread>();
    // The registration is stored only after the worker has started, so a failed start leaves the
    // hook free for another attempt.
    if (!poller->Start([source, thread] { Poll(source, thread); })) return 0;
    s.target = thread;
    s.poller = std::move(poller);
    return 1;
}

void RemoveHookThread() {
    HookState& s = State();
    // The worker is moved out under the lock but stopped after releasing it, so that waiting for
    // it to end does not hold up other users of the mutex.
    std::unique_ptr<WorkerThread> poller;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        poller = std::move(s.poller);
        s.target = nullptr;
    }
    if (poller) poller->Stop();
}

}  // namespace orvi

/*
 * Plays the program's sounds through one player kept in a process-wide slot. PlaySoundResource
 * checks the file and passes its path to that player, which GetSoundPlayer creates on first use.
 * In CanberraSoundPlayer, callers just set flags under a mutex and wake a worker thread; that
 * thread makes the library calls and takes the latest request. The recording fake has no thread
 * and changes its counters directly in the call.
 */
#include "platform/sound.h"

#include <canberra.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <condition_variable>
#include <thread>

#include "platform/paths.h"

namespace orvi {

std::string SoundResourcePath(int id) {
    return PathJoin(ProgramDir(), "resource/sound", std::to_string(id) + ".wav");
}

// ---- the recording fake ----

void RecordingSoundPlayer::Start(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Start, Start, Finish leaves two paths and an interrupted count of 1; a Start after Finish
    // adds nothing to the count.
    if (playing_) ++interrupted_;
    started_.push_back(path);
    playing_ = true;
}

void RecordingSoundPlayer::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (playing_) ++interrupted_;
    playing_ = false;
}

void RecordingSoundPlayer::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
}

std::vector<std::string> RecordingSoundPlayer::Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

bool RecordingSoundPlayer::Playing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

int RecordingSoundPlayer::Interrupted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return interrupted_;
}

// ---- libcanberra, loaded at run time ----

namespace {
// The header supplies the types, but the functions are looked up at run time, so the program
// starts even where the library is not installed.
struct CanberraApi {
    void* lib = nullptr;
    int (*create)(ca_context**) = nullptr;
    int (*open)(ca_context*) = nullptr;
    int (*destroy)(ca_context*) = nullptr;
    int (*play)(ca_context*, uint32_t, ...) = nullptr;
    int (*cancel)(ca_context*, uint32_t) = nullptr;

    bool Load() {
        lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        create = reinterpret_cast<decltype(create)>(dlsym(lib, "ca_context_create"));
        open = reinterpret_cast<decltype(open)>(dlsym(lib, "ca_context_open"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "ca_context_destroy"));
        play = reinterpret_cast<decltype(play)>(dlsym(lib, "ca_context_play"));
        cancel = reinterpret_cast<decltype(cancel)>(dlsym(lib, "ca_context_cancel"));
        // One missing symbol fails the whole load, so Run calls through these pointers only when
        // all five are set.
        return create && open && destroy && play && cancel;
    }
};
// Play and cancel must use the same id, or cancel would miss the sound that was started.
constexpr uint32_t kPlayId = 1;
}  // namespace

// The mutex guards the flags, request, handled and available. The library handle, context and
// playing are locals of Run and need no lock.
struct CanberraSoundPlayer::Impl {
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool stopRequested = false;
    bool hasRequest = false;
    std::string request;
    int handled = 0;
    bool available = false;
    std::thread thread;

    void Run() {
        CanberraApi api;
        ca_context* context = nullptr;
        // On failure context stays null, yet the loop below still runs: requests are taken and
        // counted, just not played.
        if (api.Load() && api.create(&context) == CA_SUCCESS) {
            if (api.open(context) != CA_SUCCESS) {
                api.destroy(context);
                context = nullptr;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            available = context != nullptr;
        }
        bool playing = false;
        for (;;) {
            std::string path;
            bool stop = false;
            bool quitNow = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate reads the flags, so a request made before the thread first waits
                // is not lost.
                wake.wait(lock, [&] { return quit || hasRequest || stopRequested; });
                // The flags are copied and cleared under the lock, and the library is called after
                // it is released, so a slow call does not hold up Start or Stop.
                quitNow = quit;
                stop = stopRequested;
                stopRequested = false;
                if (hasRequest) path = request;
                hasRequest = false;
            }
            // The old sound is cancelled before the new one starts. An empty path counts as no
            // request here. playing means that a play was accepted; it stays true after the sound
            // ends by itself.
            if (context && playing && (stop || quitNow || !path.empty())) {
                api.cancel(context, kPlayId);
                playing = false;
            }
            if (quitNow) break;
            if (context && !path.empty())
                playing = api.play(context, kPlayId, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_EVENT_DESCRIPTION,
                                   "alert", nullptr) == CA_SUCCESS;
            std::lock_guard<std::mutex> lock(mutex);
            // Counts passes of the loop: two Starts made before the thread wakes add 1, not 2. The
            // pass that quits is not counted.
            ++handled;
        }
        if (context) api.destroy(context);
        // The library stays loaded: its own threads may still be winding down.
    }
};

CanberraSoundPlayer::CanberraSoundPlayer() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([this] { impl_->Run(); });
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->quit = true;
    }
    impl_->wake.notify_all();
    // The join must come before impl_ is freed, since Run uses it. A request not yet taken is
    // dropped, and a library call in progress is waited for.
    impl_->thread.join();
}

void CanberraSoundPlayer::Start(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->request = path;  // a request not yet taken is replaced
        impl_->hasRequest = true;
    }
    impl_->wake.notify_all();
}

void CanberraSoundPlayer::Stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Start then Stop, both before the thread wakes, plays nothing. Stop then Start keeps both
        // flags: the old sound is cancelled and the new one plays.
        impl_->hasRequest = false;
        impl_->stopRequested = true;
    }
    impl_->wake.notify_all();
}

bool CanberraSoundPlayer::Available() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->available;
}

int CanberraSoundPlayer::Handled() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->handled;
}

// ---- the process's player ----

namespace {
std::mutex g_playerMutex;
std::shared_ptr<SoundPlayer> g_player;
}  // namespace

void SetSoundPlayer(std::shared_ptr<SoundPlayer> player) {
    std::shared_ptr<SoundPlayer> old;
    {
        std::lock_guard<std::mutex> lock(g_playerMutex);
        old = std::move(g_player);
        g_player = std::move(player);
    }
    // The old player (perhaps the library's, whose thread is joined here) goes outside the lock.
}

std::shared_ptr<SoundPlayer> GetSoundPlayer() {
    std::lock_guard<std::mutex> lock(g_playerMutex);
    // Created under the lock, so that two first callers share one player and one thread.
    if (!g_player) g_player = std::make_shared<CanberraSoundPlayer>();
    return g_player;
}

bool PlaySoundResource(int id) {
    const std::string path = SoundResourcePath(id);
    struct stat st {};
    // A folder with that name is refused too. True means the path was handed over, not that
    // anything was heard.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    GetSoundPlayer()->Start(path);
    return true;
}

void StopSound() { GetSoundPlayer()->Stop(); }

}  // namespace orvi

/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of onSignal on the UI thread, so that the program
 * can close in its normal way. The handler only writes the signal's number as one byte into a
 * pipe; a watcher thread reads it and posts the callback to the UI dispatcher. A second signal, or
 * a failed post, ends the process by the signal's default action. A second pipe tells the watcher
 * to stop, and removal joins it before the descriptors are closed.
 */
#include "platform/exit_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/messages.h"
#include "platform/unique_fd.h"

namespace orvi {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// What the handler touches: lock-free atomics only.
std::atomic<int> g_writeFd{-1};
// Signals handled since installation. fetch_add returns the count before the call, so the first
// signal sees 0 and goes through the pipe, and the next sees 1 and ends the process.
std::atomic<int> g_received{0};

struct Installed {
    std::mutex mutex;
    bool active = false;
    UniqueFd readFd, writeFd, stopRead, stopWrite;
    struct sigaction old[kSignalCount];
    std::thread watcher;
    std::function<void(int)> onSignal;
};

Installed& State() {
    static Installed s;
    return s;
}

// Ends the process by the signal's own default action.
void EndBySignal(int signal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Handler(int signal) {
    if (g_received.fetch_add(1) > 0) {
        // The close asked by the first signal is still under way: end now. (The signal
        // is blocked while its handler runs, so it takes effect on return.)
        EndBySignal(signal);
        return;
    }
    // write may change errno, and the interrupted code may be about to read its own value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        ssize_t r = ::write(fd, &byte, 1);
        (void)r;
    }
    errno = saved;
}

void Watch(int readFd, int stopFd, std::function<void(int)> onSignal) {
    for (;;) {
        pollfd fds[2] = {{readFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stop is tested before the signal pipe, so a byte still waiting there is not delivered
        // once removal has begun.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        unsigned char byte = 0;
        if (::read(readFd, &byte, 1) != 1) continue;
        const int signal = byte;
        // Asked for at each signal, as the dispatcher may be set or gone since the watcher
        // started.
        auto ui = GetUiDispatcher();
        // Without a UI thread to close on, the program cannot close itself: end now.
        if (!ui || !ui->Post([onSignal, signal] { onSignal(signal); })) EndBySignal(signal);
    }
}

}  // namespace

bool InstallExitSignals(std::function<void(int signal)> onSignal) {
    if (!onSignal) return false;
    Installed& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.active) return false;
    int p[2], q[2];
    // Non-blocking, so that the handler can never hang on a full pipe.
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    if (::pipe2(q, O_CLOEXEC) != 0) {
        ::close(p[0]);
        ::close(p[1]);
        return false;
    }
    s.readFd.Reset(p[0]);
    s.writeFd.Reset(p[1]);
    s.stopRead.Reset(q[0]);
    s.stopWrite.Reset(q[1]);
    s.onSignal = std::move(onSignal);
    g_received = 0;
    g_writeFd = s.writeFd.Get();
    // Pipe, counter and watcher are ready before the first handler goes in, so a signal arriving
    // at once already has a reader.
    s.watcher = std::thread(Watch, s.readFd.Get(), s.stopRead.Get(), s.onSignal);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction sa {};
        sa.sa_handler = Handler;
        sigemptyset(&sa.sa_mask);
        // System calls that a signal interrupts are resumed where the system allows it, instead of
        // failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &sa, &s.old[i]);
    }
    s.active = true;
    return true;
}

void RemoveExitSignals() {
    Installed& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.active) return;
    // The old actions come back first, then the descriptor is withdrawn from the handler, and only
    // then does the watcher stop. Closing the pipes before the join would leave it polling
    // descriptors that may already belong to something else.
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &s.old[i], nullptr);
    g_writeFd = -1;
    const char stop = 1;
    ssize_t r = ::write(s.stopWrite.Get(), &stop, 1);
    (void)r;
    if (s.watcher.joinable()) s.watcher.join();
    s.readFd.Reset();
    s.writeFd.Reset();
    s.stopRead.Reset();
    s.stopWrite.Reset();
    s.onSignal = nullptr;
    g_received = 0;
    s.active = false;
}

}  // namespace orvi

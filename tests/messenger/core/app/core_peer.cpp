/*
 * Runs a loopback server on its own thread and builds the session core that talks to it. The
 * thread accepts a connection, reads frames into packets and stores a description of each under a
 * mutex, waking tests blocked in WaitFor; Send writes in the other direction from the calling
 * thread. The connection descriptor is shared as an atomic, and whoever swaps it out closes it.
 * CoreFixture ties peer, UI queue, message-box recorder and core together through environment
 * variables and global handles, which must be set before the core starts and are undone in its
 * destructor. Packet and Received make the packets that tests hand straight to handlers.
 */
#include "tests/messenger/core/app/core_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "messenger/core/app/app_windows.h"
#include "messenger/core/protocol/frame.h"
#include "platform/worker.h"

namespace orvi::test {

namespace {

// Lets ReadFrame work on a plain descriptor. Receive does not block; waiting is left to Wait,
// which can report that the server is stopping.
class FdSource : public FrameSource {
public:
    FdSource(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}
    long Receive(void* buf, std::size_t n) override {
        // The accepted socket is a blocking one, so MSG_DONTWAIT is needed to return at once when
        // there is no data.
        const ssize_t r = ::recv(fd_, buf, n, MSG_DONTWAIT);
        if (r > 0) return r;
        if (r == 0) return kClosed;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldBlock : kError;
    }
    bool Wait(int ms) override {
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, ms);
        // A time-out also returns true, meaning try again; only the stop flag ends the waiting.
        return !stop_.load();
    }

private:
    int fd_;
    const std::atomic<bool>& stop_;
};

// Each field adds one entry to both lists, so index i means the same field in texts and ints. A
// string "1000" followed by the integer 77 gives texts {"1000", ""} and ints {-1, 77}.
SeenPacket Describe(const CNvPacket& p) {
    SeenPacket s;
    s.command = p.Command();
    s.sub = p.SubCode();
    s.cipherId = p.CipherId();
    s.lengthField = p.LengthField();
    for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
        std::uint8_t type = 0;
        p.GetField(i, &type);
        s.texts.push_back(type == FIELD_TYPE_STRING ? p.GetString(i) : std::string());
        s.ints.push_back(type == FIELD_TYPE_INT ? p.GetInt(i) : -1);
    }
    return s;
}

}  // namespace

PeerServer::PeerServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname below
    // reads back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because Run uses the listening descriptor at once.
    thread_ = std::thread([this] { Run(); });
}

PeerServer::~PeerServer() {
    // The thread uses both descriptors, so it is stopped and joined before they are closed. The 50
    // ms poll in Run bounds how long an idle thread takes to notice the flag.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    Drop();
    ::close(listenFd_);
}

void PeerServer::Run() {
    while (!stop_) {
        // Both revents start at 0, so the second entry reads as idle when poll is given just the
        // first.
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {connFd_.load(), POLLIN, 0}};
        ::poll(fds, connFd_.load() >= 0 ? 2 : 1, 50);
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // A newer connection replaces the current one, which is closed here.
                const int old = connFd_.exchange(fd);
                if (old >= 0) ::close(old);
                ++accepted_;
            }
        }
        const int fd = connFd_.load();
        if (fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            FdSource src(fd, stop_);
            std::unique_ptr<CNvPacket> packet;
            const FrameResult r = ReadFrame(src, packet);
            if (r == FrameResult::kPacket && packet) {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(Describe(*packet));
                cv_.notify_all();
            } else if (r == FrameResult::kClosed) {
                int expected = fd;
                // Closes only if the descriptor is still the current one. If Drop has swapped it
                // out meanwhile, the exchange fails and the descriptor is not closed twice.
                if (connFd_.compare_exchange_strong(expected, -1)) ::close(fd);
            }
        }
    }
}

int PeerServer::WaitFor(std::uint16_t command, std::uint16_t sub, int timeoutMs, int occurrence) {
    std::unique_lock<std::mutex> lock(mutex_);
    int found = -1;
    // The predicate rescans from the first packet, so one that came before the call counts too.
    // For packets A, B, A and occurrence 2 of A, n reaches 2 at index 2, which is returned.
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (std::size_t i = 0; i < seen_.size(); ++i)
            if (seen_[i].command == command && seen_[i].sub == sub && ++n == occurrence) {
                found = static_cast<int>(i);
                return true;
            }
        return false;
    });
    return found;
}

std::vector<std::string> CoreFixture::EndedPrograms() {
    std::lock_guard<std::mutex> lock(endedMutex);
    return endedPrograms;
}

std::vector<SeenPacket> PeerServer::Seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can read it while the thread keeps adding. Entries are only
    // appended, so an index from WaitFor stays valid.
    return seen_;
}

int PeerServer::Count(std::uint16_t command, std::uint16_t sub) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const SeenPacket& s) {
        return s.command == command && s.sub == sub;
    }));
}

bool PeerServer::Send(CNvPacket& packet) {
    const int fd = connFd_.load();
    if (fd < 0) return false;
    // A packet already finished is sent as it is; Finish is for one still being written.
    if (packet.IsWritable()) packet.Finish();
    // The 64 spare bytes leave room for a built frame longer than FrameLength reports.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(packet.FrameLength()) + 64);
    const int n = BuildFrame(packet, frame.data(), frame.size());
    // False after a failed build or a partial send. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a signal that would end the test program.
    return n > 0 && ::send(fd, frame.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
}

void PeerServer::Drop() {
    // Taking the descriptor out first makes this call its sole owner, so the reading thread will
    // not close it as well.
    const int fd = connFd_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

LRESULT RecordingWindow::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({message, wParam, lParam});
    return 0;
}

int RecordingWindow::Count(unsigned message, WPARAM wParam) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [&](const Msg& m) {
        return m.message == message && m.wParam == wParam;
    }));
}

std::vector<RecordingWindow::Msg> RecordingWindow::Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

CoreFixture::CoreFixture(bool connect) {
    ui = std::make_shared<QueueDispatcher>();
    SetUiDispatcher(ui);
    boxes = std::make_shared<MessageBoxRecorder>();
    SetMessageBoxes(boxes);
    setenv("ORVI_MESSAGING_PORT", std::to_string(peer.Port()).c_str(), 1);
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:9", 1);
    SetControllerWindow(controller.GetTargetHandle());
    app = std::make_unique<TestCore>();
    // A long wait keeps automatic reconnects out of the tests; a test about reconnecting sets a
    // short one.
    app->SetReconnectWait([] { return 60000; });
    app->SetProgramTerminator([this](const std::string& name) {
        std::lock_guard<std::mutex> lock(endedMutex);
        endedPrograms.push_back(name);
    });
    app->InitCore();
    if (connect) {
        app->Connect();
        Pump([&] { return app->IsConnected(); }, 5000);
        // Waits for the packet that follows the connection, so it is already recorded when the
        // test body begins. Neither wait is checked here; a failed connection shows in the test's
        // own expectations.
        peer.WaitFor(1000, 1, 5000);
    }
}

CoreFixture::~CoreFixture() {
    // A test may have destroyed the core already. Otherwise it is shut down and the workers are
    // joined before it is freed, since they may still use it; Reopen lets the next fixture start
    // workers again.
    if (app) app->Shutdown();
    Workers().StopAndJoinAll();
    Workers().Reopen();
    app.reset();
    SetControllerWindow(WindowHandle());
    SetLoginDialogWindow(WindowHandle());
    SetMainWindowHandle(WindowHandle());
    SetMessageBoxes(nullptr);
    SetUiDispatcher(nullptr);
    unsetenv("ORVI_MESSAGING_PORT");
    unsetenv("ORVI_WEB_BASE");
}

std::unique_ptr<CNvPacket> Packet(std::uint16_t command, std::uint16_t sub, const std::vector<std::string>& texts,
                                  int actingUser) {
    auto p = std::make_unique<CNvPacket>(command, sub);
    // 0 means no acting user and leaves the packet's default.
    if (actingUser) p->SetActingUser(actingUser);
    for (const auto& t : texts) p->AddString(t);
    p->Finish();
    return p;
}

// Goes through the frame bytes, so a handler reads what parsing yields and not the state of the
// building object.
std::unique_ptr<CNvPacket> Received(CNvPacket& built) {
    if (built.IsWritable()) built.Finish();
    return CNvPacket::FromBytes(built.Start(), static_cast<std::size_t>(built.FrameLength()));
}

}  // namespace orvi::test

/*
 * Runs a connection on its own thread: messages from other threads ask for sends and reconnects,
 * while polling drives the socket's reads and its connect. Connect outcomes and closes come back
 * as messages too, so the connected flag changes in step with the queue, and the events object is
 * told from this thread. A reply deadline, settable from any thread, shortens the poll wait and
 * aborts a connection whose server stays silent. Retiring a thread hands its join and release to a
 * worker, because a thread cannot join itself.
 */
#include "messenger/core/protocol/sock_thread.h"

#include <chrono>
#include <exception>
#include <list>

#include "shared/text_util.h"

#include "platform/worker.h"

namespace orvi {

// Each packet gets its own guard, so one that throws does not cost the later ones of the same
// read. Null entries are skipped.
void ISockThreadEvents::DispatchPackets(std::vector<std::unique_ptr<CNvPacket>>& packets) {
    for (auto& p : packets)
        if (p) RunReceiveGuarded([&] { DispatchPacket(*p); });
}

CSockThread::~CSockThread() = default;

void CSockThread::OnMessage(ThreadMessage& message) {
    switch (message.message) {
        case WM_SOCK_SEND: {
            // Ownership moves out of the message at once, so every return below frees the packet.
            std::unique_ptr<CNvPacket> packet = message.Take<CNvPacket>();
            if (!packet) return;
            auto* socket = reinterpret_cast<CAsyncSockEx*>(message.lParam);
            // Only this thread's own socket is written to; a message naming another (or
            // none) only frees its packet.
            if (!socket || socket != OwnSocket()) return;
            try {
                socket->SendPacket(packet.get());
            } catch (const std::exception& e) {
                DebugPrint("EXCEPTION", "Exp in CSockThread::OnSockSend : %s", e.what());
            } catch (...) {
                DebugPrint("EXCEPTION", "Ellipsis Exception Statement(OnSockSend)");
            }
            return;  // the packet is deleted here, sent or not
        }
        case WM_SOCK_RECEIVE: {
            std::unique_ptr<CNvPacket> packet = message.Take<CNvPacket>();
            if (!packet || message.lParam == 0) return;
            // Exceptions stop here, so a failing handler ends the handling of its packet and not
            // the thread's loop.
            try {
                DispatchPacket(*packet);
            } catch (const std::exception& e) {
                DebugPrint("EXCEPTION", "Exp in CSockThread::OnSockReceive : %s", e.what());
            } catch (...) {
                DebugPrint("EXCEPTION", "Ellipsis Exception Statement(OnSockReceive)");
            }
            return;
        }
        default: OnThreadMessage(message);
    }
}

CSendThread::CSendThread(ISockThreadEvents* events) : events_(events) {}

// Stop() is left out on the thread itself, which cannot wait for its own end.
CSendThread::~CSendThread() {
    // The loop must end while this object's overrides still exist.
    if (!IsCurrentThread()) Stop();
}

// Address and port change under one lock, so Connect never pairs a new address with an old port. A
// connection already open is not affected; the values count from the next Connect.
void CSendThread::SetServer(const std::string& address, int port) {
    std::lock_guard<std::mutex> lock(serverMutex_);
    address_ = address;
    port_ = port;
}

std::string CSendThread::Address() const {
    std::lock_guard<std::mutex> lock(serverMutex_);
    return address_;
}

int CSendThread::Port() const {
    std::lock_guard<std::mutex> lock(serverMutex_);
    return port_;
}

bool CSendThread::PostSend(std::unique_ptr<CNvPacket> packet) {
    // The socket's address travels along as a mere identity, which OnMessage compares with
    // OwnSocket() before writing.
    return PostObject(WM_SOCK_SEND, std::move(packet), 0, reinterpret_cast<LPARAM>(&socket_));
}

namespace {

// The steady clock does not jump when the system time is set, so a deadline can be neither missed
// nor hit early that way.
std::int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void CSendThread::ExpectReply(int ms) {
    // Stored before the message is posted, so the woken loop already sees it. Zero or a negative
    // ms counts as 1, making the wait end almost at once. A second call replaces the earlier
    // deadline.
    replyDeadlineMs_ = SteadyNowMs() + (ms > 0 ? ms : 1);
    // The loop's wait is recomputed with the deadline (a no-op on the thread itself).
    Post(WM_SOCK_NOP);
}

void CSendThread::CheckReplyDeadline() {
    const std::int64_t deadline = replyDeadlineMs_.load();
    if (deadline == 0 || SteadyNowMs() < deadline) return;
    // Cleared before the abort, so one missed reply ends the connection once. Without a connection
    // the overdue wait is simply dropped.
    replyDeadlineMs_ = 0;
    if (!socket_.IsConnected()) return;
    DebugPrint("SOCK_", "no reply from the server: the connection is closed");
    socket_.Abort();
}

// The callbacks are installed before Connect, so they are in place when the first packet arrives.
// A failed or skipped connect still returns true: the thread stays up and can serve a later
// WM_SOCK_RECONNECT.
bool CSendThread::OnStart() {
    socket_.SetStopCheck([this] { return StopRequested(); });
    socket_.SetDispatcher([this](CNvPacket& packet) { DispatchPacket(packet); });
    socket_.SetBatchDispatcher([this](std::vector<std::unique_ptr<CNvPacket>>& packets) {
        if (events_) events_->DispatchPackets(packets);
    });
    Connect();
    return true;
}

void CSendThread::OnStop() {
    connected_ = false;
    socket_.Close();
}

void CSendThread::Connect() {
    try {
        // An open handle means a connection or an attempt is already there. A caller that wants a
        // new one must close the socket first, as WM_SOCK_RECONNECT does.
        if (socket_.HasHandle()) return;
        std::string address;
        int port;
        {
            // Copied out so that the lock is not held while connecting, and SetServer, Address and
            // Port on other threads need not wait for it.
            std::lock_guard<std::mutex> lock(serverMutex_);
            address = address_;
            port = port_;
        }
        if (port <= 0 || address.empty()) return;
        socket_.SetOwnerThread(this);
        if (socket_.Create()) {
            socket_.SetTraceLetter(traceLetter_);
            socket_.Connect(address, port);
        }
    } catch (const std::exception& e) {
        DebugPrint("EXCEPTION", "Exp in CSendThread::Connect : %s", e.what());
    } catch (...) {
        DebugPrint("EXCEPTION", "Ellipsis Exception Statement(CSendThread::Connect)");
    }
}

void CSendThread::OnThreadMessage(ThreadMessage& message) {
    switch (message.message) {
        case WM_SOCK_CONNECT: {
            auto* socket = reinterpret_cast<CAsyncSockEx*>(message.lParam);
            if (!socket || socket != &socket_) return;
            int error = static_cast<int>(message.wParam);
            // The outcome of an earlier attempt, queued before a reconnect replaced it,
            // must not be taken for the current one: a stale success would leave the
            // thread "connected" to nothing (and every later reconnect ignored), a stale
            // failure would reset a live session.
            if (error == 0 ? !socket_.IsConnected() : (socket_.IsConnected() || socket_.IsConnecting())) return;
            // Set before the event, so a handler that asks IsConnected() gets true.
            if (error == 0) connected_ = true;
            // Cleared before the event as well: a wait left from before must not end the new
            // connection, while one started by the handler through ExpectReply survives.
            replyDeadlineMs_ = 0;
            try {
                if (events_) events_->OnSocketConnected(socket, error);
            } catch (const std::exception& e) {
                DebugPrint("EXCEPTION", "Exp in CSendThread::OnSockConnect : %s", e.what());
            } catch (...) {
                DebugPrint("EXCEPTION", "Ellipsis Exception Statement(CSendThread::OnSockConnect)");
            }
            return;
        }
        // The flag falls before the handler runs, and the socket is closed after it. A reconnect
        // posted from the handler is queued, so it is taken up after this close and is not ignored
        // as "connected".
        case WM_SOCK_CLOSE: {
            if (reinterpret_cast<CAsyncSockEx*>(message.lParam) != &socket_) return;
            connected_ = false;
            replyDeadlineMs_ = 0;
            try {
                if (events_) events_->OnSocketClosed();
                socket_.Close();
            } catch (const std::exception& e) {
                DebugPrint("EXCEPTION", "Exp in CSendThread::OnSockClose : %s", e.what());
            } catch (...) {
                DebugPrint("EXCEPTION", "Ellipsis Exception Statement(CSendThread::OnSockClose)");
            }
            return;
        }
        case WM_SOCK_RECONNECT:
            if (connected_) return;
            // Drops a leftover handle or an attempt still under way; otherwise Connect would
            // return at its handle check. Repeated reconnects while unconnected therefore restart
            // the attempt each time.
            socket_.Close();
            Connect();
            return;
        case WM_SOCK_NOP:
        default: return;
    }
}

void CSendThread::DispatchPacket(CNvPacket& packet) {
    if (events_) events_->DispatchPacket(packet);
}

void CSendThread::AddPollFds(std::vector<pollfd>& fds) {
    short events = socket_.PollEvents();
    // No wanted events means no entry, so OnPollFds cannot count on finding the socket.
    if (events) fds.push_back(pollfd{socket_.Fd(), events, 0});
}

void CSendThread::OnPollFds(const std::vector<pollfd>& fds) {
    // Entry 0 is passed over and the socket is found by its descriptor, not by a fixed position.
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].fd == socket_.Fd() && fds[i].revents) {
            socket_.OnPollEvents(fds[i].revents);
            break;
        }
    }
    // Other traffic must not keep an overdue reply waiting.
    CheckReplyDeadline();
}

// The earlier of the socket's own timeout and the reply deadline. A negative value from the socket
// means no limit: -1 with 200 ms left gives 200, 500 gives 200, and 100 stays 100. An overdue
// reply gives 0, so the loop comes straight back to check it.
int CSendThread::PollTimeoutMs() {
    int ms = socket_.PollTimeoutMs();
    const std::int64_t deadline = replyDeadlineMs_.load();
    if (deadline != 0) {
        const std::int64_t left = deadline - SteadyNowMs();
        const int replyMs = left < 0 ? 0 : static_cast<int>(left);
        if (ms < 0 || replyMs < ms) ms = replyMs;
    }
    return ms;
}

// With no traffic at all, this is where an overdue reply gets noticed.
void CSendThread::OnPollTimeout() {
    socket_.OnPollTimeout();
    CheckReplyDeadline();
}

namespace {

// Threads that ended on a process that no longer runs workers: kept, never destroyed
// on themselves.
std::mutex g_lostMutex;
std::list<std::shared_ptr<CSendThread>> g_lost;

}  // namespace

void RetireSocketThread(std::shared_ptr<CSendThread> thread, bool afterQueued) {
    if (!thread) return;
    if (afterQueued)
        thread->PostQuit();
    else
        thread->RequestStop();
    // Keeps the object alive in this call for the fallback below, when no worker takes over.
    std::shared_ptr<CSendThread> keep = thread;
    // The worker drops its reference after the join, so if it is the last one, the object is
    // destroyed once its loop has ended. When called on the socket thread, that join cannot finish
    // before this function has returned.
    std::uint64_t id = Workers().Launch([thread]() mutable {
        thread->Join();
        thread.reset();
    });
    if (id != 0) return;  // the worker joins and releases it
    // No worker was launched, so another thread may join right here, blocking until the loop ends.
    if (!keep->IsCurrentThread()) {
        keep->Join();
        return;
    }
    std::lock_guard<std::mutex> lock(g_lostMutex);
    // On the socket thread itself neither a join nor the release of a last reference is possible,
    // so the reference is parked here.
    g_lost.push_back(std::move(keep));
}

}  // namespace orvi

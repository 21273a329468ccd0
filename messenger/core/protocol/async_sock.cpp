/*
 * Runs one non-blocking TCP connection for a poll loop, which asks PollEvents and PollTimeoutMs
 * what to wait for and passes the outcome to OnPollEvents or OnPollTimeout. Connect turns a name
 * into candidate addresses that ConnectNext tries in turn, after Create has made a socket. Once
 * connected, ReceiveFrame fills a read buffer, cuts frames from it and hands the packets to the
 * dispatchers, while WriteFrame sends one frame at a time under a lock. Connect results and the
 * close are posted to the owner thread; state_ selects the path and keeps a close from being
 * reported twice.
 */
#include "messenger/core/protocol/async_sock.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <vector>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/sock_thread.h"
#include "platform/message_thread.h"
#include "shared/text_util.h"

namespace orvi {

namespace {

// Steady clock, so a change of the system time neither shortens nor stretches a deadline.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Built byte by byte, so it works for any alignment and host byte order: the bytes 10 02 00 00
// (hex) give 0x210, which is 528.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// The reader's bytes: first what the read buffer holds, then the socket, read in large
// pieces into the buffer; waits are polls on the socket.
class CAsyncSockEx::SocketSource : public FrameSource {
public:
    SocketSource(int fd, const std::function<bool()>& stop, ReadBuffer& buffer)
        : fd_(fd), stop_(stop), buf_(buffer) {}
    // May return fewer bytes than asked for, as it never joins buffered bytes with a new read. A
    // result of 0 or less from Fill is passed on unchanged.
    long Receive(void* out, std::size_t n) override {
        if (buf_.Buffered() == 0) {
            const long r = Fill();
            if (r <= 0) return r;
        }
        const std::size_t k = std::min(n, buf_.Buffered());
        std::memcpy(out, buf_.data.get() + buf_.begin, k);
        buf_.begin += k;
        if (buf_.begin == buf_.end) buf_.Clear();
        return static_cast<long>(k);
    }
    // True means only that no stop was asked for, not that data is there: a timeout returns true
    // as well, and the caller has to try the read again. The second check catches a stop that came
    // during the poll.
    bool Wait(int ms) override {
        if (stop_ && stop_()) return false;
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, ms);
        return !(stop_ && stop_());
    }
    // One read into the free part of the buffer: the count, or kClosed / kWouldBlock /
    // kError.
    long Fill() {
        // Unread bytes move to the front only when the buffer's end is reached. With begin at 100
        // and end at kSize, the move frees 100 bytes at the back. The two ranges can overlap,
        // hence memmove.
        if (buf_.begin > 0 && buf_.end == ReadBuffer::kSize) {
            std::memmove(buf_.data.get(), buf_.data.get() + buf_.begin, buf_.Buffered());
            buf_.end -= buf_.begin;
            buf_.begin = 0;
        }
        // Needed before recv: a read of length 0 would return 0, which below means that the peer
        // closed.
        if (buf_.end == ReadBuffer::kSize) return kWouldBlock;  // full of one frame's start
        for (;;) {
            ssize_t r = recv(fd_, buf_.data.get() + buf_.end, ReadBuffer::kSize - buf_.end, 0);
            if (r > 0) {
                buf_.end += static_cast<std::size_t>(r);
                return static_cast<long>(r);
            }
            if (r == 0) return kClosed;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return kWouldBlock;
            const int code = SocketErrorFromErrno(errno);
            const std::string text = GetSocketErrorText(code);
            if (text.empty())
                DebugPrint("SOCK_", "Recv :%d", code);
            else
                DebugPrint("SOCK_", "Recv :%s", text.c_str());
            return kError;
        }
    }

private:
    int fd_;
    // Held by reference, like the buffer: both must outlive the source. ReceiveFrame passes
    // members and keeps the source on its stack.
    const std::function<bool()>& stop_;
    ReadBuffer& buf_;
};

// True means that ReadFrame can decide without waiting, not that the frame is good. A wrong magic
// or an impossible length counts as ready, so it is dealt with at once rather than after bytes
// that may never come. The length includes the header: for a valid length of 500, 499 buffered
// bytes give false and 500 give true.
bool CAsyncSockEx::ReadBuffer::FrameReady() const {
    if (Buffered() < static_cast<std::size_t>(kFrameHeaderSize)) return false;
    const std::uint8_t* h = data.get() + begin;
    if (ReadLe32(h) != kFrameMagic) return true;
    const std::uint32_t length = ReadLe32(h + 4);
    if (length < static_cast<std::uint32_t>(kMinFrameLength) || length > kMaxFrameLength) return true;
    return Buffered() >= length;
}

// Takes Winsock numbers, not errno values. A code outside the list gives an empty text, and the
// callers here then print the number.
std::string GetSocketErrorText(int code) {
    switch (code) {
        case 10014: return "The nSockAddrLen argument is incorrect";
        case 10022: return "Invalid host address";
        case 10024: return "No more file descriptors are available";
        case 10035: return "The socket is marked as nonblocking and the connection cannot be completed immediately";
        case 10036: return "A blocking Windows Sockets call is in progress";
        case 10038: return "The descriptor is not a socket";
        case 10039: return "A destination address is required";
        case 10047: return "Addresses in the specified family cannot be used with this socket";
        case 10048: return "The specified address is already in use";
        case 10049: return "The specified address is not available from the local machine";
        case 10050: return "The Windows Sockets implementation detected that the network subsystem failed";
        case 10051: return "The network cannot be reached from this host at this time";
        case 10054: return "A existing connection was forcibly closed by the remote host(10054)";
        case 10055: return "No buffer space is available. The socket cannot be connected)";
        case 10056: return "The socket is already connected";
        case 10057:
            return "The protocol family has not been configured into the system or no implementation for it "
                   "exists(10057)";
        case 10060: return u8"서버에 연결할 수 없습니다. (연결시간초과)";
        case 10061: return u8"서버에 연결할 수 없습니다.";
        case 10093: return "A successful AfxSocketInit must occur before using this API";
        default: return std::string();
    }
}

// Several errno values share one code, so the way back is not unique. A nonzero value that is not
// listed becomes WSAENETDOWN, so an error never turns into 0, which OnConnect would pass on as
// success.
int SocketErrorFromErrno(int err) {
    switch (err) {
        case 0: return 0;
        case EFAULT: return WSAEFAULT;
        case EINVAL: return WSAEINVAL;
        case EMFILE:
        case ENFILE: return WSAEMFILE;
        case EAGAIN: return WSAEWOULDBLOCK;
        case EINPROGRESS:
        case EALREADY: return WSAEINPROGRESS;
        case ENOTSOCK:
        case EBADF: return WSAENOTSOCK;
        case EDESTADDRREQ: return WSAEDESTADDRREQ;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ENETDOWN: return WSAENETDOWN;
        case ENETUNREACH: return WSAENETUNREACH;
        case ECONNRESET:
        case EPIPE: return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM: return WSAENOBUFS;
        case EISCONN: return WSAEISCONN;
        case ENOTCONN: return WSAENOTCONN;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        default: return WSAENETDOWN;
    }
}

// One zeroed buffer for the object's whole life; WriteFrame builds each outgoing frame in it.
CAsyncSockEx::CAsyncSockEx() : frameBuffer_(new std::uint8_t[kFrameBufferSize]()) {}

CAsyncSockEx::~CAsyncSockEx() = default;

// Refuses while a socket is held, so Close has to come first when the object is used again. The
// IPv4 socket is a first guess: ConnectNext replaces it when an address belongs to another family.
bool CAsyncSockEx::Create() {
    if (fd_.Valid()) return false;
    fd_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    read_.Clear();
    fdFamily_ = AF_INET;
    triedOnFd_ = false;
    state_ = State::kNone;
    return fd_.Valid();
}

namespace {

std::mutex g_lookupMutex;
// Empty means that SystemLookup is used.
AddressLookup g_lookup;

// The system's resolver: every stream address of the name, in its order.
int SystemLookup(const std::string& host, int port, std::vector<SocketAddress>& out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res) {
        if (res) freeaddrinfo(res);
        return WSAHOST_NOT_FOUND;
    }
    for (addrinfo* a = res; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress sa;
        std::memcpy(&sa.addr, a->ai_addr, a->ai_addrlen);
        sa.len = static_cast<socklen_t>(a->ai_addrlen);
        out.push_back(sa);
    }
    freeaddrinfo(res);
    return out.empty() ? WSAHOST_NOT_FOUND : 0;
}

}  // namespace

void SetAddressLookup(AddressLookup lookup) {
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

// Every failure here is reported through OnConnect, not by a return value. The system lookup
// blocks the calling thread until it is done.
void CAsyncSockEx::Connect(const std::string& address, int port) {
    if (!fd_.Valid()) {
        OnConnect(WSAENOTSOCK);
        return;
    }
    if (port <= 0 || port > 65535) {
        OnConnect(WSAEINVAL);
        return;
    }
    AddressLookup lookup;
    {
        // Copied under the lock and called outside it, so a slow lookup does not hold up
        // SetAddressLookup or another socket's Connect.
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        lookup = g_lookup;
    }
    candidates_.clear();
    nextCandidate_ = 0;
    const int found = lookup ? lookup(address, port, candidates_) : SystemLookup(address, port, candidates_);
    if (found != 0 || candidates_.empty()) {
        candidates_.clear();
        OnConnect(found != 0 ? found : WSAHOST_NOT_FOUND);
        return;
    }
    // Set after the lookup, so the time spent on resolving does not count against the limit.
    attemptDeadlineMs_ = NowMs() + kConnectTimeoutMs;
    ConnectNext(0);
}

// lastError is an errno value, turned into a Winsock code only at the end. The call either
// connects, leaves one attempt pending, or reports failure; OnPollEvents and OnPollTimeout call it
// again when a pending attempt fails.
void CAsyncSockEx::ConnectNext(int lastError) {
    // Every address of the name in turn, until one connects, within the one time limit
    // of the attempt: each address gets its share of what is left, so an address that
    // never answers leaves time for the others.
    while (nextCandidate_ < candidates_.size()) {
        const std::int64_t left = attemptDeadlineMs_ - NowMs();
        if (left <= 0) {
            lastError = ETIMEDOUT;
            break;
        }
        // A reference into candidates_: the list must not be cleared before the last use of sa.
        const SocketAddress& sa = candidates_[nextCandidate_];
        // Counts this address too, so the division below never has a zero divisor.
        const std::size_t remaining = candidates_.size() - nextCandidate_;
        ++nextCandidate_;
        // A fresh socket of the address's family for every address after the first try
        // (a socket whose connect failed cannot be used again).
        const int family = sa.addr.ss_family;
        if (!fd_.Valid() || family != fdFamily_ || triedOnFd_) {
            UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            if (!fd) {
                lastError = errno;
                continue;
            }
            fd_ = std::move(fd);
            fdFamily_ = family;
        }
        triedOnFd_ = true;
        int one = 1;
        // Small frames go out at once instead of being held back to be joined with later ones.
        setsockopt(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int r;
        do {
            r = ::connect(fd_.Get(), reinterpret_cast<const sockaddr*>(&sa.addr), sa.len);
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            candidates_.clear();
            state_ = State::kConnected;
            OnConnect(0);
            return;
        }
        if (errno == EINPROGRESS) {
            state_ = State::kConnecting;
            // With 15000 ms left and 3 addresses remaining, this one gets 5000. If it is refused
            // after 1000 ms, the next gets 14000 / 2 = 7000, so unused time passes on.
            connectDeadlineMs_ = NowMs() + left / static_cast<std::int64_t>(remaining);
            return;
        }
        lastError = errno;
    }
    candidates_.clear();
    state_ = State::kNone;
    OnConnect(lastError == ETIMEDOUT ? WSAETIMEDOUT : SocketErrorFromErrno(lastError ? lastError : ECONNREFUSED));
}

// A silent end: the owner is cleared first and ReportClose is not called, so this posts no
// WM_SOCK_CLOSE.
void CAsyncSockEx::Close() {
    traceLetter_ = 'N';
    owner_.store(nullptr);
    fd_.Reset();
    candidates_.clear();
    read_.Clear();
    state_ = State::kNone;
}

// Unlike Close, this tells the owner. The descriptor is only shut down and stays held until Close.
void CAsyncSockEx::Abort() {
    if (!fd_.Valid() || state_ != State::kConnected) return;
    ::shutdown(fd_.Get(), SHUT_RDWR);
    ReportClose();
}

// -1 without a socket or on a failed send, 0 for a null packet, otherwise the bytes of the whole
// frame.
int CAsyncSockEx::SendPacket(const CNvPacket* packet) {
    if (!fd_.Valid()) return -1;
    if (!packet) return 0;
    return WriteFrame(*packet);
}

int CAsyncSockEx::WriteFrame(const CNvPacket& packet) {
    bool failed = false;
    int result;
    {
        // Guards the shared frame buffer and the order on the stream: two senders must not
        // overwrite each other's frame or mix their bytes.
        std::lock_guard<std::mutex> lock(frameLock_);
        if (!fd_.Valid() || state_ != State::kConnected) return -1;
        int total = BuildFrame(packet, frameBuffer_.get(), kFrameBufferSize);
        // Nothing has been sent yet, so a packet that cannot be built fails alone and the
        // connection stays up.
        if (total < 0) return -1;
        int sent = 0;
        // One limit for the whole frame; partial progress does not extend it. It is checked only
        // when the socket takes no more bytes.
        std::int64_t deadline = NowMs() + kSendWaitMs;
        while (sent < total) {
            // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
            // SIGPIPE, which by default ends the process.
            ssize_t r =
                ::send(fd_.Get(), frameBuffer_.get() + sent, static_cast<std::size_t>(total - sent), MSG_NOSIGNAL);
            if (r > 0) {
                sent += static_cast<int>(r);
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                std::int64_t left = deadline - NowMs();
                if (left <= 0) break;
                pollfd p{fd_.Get(), POLLOUT, 0};
                poll(&p, 1, static_cast<int>(left < 100 ? left : 100));
                continue;
            }
            break;  // a hard error: the connection is gone
        }
        result = sent;
        if (sent < total) {
            // Half a frame is on the stream: nothing after it could be read. The
            // connection ends, and its close notification starts the reconnect.
            ::shutdown(fd_.Get(), SHUT_RDWR);
            failed = true;
            result = -1;
        }
    }
    // Done after the lock is released, so the close notification does not run with frameLock_
    // held.
    if (failed) ReportClose();
    OnSend(failed ? WSAECONNRESET : 0);
    return result;
}

// Drops what is buffered and shuts the stream down, but keeps the descriptor. After ReportClose
// the state makes PollEvents ask for nothing.
void CAsyncSockEx::EndConnection() {
    read_.Clear();
    if (fd_.Valid()) ::shutdown(fd_.Get(), SHUT_RDWR);
    ReportClose();
}

// Returns 0 while the connection goes on and -1 when this call ended it. First it takes complete
// frames without waiting, up to kMaxFramesPerWake, and dispatches them; only then may it wait for
// the rest of a partial one.
int CAsyncSockEx::ReceiveFrame() {
    if (!fd_.Valid()) return 0;
    if (!read_.data) read_.data.reset(new std::uint8_t[ReadBuffer::kSize]);
    SocketSource source(fd_.Get(), stopCheck_, read_);
    std::vector<std::unique_ptr<CNvPacket>> batch;
    bool ended = false;  // the peer closed the stream (or it failed) after what is buffered
    int frames = 0;
    // Every whole frame that is there now, without waiting.
    while (frames < kMaxFramesPerWake) {
        // The socket is read only when no buffered frame is ready. After ended is set, reading
        // stops but the loop goes on, so frames that arrived before the peer closed are still
        // delivered.
        if (!read_.FrameReady() && !ended) {
            const long r = source.Fill();
            if (r == FrameSource::kClosed || r == FrameSource::kError) ended = true;
        }
        if (!read_.FrameReady()) break;
        std::unique_ptr<CNvPacket> packet;
        const FrameResult result = ReadFrame(source, packet);
        // Ignored frames count too, so a run of them cannot keep the loop going past the limit.
        ++frames;
        if (result == FrameResult::kPacket) {
            batch.push_back(std::move(packet));
        } else if (result != FrameResult::kIgnored) {
            // A frame too short or too long: what follows would be read out of step.
            DispatchReceivedPackets(batch);
            EndConnection();
            return -1;
        }
    }
    DispatchReceivedPackets(batch);
    // A handler may have called Close during the dispatch, and the source still holds the old
    // descriptor number. At the frame limit the rest stays buffered, and PollTimeoutMs brings the
    // loop back at once if a frame is ready.
    if (!fd_.Valid() || frames >= kMaxFramesPerWake) return 0;
    if (ended) {
        // Whatever part of a frame is left never completes.
        EndConnection();
        return -1;
    }
    if (read_.Buffered() == 0) return 0;
    // Part of a frame: its rest is read with the wait rule.
    std::unique_ptr<CNvPacket> packet;
    // This read may wait in SocketSource::Wait, which is why the complete packets were dispatched
    // before it.
    switch (ReadFrame(source, packet)) {
        case FrameResult::kPacket: DispatchReceivedPacket(std::move(packet)); return 0;
        case FrameResult::kNoData:
        case FrameResult::kIgnored: return 0;
        case FrameResult::kDropped:
            // The rest of the dropped frame may still come: whatever follows would be read
            // out of step. The connection ends, and the reconnect signs in afresh.
        case FrameResult::kOversized:
        case FrameResult::kClosed:
            EndConnection();
            return -1;
    }
    return 0;
}

// Leaves the batch empty. With a batch dispatcher, one guard covers the whole call, so an
// exception that escapes it ends the handling of the remaining packets; without one, each packet
// is guarded on its own.
void CAsyncSockEx::DispatchReceivedPackets(std::vector<std::unique_ptr<CNvPacket>>& batch) {
    if (batch.empty()) return;
    if (!batchDispatcher_) {
        for (auto& p : batch) DispatchReceivedPacket(std::move(p));
        batch.clear();
        return;
    }
    // Keep-alive packets are deleted unseen.
    batch.erase(std::remove_if(batch.begin(), batch.end(),
                               [](const std::unique_ptr<CNvPacket>& p) { return !p || p->Command() == CMD_KEEPALIVE; }),
                batch.end());
    // The handlers' failure ends with them; the packets are deleted all the same.
    if (!batch.empty()) RunReceiveGuarded([&] { batchDispatcher_(batch); });
    batch.clear();
}

// An exception goes no further than the debug output; false tells the caller that fn did not
// finish.
bool RunReceiveGuarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        DebugPrint("SOCK_", "RECEIVE_PACKET_() Exception : %s", e.what());
    } catch (...) {
        DebugPrint("EXCEPTION", "Ellipsis Exception Statement(OnReceive)");
    }
    return false;
}

void CAsyncSockEx::DispatchReceivedPacket(std::unique_ptr<CNvPacket> packet) {
    if (!packet) return;
    if (packet->Command() == CMD_KEEPALIVE) return;  // deleted unseen
    // The handler's failure ends with it; the packet is deleted all the same.
    if (dispatcher_) RunReceiveGuarded([&] { dispatcher_(*packet); });
}

// After a reported close nothing is polled for: a stream that was shut down stays readable and
// would wake the loop again and again.
short CAsyncSockEx::PollEvents() const {
    if (!fd_.Valid()) return 0;
    switch (state_) {
        case State::kConnecting: return POLLOUT;
        case State::kConnected: return POLLIN;
        default: return 0;
    }
}

void CAsyncSockEx::OnPollEvents(short revents) {
    if (!fd_.Valid() || revents == 0) return;
    if (state_ == State::kConnecting) {
        int err = 0;
        socklen_t len = sizeof err;
        // The outcome of a non-blocking connect is read from SO_ERROR; a writable socket alone
        // does not prove success.
        if (getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
        // The poll flagged an error but SO_ERROR holds none: counted as refused, so it is not
        // taken for a connection.
        if (err == 0 && (revents & (POLLERR | POLLHUP))) err = ECONNREFUSED;
        if (err == 0) {
            candidates_.clear();
            state_ = State::kConnected;
            OnConnect(0);
        } else {
            ConnectNext(err);  // the next address of the name, if any
        }
        return;
    }
    // Hang-ups and errors also go through the receive path, where frames still buffered are
    // delivered before the end is noticed.
    if (state_ == State::kConnected && (revents & (POLLIN | POLLHUP | POLLERR))) OnReceive(0);
}

// 0 means do not wait, -1 wait without limit. The first case is needed because poll sees only the
// socket: if frames are left in read_ and the socket is empty, they would otherwise lie there
// until more data came.
int CAsyncSockEx::PollTimeoutMs() const {
    if (state_ == State::kConnected && fd_.Valid() && read_.data && read_.FrameReady()) return 0;
    if (state_ != State::kConnecting) return -1;
    std::int64_t left = connectDeadlineMs_ - NowMs();
    return left < 0 ? 0 : static_cast<int>(left);
}

void CAsyncSockEx::OnPollTimeout() {
    if (state_ == State::kConnected && fd_.Valid() && read_.data && read_.FrameReady()) {
        OnReceive(0);
        return;
    }
    // The time is checked again, so a wake-up before the deadline does not give up the address.
    if (state_ == State::kConnecting && NowMs() >= connectDeadlineMs_) ConnectNext(ETIMEDOUT);
}

void CAsyncSockEx::ReportClose() {
    if (state_ == State::kClosedReported) return;
    // Set before OnClose, so a second call does nothing: a failed write followed by a failed read
    // posts one close.
    state_ = State::kClosedReported;
    OnClose(0);
}

void CAsyncSockEx::OnReceive(int error) {
    if (error != 0 && error != WSAEWOULDBLOCK) return;
    // Guarded: the notification ends normally.
    try {
        ReceiveFrame();
    } catch (const std::exception& e) {
        DebugPrint("SOCK_", "OnReceive : %s", e.what());
    } catch (...) {
        DebugPrint("EXCEPTION", "Ellipsis Exception Statement(OnReceive)");
    }
}

// Without an owner the result is dropped. The message carries this object's address, which
// identifies the socket but does not keep it alive until the message is handled.
void CAsyncSockEx::OnConnect(int error) {
    if (MessageThread* owner = owner_.load())
        owner->Post(WM_SOCK_CONNECT, static_cast<WPARAM>(error), reinterpret_cast<LPARAM>(this));
}

void CAsyncSockEx::OnClose(int /*error*/) {
    if (MessageThread* owner = owner_.load()) owner->Post(WM_SOCK_CLOSE, 0, reinterpret_cast<LPARAM>(this));
}

// Only logs; a failed send reaches the owner through ReportClose.
void CAsyncSockEx::OnSend(int error) {
    if (error == 0) return;
    const std::string text = GetSocketErrorText(error);
    if (text.empty())
        DebugPrint("SOCK_", "OnSend : %d", error);
    else
        DebugPrint("SOCK_", "OnSend : %s", text.c_str());
}

}  // namespace orvi

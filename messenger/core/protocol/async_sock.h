#pragma once
// CAsyncSockEx: the messenger's TCP connection to the messaging server, over a
// non-blocking POSIX socket. It writes each packet inside a frame, reads frames back
// into read-only packets and reports connect and close events to its owner thread as
// thread messages (WM_SOCK_CONNECT, WM_SOCK_CLOSE; sock_thread.h).
//
// The socket lives on the socket thread (CSendThread), which waits on its descriptor
// beside the thread's queue (PollFd / OnPollEvents) and calls every operation here.
//
// Error codes are the other platform's socket error numbers (10061 refused, 10060 timed
// out, ...), so that the texts of GetSocketErrorText and the callers' tables hold.

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/packet.h"
#include "platform/unique_fd.h"

namespace orvi {

class MessageThread;

// Socket error numbers.
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;

// The text of a socket error number (UTF-8); "" for numbers without one.
std::string GetSocketErrorText(int code);
// errno to the socket error number (unknown values map to WSAENETDOWN).
int SocketErrorFromErrno(int err);

// One address of a host name.
struct SocketAddress {
    sockaddr_storage addr{};
    socklen_t len = 0;
};
// Resolves a host name into its stream addresses, in the order they are to be tried:
// 0, or the socket error number (WSAHOST_NOT_FOUND). By default the system's resolver.
using AddressLookup = std::function<int(const std::string& host, int port, std::vector<SocketAddress>& out)>;
// Replaces the resolver (tests: a name of several addresses); null: the system's again.
void SetAddressLookup(AddressLookup lookup);

// Runs fn as the receive guard does: what it throws is caught and written to the debug
// trace ("RECEIVE_PACKET_() Exception : ..." / "Ellipsis Exception Statement(OnReceive)").
// False when fn threw.
bool RunReceiveGuarded(const std::function<void()>& fn);

class CAsyncSockEx {
public:
    CAsyncSockEx();
    virtual ~CAsyncSockEx();
    CAsyncSockEx(const CAsyncSockEx&) = delete;
    CAsyncSockEx& operator=(const CAsyncSockEx&) = delete;

    // Creates the non-blocking stream socket. False when it already has one or creation failed.
    bool Create();
    bool HasHandle() const { return fd_.Valid(); }
    // Starts a non-blocking connect to (address, port); the outcome arrives as OnConnect
    // (an immediate failure, such as an unknown host, is reported the same way). Every
    // address the name resolves to is tried in turn until one connects, all within
    // kConnectTimeoutMs; a failure reports the last address's error.
    void Connect(const std::string& address, int port);
    // Trace letter 'N', owner cleared, descriptor closed.
    virtual void Close();
    // Ends a connection that cannot go on (the peer does not answer): the socket is shut
    // down and OnClose reported, as when the peer closes it. Nothing when not connected.
    void Abort();

    // -1 without a handle; 0 for a null packet; otherwise WriteFrame under the frame lock.
    int SendPacket(const CNvPacket* packet);
    // Assembles the frame in the frame buffer and writes it whole: the frame size on
    // success; a partial write is completed with a bounded wait (kSendWaitMs), after
    // which the socket is closed and OnClose reported; -1 on failure.
    int WriteFrame(const CNvPacket& packet);
    // Reads every frame (frame.h) that is there now: the socket is read in large pieces
    // into a buffer of its own, and each whole frame in it is taken without waiting (at
    // most kMaxFramesPerWake, the rest on the next turn of the thread's loop); their
    // packets go to DispatchReceivedPackets together, in order. When part of a frame is
    // left, the rest is read with the wait rule and dispatched after them. 0 when frames
    // were handled or ignored (or nothing was there), -1 when one was dropped. A dropped
    // frame, a closed stream or an oversized frame length reports OnClose (after the
    // packets read before it were dispatched).
    int ReceiveFrame();
    // Keep-alive packets are deleted unseen; every other packet goes to the dispatcher
    // (exceptions caught) and is deleted afterwards.
    void DispatchReceivedPacket(std::unique_ptr<CNvPacket> packet);
    // The same for the packets of one read, in order: to the batch dispatcher when one is
    // set (it owns them for the call), else one by one. The batch is empty afterwards.
    void DispatchReceivedPackets(std::vector<std::unique_ptr<CNvPacket>>& batch);
    static constexpr int kMaxFramesPerWake = 256;

    // The thread that receives WM_SOCK_CONNECT / WM_SOCK_CLOSE; null = nobody.
    void SetOwnerThread(MessageThread* owner) { owner_.store(owner); }
    MessageThread* OwnerThread() const { return owner_.load(); }
    // Where received packets go (runs on the socket thread; the packet is lent).
    void SetDispatcher(std::function<void(CNvPacket&)> dispatcher) { dispatcher_ = std::move(dispatcher); }
    using BatchDispatcher = std::function<void(std::vector<std::unique_ptr<CNvPacket>>&)>;
    // Where the packets of one read go together, when set (instead of the dispatcher).
    void SetBatchDispatcher(BatchDispatcher dispatcher) { batchDispatcher_ = std::move(dispatcher); }
    // Asked during the reader's waits: true ends them (the thread is stopping).
    void SetStopCheck(std::function<bool()> stopCheck) { stopCheck_ = std::move(stopCheck); }

    char TraceLetter() const { return traceLetter_; }
    void SetTraceLetter(char letter) { traceLetter_ = letter; }

    // Poll integration for the owning thread's loop.
    int Fd() const { return fd_.Get(); }
    // The events to wait for (0: do not wait on this socket now).
    short PollEvents() const;
    void OnPollEvents(short revents);
    // ms until the connect attempt times out, -1 when none is pending; 0 while a whole
    // frame waits in the read buffer.
    int PollTimeoutMs() const;
    void OnPollTimeout();

    // Bounds: a connect that has not completed after this long fails with WSAETIMEDOUT;
    // a partial send is given this long to complete.
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kSendWaitMs = 3000;

    bool IsConnected() const { return state_ == State::kConnected; }
    // A connect attempt has started and its outcome is not known yet.
    bool IsConnecting() const { return state_ == State::kConnecting; }

protected:
    // Notifications (socket thread).
    virtual void OnReceive(int error);
    virtual void OnConnect(int error);  // posts WM_SOCK_CONNECT(error, this) to the owner
    virtual void OnClose(int error);    // posts WM_SOCK_CLOSE(0, this) to the owner
    virtual void OnSend(int error);

private:
    enum class State { kNone, kConnecting, kConnected, kClosedReported };
    void ReportClose();
    // Tries the next address of the connect attempt; lastError (errno) is reported when
    // none is left.
    void ConnectNext(int lastError);

    UniqueFd fd_;
    int fdFamily_ = 0;
    bool triedOnFd_ = false;  // the descriptor has seen a connect
    std::vector<SocketAddress> candidates_;
    std::size_t nextCandidate_ = 0;
    std::int64_t attemptDeadlineMs_ = 0;
    State state_ = State::kNone;
    std::int64_t connectDeadlineMs_ = 0;
    char traceLetter_ = 'N';
    std::atomic<MessageThread*> owner_{nullptr};
    std::function<void(CNvPacket&)> dispatcher_;
    BatchDispatcher batchDispatcher_;
    std::function<bool()> stopCheck_;
    // Bytes read from the socket that the frame reader has not taken yet.
    struct ReadBuffer {
        static constexpr std::size_t kSize = 64 * 1024;
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t begin = 0, end = 0;
        std::size_t Buffered() const { return end - begin; }
        // A whole frame is buffered, or a header the reader refuses at once.
        bool FrameReady() const;
        void Clear() { begin = end = 0; }
    };
    ReadBuffer read_;
    // Ends the connection after a read that cannot go on.
    void EndConnection();
    class SocketSource;
    std::mutex frameLock_;
    std::unique_ptr<std::uint8_t[]> frameBuffer_;  // kFrameBufferSize bytes
};

}  // namespace orvi

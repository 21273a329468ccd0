#pragma once
// The socket threads: CSockThread (writes posted packets) and CSendThread (owns the
// connection, connects, reconnects, reads and dispatches). A platform MessageThread that
// waits on its socket beside its queue; the UI thread and the reconnect worker talk to
// it only by thread messages.
//
// Ownership: the application keeps the thread in a std::shared_ptr and hands copies to
// whoever posts, so a packet posted while the link goes down never meets a freed object:
// posting to a stopped thread fails and frees the packet. A thread is never destroyed on
// itself: RetireSocketThread ends it and lets it go from another thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messenger/core/protocol/async_sock.h"
#include "messenger/core/protocol/packet.h"
#include "platform/message_thread.h"
#include "platform/winmsg.h"

namespace orvi {

// Thread messages of the socket thread.
inline constexpr unsigned WM_SOCK_CONNECT = WM_USER + 101;    // 1125: wParam error (0 = connected), lParam socket
inline constexpr unsigned WM_SOCK_RECEIVE = WM_USER + 102;    // 1126: object = packet, lParam non-zero
inline constexpr unsigned WM_SOCK_CLOSE = WM_USER + 103;      // 1127: wParam 0, lParam socket
inline constexpr unsigned WM_SOCK_NOP = WM_USER + 105;        // 1129: nothing
inline constexpr unsigned WM_SOCK_SEND = WM_USER + 200;       // 1224: object = packet, lParam socket
inline constexpr unsigned WM_SOCK_RECONNECT = WM_USER + 201;  // 1225

inline constexpr int kDefaultMessagingPort = 5000;

// What the connection reports to the application. Runs on the socket thread.
class ISockThreadEvents {
public:
    virtual ~ISockThreadEvents() = default;
    // WM_SOCK_CONNECT: error 0 = connected (the hello goes out from here), otherwise the
    // socket error number of the failed attempt.
    virtual int OnSocketConnected(CAsyncSockEx* socket, int error) = 0;
    // WM_SOCK_CLOSE for the thread's own socket, before the socket is closed.
    virtual void OnSocketClosed() = 0;
    // Every received packet except keep-alives, lent for the call.
    virtual void DispatchPacket(CNvPacket& packet) = 0;
    // The packets of one read of the socket, in the order received, owned for the call
    // (they are deleted afterwards). By default each goes to DispatchPacket in turn, under
    // the receive guard (an exception ends that packet only).
    virtual void DispatchPackets(std::vector<std::unique_ptr<CNvPacket>>& packets);
};

class CSockThread : public MessageThread {
public:
    CSockThread() = default;
    ~CSockThread() override;

    char TraceLetter() const { return traceLetter_; }

protected:
    // Handles WM_SOCK_RECEIVE and WM_SOCK_SEND; everything else goes to OnThreadMessage.
    void OnMessage(ThreadMessage& message) override;
    virtual void OnThreadMessage(ThreadMessage& /*message*/) {}
    // The socket that WM_SOCK_SEND may write to (lParam must name it).
    virtual CAsyncSockEx* OwnSocket() { return nullptr; }
    // WM_SOCK_RECEIVE's dispatcher.
    virtual void DispatchPacket(CNvPacket& /*packet*/) {}

    char traceLetter_ = 'N';
};

class CSendThread : public CSockThread {
public:
    // events may be null (nothing is reported); it must outlive the thread.
    explicit CSendThread(ISockThreadEvents* events);
    ~CSendThread() override;

    // Before Start(): the server's host name or dotted address and port.
    void SetServer(const std::string& address, int port);
    std::string Address() const;
    int Port() const;

    // 1 from a successful connect notification until the close notification.
    bool IsConnected() const { return connected_.load(); }
    // The embedded socket (its address identifies it in WM_SOCK_SEND / WM_SOCK_CLOSE).
    CAsyncSockEx* Socket() { return &socket_; }

    // WM_SOCK_SEND with the packet and this thread's socket. False when the thread is not
    // running (the packet is freed).
    bool PostSend(std::unique_ptr<CNvPacket> packet);
    // WM_SOCK_RECONNECT: reconnects unless connected.
    bool PostReconnect() { return Post(WM_SOCK_RECONNECT); }

    // A request that the server must answer went out (or is about to): when no
    // ReplyArrived() follows within ms, the connection is ended as broken (its close
    // notification follows, and with it the usual reconnect). Any thread. A new
    // connection or a close forgets the wait.
    void ExpectReply(int ms);
    void ReplyArrived() { replyDeadlineMs_ = 0; }
    bool AwaitingReply() const { return replyDeadlineMs_.load() != 0; }

protected:
    // InitInstance: the first connect.
    bool OnStart() override;
    void OnStop() override;
    void OnThreadMessage(ThreadMessage& message) override;
    CAsyncSockEx* OwnSocket() override { return &socket_; }
    void DispatchPacket(CNvPacket& packet) override;
    void AddPollFds(std::vector<pollfd>& fds) override;
    void OnPollFds(const std::vector<pollfd>& fds) override;
    int PollTimeoutMs() override;
    void OnPollTimeout() override;

    // Does nothing with a socket handle already open, port <= 0 or an empty address;
    // otherwise sets the owner, creates the socket and starts the connect.
    void Connect();

private:
    // Ends the connection when the awaited reply is overdue.
    void CheckReplyDeadline();

    ISockThreadEvents* events_;
    std::atomic<std::int64_t> replyDeadlineMs_{0};  // steady ms; 0 = no reply awaited
    std::atomic<bool> connected_{false};
    mutable std::mutex serverMutex_;
    std::string address_;
    int port_ = 0;
    CAsyncSockEx socket_;
};

// Ends the thread (after the messages already queued when afterQueued, else at once)
// and releases it from a worker thread, so it is never joined or destroyed on itself.
// Safe from any thread, the socket thread included.
void RetireSocketThread(std::shared_ptr<CSendThread> thread, bool afterQueued = true);

}  // namespace orvi

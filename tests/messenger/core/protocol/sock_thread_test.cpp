// The socket thread over loopback against the development server: connect, hello,
// login, the cipher both ways, frames in pieces, bad frames and closes; and the thread's
// own message rules.

#include "messenger/core/protocol/sock_thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "shared/text_util.h"
#include "tests/support/test_support.h"
#include "tools/devserver/msg_server.h"

namespace orvi {
namespace {

using namespace std::chrono_literals;
using devserver::CMD_DEV_TEST;

// One dispatched packet as a test sees it. The stamp is read before deciphering, so a test can
// tell what came over the wire from what Decipher made of it.
struct Received {
    std::uint8_t stamp;  // header byte 27 as it arrived
    bool deciphered;
    std::unique_ptr<CNvPacket> packet;
};

// Records what the connection reports; deciphers like the application does.
class Recorder : public ISockThreadEvents {
public:
    // Runs on the socket thread. The cipher is reset before the connect is counted, so a key that
    // a test sets after WaitConnects returns is not wiped by this same connect. A failed connect
    // leaves the cipher as it is. The return value is 1 for error 0, else 0.
    int OnSocketConnected(CAsyncSockEx* socket, int error) override {
        if (error == 0) cipher.Reset();
        std::lock_guard<std::mutex> lock(mutex_);
        connects_.push_back(error);
        lastSocket_ = socket;
        cv_.notify_all();
        return error == 0;
    }
    // The cipher is reset before the close is counted, so a test that has come through WaitCloses
    // can expect cipher id 0.
    void OnSocketClosed() override {
        cipher.Reset();
        std::lock_guard<std::mutex> lock(mutex_);
        ++closes_;
        cv_.notify_all();
        // The callback runs with mutex_ held. It must not call a Recorder method that locks, since
        // std::mutex cannot be taken twice by one thread. In return, WaitCloses cannot come back
        // until the callback is done.
        if (onClosed) onClosed();
    }
    // The order matters: first the stamp, then Decipher, then the copy, so that the copy holds
    // readable fields. The bytes are copied because the packet is only lent for the call, while
    // the test reads it later on its own thread.
    void DispatchPacket(CNvPacket& packet) override {
        Received r;
        r.stamp = packet.CipherId();
        r.deciphered = cipher.Decipher(packet);
        r.packet = CNvPacket::FromBytes(packet.Start(), static_cast<std::size_t>(packet.Capacity()));
        std::lock_guard<std::mutex> lock(mutex_);
        // seen_ keeps the command words for the whole test, while packets_ is emptied by Next. A
        // check that something never arrived must therefore look at seen_.
        seen_.push_back(MakeCommandWord(r.packet->Command(), r.packet->SubCode()));
        packets_.push_back(std::move(r));
        cv_.notify_all();
    }

    // Counts connects since the Recorder was made, not since the call: the first connect needs n =
    // 1, the one after a reconnect n = 2. An event that came before the call counts at once.
    bool WaitConnects(std::size_t n, std::chrono::milliseconds t = 5s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, t, [&] { return connects_.size() >= n; });
    }
    bool WaitCloses(int n, std::chrono::milliseconds t = 5s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, t, [&] { return closes_ >= n; });
    }
    // The next packet of that command (earlier ones of other commands are dropped).
    bool Next(std::uint16_t command, Received* out, std::chrono::milliseconds t = 5s) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The deadline is fixed once, so a stream of packets of other commands cannot stretch the
        // wait.
        auto deadline = std::chrono::steady_clock::now() + t;
        for (;;) {
            while (!packets_.empty()) {
                Received r = std::move(packets_.front());
                packets_.pop_front();
                if (r.packet->Command() == command) {
                    *out = std::move(r);
                    return true;
                }
            }
            // If the time runs out just as a packet comes in, the queue is not empty and the loop
            // looks at it once more before giving up. On false, out is left untouched.
            if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && packets_.empty()) return false;
        }
    }
    // Every packet dispatched so far, as command words.
    std::vector<std::uint32_t> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    bool SawCommand(std::uint16_t command) {
        // A command word has the command in its low 16 bits, so the mask drops the sub code and
        // any sub code of that command matches.
        for (std::uint32_t w : Seen())
            if ((w & 0xffff) == command) return true;
        return false;
    }
    int Connect(std::size_t i) {
        std::lock_guard<std::mutex> lock(mutex_);
        // -999 stands for "no such connect yet", which keeps it apart from 0 for success and from
        // the socket errors the tests compare with.
        return i < connects_.size() ? connects_[i] : -999;
    }
    int Closes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closes_;
    }
    CAsyncSockEx* LastSocket() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastSocket_;
    }

    // One state serves both directions: Send enciphers with it and DispatchPacket deciphers with
    // it. A key or id set after the login reply thus applies to the next packet either way.
    CipherState cipher;
    std::function<void()> onClosed;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> connects_;
    int closes_ = 0;
    // Kept for comparing addresses; it is not dereferenced here, so it does not matter to the
    // Recorder whether the socket still exists.
    CAsyncSockEx* lastSocket_ = nullptr;
    std::deque<Received> packets_;
    std::vector<std::uint32_t> seen_;
};

// Collects what the debug trace is told.
class TraceSink {
public:
    // The sink captures this, so it must be taken out again before the object goes; the destructor
    // does that. Lines come from other threads, hence the lock.
    TraceSink() {
        SetDebugSink([this](const std::string& category, const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(category + "|" + text);
        });
    }
    ~TraceSink() { SetDebugSink(nullptr); }
    // Matches a whole line, written as category, bar, text. A part of a line is not found.
    bool Has(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The tests share one server process, while each gets its own Recorder and thread. Whatever a test
// switches on in the server stays on for the next one unless the test switches it off.
class ProtocolLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new test::DevServerProcess(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server_->Ok());
        ASSERT_GT(server_->MsgPort(), 0);
    }
    void TearDown() override {
        // Tests that run a thread of their own leave thread_ null. Stopping here ends the
        // callbacks into rec_ before the fixture is destroyed.
        if (thread_) thread_->Stop();
    }

    void Connect() {
        thread_ = std::make_unique<CSendThread>(&rec_);
        thread_->SetServer("127.0.0.1", server_->MsgPort());
        ASSERT_TRUE(thread_->Start());
        ASSERT_TRUE(rec_.WaitConnects(1));
        ASSERT_EQ(rec_.Connect(0), 0);
        // The handler reports the connect before the thread has to count itself connected, so the
        // second state is polled. When a test calls Connect again, the Recorder still holds the
        // earlier connect and the checks above pass at once; this poll then does the waiting.
        ASSERT_TRUE(thread_->IsConnected() || WaitFor([&] { return thread_->IsConnected(); }));
    }

    static bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = 5s) {
        auto deadline = std::chrono::steady_clock::now() + t;
        while (std::chrono::steady_clock::now() < deadline) {
            if (pred()) return true;
            std::this_thread::sleep_for(5ms);
        }
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts.
        return pred();
    }

    // Builds, finishes, enciphers by the current cipher and posts a packet.
    bool Send(std::uint16_t command, std::uint16_t sub, const std::function<void(CNvPacket&)>& fill = {}) {
        auto p = std::make_unique<CNvPacket>(command, sub);
        if (fill) fill(*p);
        // Fields first, then Finish, then Encipher: a field added later would be missing from the
        // finished frame, and the cipher has to work on the final bytes.
        p->Finish();
        rec_.cipher.Encipher(*p);
        // The thread takes over the packet. True means that it was queued, not that it was
        // written: after a server close, Send still returns true.
        return thread_->PostSend(std::move(p));
    }

    // Hello, then a login as the given account; returns the login reply.
    Received HelloAndLogin(const char* loginId, const char* password) {
        // The checks are EXPECT_ because ASSERT_ cannot be used in a function that returns a
        // value.
        Received r;
        EXPECT_TRUE(Send(CMD_HELLO, SUB_HELLO_REQUEST));
        EXPECT_TRUE(rec_.Next(CMD_HELLO, &r));
        EXPECT_EQ(r.packet->SubCode(), SUB_HELLO_READY);
        SessionKey key{};
        std::string field;
        // One call makes both the key and the password field, so the key given to the cipher
        // belongs to the field that is sent. The id is still 0 on a new connection and changes
        // only with an accepted reply, so the login request itself goes out under id 0.
        EXPECT_TRUE(MakeLoginPasswordField(password, &key, &field));
        rec_.cipher.SetKey(key);
        // Fields are found by their position, as the GetInt and GetString calls show, so their
        // order and number are part of the request.
        EXPECT_TRUE(Send(CMD_LOGIN, SUB_LOGIN_REQUEST, [&](CNvPacket& p) {
            p.AddString(loginId);
            p.AddString(field);
            p.AddString("P");
            p.AddString(" ");
            p.AddInt(0);
            p.AddString("KO");
            p.AddString(" ");
            p.AddString("TEST");
            p.AddInt(1);
            p.AddString(kProtocolClientVersion);
            p.AddString("N");
        }));
        EXPECT_TRUE(rec_.Next(CMD_LOGIN, &r));
        if (r.packet && r.packet->SubCode() == SUB_LOGIN_ACCEPTED)
            rec_.cipher.SetIdFromLoginReply(r.packet->GetInt(login_accepted::kCipherId));
        return r;
    }

    // The action travels as the sub code. The echo and split actions are answered with the action
    // plus 1, which is what the tests compare with.
    bool Test(std::uint16_t action, const std::function<void(CNvPacket&)>& fill = {}) {
        return Send(CMD_DEV_TEST, action, fill);
    }

    static test::DevServerProcess* server_;
    Recorder rec_;
    std::unique_ptr<CSendThread> thread_;
};

test::DevServerProcess* ProtocolLoopback::server_ = nullptr;

// This account is given cipher id 1. The login reply has stamp 0, as the client learns the id from
// it; the echo after it has stamp 1 and must be deciphered before its fields can be read.
TEST_F(ProtocolLoopback, HelloLoginAndTheCipherBothWays) {
    Connect();
    Received login = HelloAndLogin("proto-c1", u8"시험pass1");
    ASSERT_TRUE(login.packet);
    EXPECT_EQ(login.packet->SubCode(), SUB_LOGIN_ACCEPTED);
    EXPECT_EQ(login.stamp, 0);  // the reply comes in plain
    EXPECT_EQ(login.packet->GetInt(login_accepted::kUserSeq), 9001);
    EXPECT_EQ(login.packet->GetInt(login_accepted::kCipherId), 1);
    EXPECT_EQ(login.packet->GetString(login_accepted::kCompanyCode), "TEST");
    EXPECT_EQ(rec_.cipher.Id(), 1);

    // Enciphered out: the server can read it only by deciphering; enciphered back.
    ASSERT_TRUE(Test(devserver::kTestEcho, [](CNvPacket& p) {
        p.AddString(u8"안녕하세요");
        p.AddInt(77);
    }));
    Received echo;
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &echo));
    EXPECT_EQ(echo.packet->SubCode(), devserver::kTestEcho + 1);
    EXPECT_EQ(echo.stamp, 1);
    EXPECT_TRUE(echo.deciphered);
    EXPECT_EQ(echo.packet->GetFieldCount(), 2);
    EXPECT_EQ(echo.packet->GetString(0), u8"안녕하세요");
    EXPECT_EQ(echo.packet->GetInt(1), 77);
}

// With id 2 the two directions differ: the reply has stamp 0 and Decipher returns false, yet the
// text is readable. DispatchPacket must therefore keep a packet that was not deciphered.
TEST_F(ProtocolLoopback, CipherId2IsEncipheredOutAndTakenInPlain) {
    Connect();
    Received login = HelloAndLogin("proto-c2", u8"시험pass2");
    ASSERT_EQ(login.packet->SubCode(), SUB_LOGIN_ACCEPTED);
    EXPECT_EQ(login.packet->GetInt(login_accepted::kCipherId), 2);
    ASSERT_TRUE(Test(devserver::kTestEcho, [](CNvPacket& p) { p.AddString("two"); }));
    Received echo;
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &echo));
    EXPECT_EQ(echo.stamp, 0);
    EXPECT_FALSE(echo.deciphered);
    EXPECT_EQ(echo.packet->GetString(0), "two");
}

TEST_F(ProtocolLoopback, RefusalsCarryTheirResultTexts) {
    Connect();
    Received login = HelloAndLogin("proto-c1", "wrong password");
    ASSERT_TRUE(login.packet);
    EXPECT_EQ(login.packet->SubCode(), SUB_ERROR);
    EXPECT_EQ(ReadServerRefusal(*login.packet).message, u8"로그인 아이디 또는 패스워드가 일치하지않습니다");
    // HelloAndLogin has set a key by now, but a refused login brings no id, so the cipher stays at
    // 0 and the following packets go out under it.
    EXPECT_EQ(rec_.cipher.Id(), 0);

    // Before a login every other command is refused.
    ASSERT_TRUE(Send(CMD_CHAT, SUB_CHAT_SEND, [](CNvPacket& p) { p.AddString("1"); }));
    Received r;
    ASSERT_TRUE(rec_.Next(CMD_CHAT, &r));
    EXPECT_EQ(r.packet->SubCode(), SUB_ERROR);
    EXPECT_EQ(ReadServerRefusal(*r.packet).code, RESULT_AUTH_REQUIRED);

    // Test commands are answered without a login. This one asks for a refusal with code 102 and
    // the number 50, and the 50 turns up inside the message read below. It also shows that the two
    // refusals before it left the connection open.
    ASSERT_TRUE(Test(devserver::kTestRefuse, [](CNvPacket& p) {
        p.AddInt(102);
        p.AddInt(50);
        p.AddString("");
    }));
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->SubCode(), SUB_ERROR);
    ServerRefusal refusal = ReadServerRefusal(*r.packet);
    EXPECT_EQ(refusal.code, 102);
    EXPECT_EQ(refusal.message, u8"요청 최대치(50)를 넘었습니다");
}

TEST_F(ProtocolLoopback, FramesInPiecesAndBadFrames) {
    Connect();
    ASSERT_EQ(HelloAndLogin("proto-c1", u8"시험pass1").packet->SubCode(), SUB_LOGIN_ACCEPTED);
    Received r;

    // A body in two parts 200 ms apart is read whole.
    ASSERT_TRUE(Test(devserver::kTestSplit, [](CNvPacket& p) {
        // 200 ms is far below the reader's wait of about 3 s, so the pause must not cost the
        // frame.
        p.AddInt(200);
        p.AddString(std::string(300, 's'));
    }));
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->SubCode(), devserver::kTestSplit + 1);
    EXPECT_EQ(r.packet->GetString(1), std::string(300, 's'));

    // A wrong magic is skipped; the next frame is read.
    ASSERT_TRUE(Test(devserver::kTestMalformed, [](CNvPacket& p) { p.AddString("after"); }));
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->SubCode(), devserver::kTestEcho + 1);
    EXPECT_EQ(r.packet->GetString(0), "after");

    // A keep-alive never reaches the dispatcher.
    ASSERT_TRUE(Test(devserver::kTestKeepAlive, [](CNvPacket& p) { p.AddString("ka"); }));
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->GetString(0), "ka");

    // Next would have dropped a dispatched keep-alive without a word, so the check goes to the
    // full record instead.
    EXPECT_FALSE(rec_.SawCommand(CMD_KEEPALIVE));
    EXPECT_EQ(rec_.Closes(), 0);
    EXPECT_TRUE(thread_->IsConnected());
}

// A frame dropped by the wait rule leaves the stream out of step: the connection ends
// (as for an oversized length) and nothing behind the dropped frame is read.
TEST_F(ProtocolLoopback, AFrameDroppedByTheWaitClosesTheConnection) {
    // Both cases run through the same steps; only the action and its fields differ.
    struct Case {
        const char* what;
        std::uint16_t action;
        std::function<void(CNvPacket&)> fill;
    };
    const Case cases[] = {
        {"incomplete body", devserver::kTestIncomplete, [](CNvPacket& p) { p.AddString(std::string(200, 'i')); }},
        // The rest comes 8 s later, well after the wait (about 3 s) has given up on it, and
        // then a packet behind it: neither may be read as a frame.
        {"body stalled past the wait", devserver::kTestSplit,
         [](CNvPacket& p) {
             p.AddInt(8000);
             p.AddString(std::string(300, 's'));
         }},
    };
    // One sink covers both rounds, so the time-out line checked at the end has to appear in at
    // least one of them.
    TraceSink trace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // rec_ outlives the thread of each round, and the id from the round before may still be
        // set. Hello and login have to start from id 0.
        rec_.cipher.Reset();
        Connect();
        ASSERT_EQ(HelloAndLogin("proto-c1", u8"시험pass1").packet->SubCode(), SUB_LOGIN_ACCEPTED);
        // Closes add up over the rounds, so the wait below is for one more than the count so far.
        const int closes = rec_.Closes();
        ASSERT_TRUE(Test(c.action, c.fill));
        ASSERT_TRUE(rec_.WaitCloses(closes + 1, 10s));
        EXPECT_TRUE(WaitFor([&] { return !thread_->IsConnected(); }));
        EXPECT_EQ(rec_.cipher.Id(), 0);
        for (std::uint32_t w : rec_.Seen()) {
            EXPECT_NE(w, MakeCommandWord(CMD_DEV_TEST, c.action + 1));
            const std::uint16_t command = static_cast<std::uint16_t>(w & 0xffff);
            // Bytes from the middle of a body, taken for a header, would most likely give some
            // other command. CMD_DEV_TEST is allowed because the record also holds the "clean"
            // echo of the round before.
            EXPECT_TRUE(command == CMD_HELLO || command == CMD_LOGIN || command == CMD_DEV_TEST) << w;
        }
        // A reconnect starts a clean stream.
        ASSERT_TRUE(thread_->PostReconnect());
        ASSERT_TRUE(WaitFor([&] { return thread_->IsConnected(); }));
        ASSERT_EQ(HelloAndLogin("proto-c1", u8"시험pass1").packet->SubCode(), SUB_LOGIN_ACCEPTED);
        Received r;
        ASSERT_TRUE(Test(devserver::kTestEcho, [](CNvPacket& p) { p.AddString("clean"); }));
        ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
        EXPECT_EQ(r.packet->SubCode(), devserver::kTestEcho + 1);
        EXPECT_EQ(r.packet->GetString(0), "clean");
        // The thread is ended and dropped here because Connect makes a new one for the next round.
        thread_->Stop();
        thread_.reset();
    }
    EXPECT_TRUE(trace.Has("SOCK_|Recv Blocking Time-out(3000mSec)"));
}

// The guards of the socket's reader and of the thread's handlers catch what a handler
// throws, say so in the debug trace, and the connection goes on.
TEST_F(ProtocolLoopback, TheGuardsLogWhatTheyCatch) {
    // DispatchPacket throws before the Recorder stores anything, so the packets "std" and "other"
    // never reach Next. The connect handler records first and throws afterwards, so WaitConnects
    // still works although the thread gets no return value.
    class Thrower : public Recorder {
    public:
        void DispatchPacket(CNvPacket& packet) override {
            if (packet.Command() == CMD_DEV_TEST && packet.GetString(0) == "std") throw std::runtime_error("boom");
            if (packet.Command() == CMD_DEV_TEST && packet.GetString(0) == "other") throw 42;
            Recorder::DispatchPacket(packet);
        }
        int OnSocketConnected(CAsyncSockEx* socket, int error) override {
            Recorder::OnSocketConnected(socket, error);
            throw std::logic_error("connect handler");
        }
    } rec;
    TraceSink trace;
    CSendThread t(&rec);
    t.SetServer("127.0.0.1", server_->MsgPort());
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(rec.WaitConnects(1));
    // Polled, because the connect is recorded before the exception has been caught and logged.
    ASSERT_TRUE(WaitFor([&] { return trace.Has("EXCEPTION|Exp in CSendThread::OnSockConnect : connect handler"); }));
    ASSERT_TRUE(WaitFor([&] { return t.IsConnected(); }));
    // One standard exception, one thrown int, then a normal packet. The replies come in this
    // order, so once "after" has been read both log lines are there and need no polling.
    for (const char* what : {"std", "other", "after"}) {
        auto p = std::make_unique<CNvPacket>(CMD_DEV_TEST, devserver::kTestEcho);
        p->AddString(what);
        p->Finish();
        ASSERT_TRUE(t.PostSend(std::move(p)));
    }
    Received r;
    ASSERT_TRUE(rec.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->GetString(0), "after");
    EXPECT_TRUE(trace.Has("SOCK_|RECEIVE_PACKET_() Exception : boom"));
    EXPECT_TRUE(trace.Has("EXCEPTION|Ellipsis Exception Statement(OnReceive)"));
    EXPECT_TRUE(t.IsConnected());
    t.Stop();
}

// Builds an IPv4 loopback address. Port and address go in network byte order, and len must fit the
// family because it is passed to the socket calls along with the address.
SocketAddress V4(int port) {
    SocketAddress sa;
    auto* a = reinterpret_cast<sockaddr_in*>(&sa.addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(port));
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.len = sizeof(sockaddr_in);
    return sa;
}

SocketAddress V6Loopback(int port) {
    SocketAddress sa;
    auto* a = reinterpret_cast<sockaddr_in6*>(&sa.addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(port));
    // This constant is already in network byte order, so unlike the IPv4 address it is not
    // converted.
    a->sin6_addr = in6addr_loopback;
    sa.len = sizeof(sockaddr_in6);
    return sa;
}

// Binding to port 0 lets the system choose a free port, and getsockname reads back which one. The
// socket never listens and is closed again, so a connect to that port is refused.
int UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    SocketAddress sa = V4(0);
    bind(fd, reinterpret_cast<sockaddr*>(&sa.addr), sa.len);
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa.addr), &sa.len);
    close(fd);
    return ntohs(reinterpret_cast<sockaddr_in*>(&sa.addr)->sin_port);
}

// A name of several addresses is tried address by address: a dual-stack name whose
// IPv6 address comes first reaches a server that listens on IPv4 only.
TEST_F(ProtocolLoopback, EveryAddressOfTheNameIsTriedInTurn) {
    const int port = server_->MsgPort(), unused = UnusedPort();
    struct Case {
        const char* what;
        std::vector<SocketAddress> addresses;
        // The one result reported for the whole list. In the first case the IPv6 address refuses
        // and the IPv4 one accepts, so the outcome is 0 and the refusal is not reported.
        int outcome;
    };
    const Case cases[] = {
        {"IPv6 first, server on IPv4", {V6Loopback(port), V4(port)}, 0},
        {"a refusing address of the same family first", {V4(unused), V4(port)}, 0},
        {"every address refuses", {V6Loopback(unused), V4(unused)}, WSAECONNREFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> asked;
        // The lookup captures asked and c by reference and is called for the thread's connect. It
        // must be taken out before they go out of scope, and only after the thread has stopped.
        SetAddressLookup([&](const std::string& host, int p, std::vector<SocketAddress>& out) {
            asked.push_back(host + ":" + std::to_string(p));
            out = c.addresses;
            return 0;
        });
        Recorder rec;
        CSendThread t(&rec);
        t.SetServer("dual.example", port);
        ASSERT_TRUE(t.Start());
        ASSERT_TRUE(rec.WaitConnects(1));
        EXPECT_EQ(rec.Connect(0), c.outcome);
        if (c.outcome == 0) {
            ASSERT_TRUE(WaitFor([&] { return t.IsConnected(); }));
            // An answered hello shows that the connection really leads to the server and not just
            // to some open port.
            auto hello = std::make_unique<CNvPacket>(CMD_HELLO, SUB_HELLO_REQUEST);
            hello->Finish();
            ASSERT_TRUE(t.PostSend(std::move(hello)));
            Received r;
            ASSERT_TRUE(rec.Next(CMD_HELLO, &r));
        }
        t.Stop();
        SetAddressLookup(nullptr);
        // Exactly one entry: the name is looked up once, however many addresses are then tried.
        EXPECT_EQ(asked, std::vector<std::string>{"dual.example:" + std::to_string(port)});
    }
}

TEST_F(ProtocolLoopback, OversizedFrameLengthClosesTheConnection) {
    Connect();
    ASSERT_EQ(HelloAndLogin("proto-c1", u8"시험pass1").packet->SubCode(), SUB_LOGIN_ACCEPTED);
    ASSERT_TRUE(Test(devserver::kTestOversize));
    ASSERT_TRUE(rec_.WaitCloses(1));
    EXPECT_TRUE(WaitFor([&] { return !thread_->IsConnected(); }));
    EXPECT_EQ(rec_.cipher.Id(), 0);
    // The thread stays; a reconnect connects again with the same address.
    ASSERT_TRUE(thread_->PostReconnect());
    // The first connect is still counted, so the reconnect is number 2 and its result stands at
    // index 1.
    ASSERT_TRUE(rec_.WaitConnects(2));
    EXPECT_EQ(rec_.Connect(1), 0);
    Received r;
    ASSERT_TRUE(Send(CMD_HELLO, SUB_HELLO_REQUEST));
    ASSERT_TRUE(rec_.Next(CMD_HELLO, &r));
}

TEST_F(ProtocolLoopback, ServerCloseReachesTheOwningThread) {
    Connect();
    ASSERT_TRUE(Test(devserver::kTestClose));
    ASSERT_TRUE(rec_.WaitCloses(1));
    EXPECT_TRUE(WaitFor([&] { return !thread_->IsConnected(); }));
    // After the close a send is freed without being written.
    EXPECT_TRUE(Send(CMD_HELLO, SUB_HELLO_REQUEST));
    Received r;
    // This wait is meant to run out, so it is kept short.
    EXPECT_FALSE(rec_.Next(CMD_HELLO, &r, 300ms));
}

// The messages are queued one after another and the echo comes last. When its reply is in, the
// thread has dealt with all of them, so the checks that nothing happened need no extra waiting.
TEST_F(ProtocolLoopback, MessagesForOtherSocketsAndReconnectWhileConnected) {
    Connect();
    CAsyncSockEx other;
    ASSERT_TRUE(thread_->Post(WM_SOCK_CLOSE, 0, reinterpret_cast<LPARAM>(&other)));
    ASSERT_TRUE(thread_->PostReconnect());
    // A failure notice left over from an earlier attempt does not reach a live session.
    ASSERT_TRUE(thread_->Post(WM_SOCK_CONNECT, WSAECONNREFUSED, reinterpret_cast<LPARAM>(thread_->Socket())));
    // A send naming another socket only frees the packet.
    auto stray = std::make_unique<CNvPacket>(CMD_HELLO, SUB_HELLO_REQUEST);
    stray->Finish();
    ASSERT_TRUE(thread_->PostObject(WM_SOCK_SEND, std::move(stray), 0, reinterpret_cast<LPARAM>(&other)));
    ASSERT_TRUE(thread_->Post(WM_SOCK_NOP));
    Received r;
    ASSERT_TRUE(Send(CMD_DEV_TEST, devserver::kTestEcho, [](CNvPacket& p) { p.AddInt(5); }));
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->GetInt(0), 5);
    EXPECT_EQ(rec_.Closes(), 0);
    EXPECT_EQ(rec_.Connect(1), -999);  // no second connect
    EXPECT_FALSE(rec_.SawCommand(CMD_HELLO));  // the stray hello was never sent
    EXPECT_EQ(rec_.LastSocket(), thread_->Socket());
}

TEST_F(ProtocolLoopback, RetiringTheThreadFromItsOwnCloseHandler) {
    // As a forced logout does: the socket thread lets go of itself from its own handler.
    std::mutex ownerMutex;
    // The test owns this thread itself and leaves thread_ null, so TearDown has nothing to stop.
    // The weak pointer shows later whether the object is really gone.
    auto owner = std::make_shared<CSendThread>(&rec_);
    std::weak_ptr<CSendThread> weak = owner;
    rec_.onClosed = [&] {
        std::shared_ptr<CSendThread> t;
        {
            std::lock_guard<std::mutex> lock(ownerMutex);
            // The owner is moved out under the lock but retired after it is released, so
            // ownerMutex is not held while the thread lets go of itself.
            t = std::move(owner);
        }
        RetireSocketThread(std::move(t));
    };
    owner->SetServer("127.0.0.1", server_->MsgPort());
    ASSERT_TRUE(owner->Start());
    ASSERT_TRUE(rec_.WaitConnects(1));
    {
        auto p = std::make_unique<CNvPacket>(CMD_DEV_TEST, devserver::kTestClose);
        p->Finish();
        // The close handler moves owner away on the socket thread, so it is used here under the
        // same lock.
        std::lock_guard<std::mutex> lock(ownerMutex);
        ASSERT_TRUE(owner->PostSend(std::move(p)));
    }
    ASSERT_TRUE(rec_.WaitCloses(1));
    // The close is seen before the thread has finished, so the end of the object is polled for.
    EXPECT_TRUE(WaitFor([&] { return weak.expired(); }));
}

TEST_F(ProtocolLoopback, WebRoutesSteerTheConnections) {
    Connect();
    ASSERT_EQ(HelloAndLogin("proto-c1", u8"시험pass1").packet->SubCode(), SUB_LOGIN_ACCEPTED);
    httplib::Client web("127.0.0.1", server_->WebPort());
    // A frame in two parts to the user's connection (no fields: a bare header goes out
    // in plain even with the cipher on).
    auto res = web.Post("/_test/msg/split?user=9001&ms=150");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "{\"sessions\":1}");
    Received r;
    ASSERT_TRUE(rec_.Next(CMD_DEV_TEST, &r));
    EXPECT_EQ(r.packet->SubCode(), devserver::kTestSplit + 1);
    EXPECT_EQ(r.stamp, 0);
    EXPECT_EQ(r.packet->GetFieldCount(), 0);
    // Another user's connection is left alone; an unknown action is refused.
    res = web.Post("/_test/msg/close?user=4242");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "{\"sessions\":0}");
    res = web.Post("/_test/msg/explode");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = web.Post("/_test/msg/close?user=9001");
    ASSERT_TRUE(res);
    ASSERT_TRUE(rec_.WaitCloses(1));
}

TEST_F(ProtocolLoopback, SilentServerAnswersNothing) {
    httplib::Client web("127.0.0.1", server_->WebPort());
    // Set before Connect, because the flag has to be on when the server accepts the connection.
    ASSERT_TRUE(web.Post("/_test/msg/newsilent?on=1"));
    Connect();
    ASSERT_TRUE(Send(CMD_HELLO, SUB_HELLO_REQUEST));
    Received r;
    EXPECT_FALSE(rec_.Next(CMD_HELLO, &r, 400ms));
    // No answer is not a failure for the thread: it does not close the connection by itself in
    // this time.
    EXPECT_TRUE(thread_->IsConnected());
    // Only now: the server takes the flag when it accepts, which may come after Connect().
    ASSERT_TRUE(web.Post("/_test/msg/newsilent?on=0"));
}

// A packet that counts its destruction.
std::atomic<int> g_livePackets{0};
// The count goes up in the constructor and down in the destructor, so 0 means that no packet is
// left. Finish is called at once so the packet can be posted as it is.
struct CountedPacket : CNvPacket {
    CountedPacket() : CNvPacket(CMD_HELLO, SUB_HELLO_REQUEST) {
        ++g_livePackets;
        Finish();
    }
    // Packets are held and deleted as CNvPacket, so the count is right only because this
    // destructor overrides a virtual one.
    ~CountedPacket() override { --g_livePackets; }
};

// Covers both ways of not running: never started, and stopped. The count is read right after
// PostSend, so the packet must be gone by the time the call returns.
TEST(SockThread, PostingToAThreadThatDoesNotRunFreesThePacket) {
    Recorder rec;
    CSendThread t(&rec);
    EXPECT_FALSE(t.PostSend(std::make_unique<CountedPacket>()));
    EXPECT_EQ(g_livePackets.load(), 0);
    ASSERT_TRUE(t.Start());
    t.Stop();
    EXPECT_FALSE(t.PostSend(std::make_unique<CountedPacket>()));
    EXPECT_EQ(g_livePackets.load(), 0);
}

TEST(SockThread, NothingToConnectToMeansNoNotification) {
    struct Case {
        const char* address;
        int port;
    } cases[] = {{"", 5000}, {"127.0.0.1", 0}, {"127.0.0.1", -1}};
    for (const auto& c : cases) {
        Recorder rec;
        CSendThread t(&rec);
        t.SetServer(c.address, c.port);
        ASSERT_TRUE(t.Start());
        // Passes only when the full 200 ms go by without a report, not even one of a failed
        // connect.
        EXPECT_FALSE(rec.WaitConnects(1, 200ms)) << c.address << ":" << c.port;
        EXPECT_FALSE(t.Socket()->HasHandle());
        // Packets posted meanwhile are freed unsent.
        EXPECT_TRUE(t.PostSend(std::make_unique<CountedPacket>()));
        // The thread itself runs, so the packet was accepted. The count is read after Stop, when
        // nothing can be left in the queue.
        t.Stop();
        EXPECT_EQ(g_livePackets.load(), 0);
    }
}

TEST(SockThread, RefusedConnectStillReachesTheHandler) {
    // A port that nobody listens on.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // getsockname takes the size of the buffer in len and writes the used size back, so it must be
    // set before the call.
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(fd);

    Recorder rec;
    CSendThread t(&rec);
    t.SetServer("127.0.0.1", port);
    ASSERT_TRUE(t.Start());
    ASSERT_TRUE(rec.WaitConnects(1));
    EXPECT_EQ(rec.Connect(0), WSAECONNREFUSED);
    EXPECT_EQ(GetSocketErrorText(rec.Connect(0)), u8"서버에 연결할 수 없습니다.");
    EXPECT_FALSE(t.IsConnected());
    // A success notice of an attempt that no longer stands (queued before a reconnect
    // replaced it) is ignored: the thread must not count itself connected, or every
    // later reconnect would be refused.
    ASSERT_TRUE(t.Post(WM_SOCK_CONNECT, 0, reinterpret_cast<LPARAM>(t.Socket())));
    ASSERT_TRUE(t.PostReconnect());
    // A second report can only come from a new attempt, so it proves that the reconnect was
    // carried out in spite of the success notice queued before it.
    ASSERT_TRUE(rec.WaitConnects(2));
    EXPECT_EQ(rec.Connect(1), WSAECONNREFUSED);
    EXPECT_FALSE(t.IsConnected());
    t.Stop();
}

}  // namespace
}  // namespace orvi

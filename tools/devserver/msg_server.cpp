/*
 * Runs the messaging side of the server on one thread: ServeLoop polls an eventfd, the listening
 * socket and every client socket, cuts received bytes into frames and passes each packet to its
 * session. Replies are not written directly; they become chunks with a due time in the session's
 * queue, which the loop flushes. All sessions, handlers and hooks sit in one ServerState behind a
 * recursive mutex, so other threads can queue data and then wake the loop through the eventfd.
 * Registered handlers are reached only after a login has been accepted. StartMessaging must come
 * before StopMessaging, which joins the thread and ends the remaining sessions.
 */
#include "tools/devserver/msg_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "platform/unique_fd.h"

#if __has_include("tools/devserver/msg_demo.h")
#include "tools/devserver/msg_demo.h"
#include "tools/devserver/web_contacts.h"
#define ORVI_DEVSERVER_HAS_DEMO_MESSAGING 1
#endif

namespace devserver {

using orvi::CNvPacket;
using orvi::UniqueFd;

namespace {

// Uses the steady clock, so a change of the system time neither delays queued chunks nor releases
// them early.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads four bytes, lowest first: 48 00 00 00 (hex) gives 72. The step through unsigned char stops
// bytes from 0x80 up from being sign-extended into the higher bits. The caller must make sure that
// at + 4 lies within the string.
std::uint32_t Read32(const std::string& s, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// The inverse of Read32: 70000 is 0x11170 and is appended as 70 11 01 00 (hex).
void Append32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The frame of a packet as bytes.
std::string FrameBytes(const CNvPacket& packet) {
    // Room for the packet plus header and trailer; the string is cut to the length BuildFrame
    // reports afterwards.
    std::string out(static_cast<std::size_t>(packet.FrameLength()) + orvi::kFrameHeaderSize + orvi::kFrameTrailer,
                    '\0');
    int n = orvi::BuildFrame(packet, reinterpret_cast<std::uint8_t*>(&out[0]), out.size());
    // An empty string stands for failure, and Send turns it into false.
    if (n < 0) return std::string();
    out.resize(static_cast<std::size_t>(n));
    return out;
}

struct BuiltInAccount {
    const char* loginId;
    const char* password;
    std::int32_t userSeq;
    std::int32_t cipherId;
};

// The u8 prefix fixes the passwords as UTF-8 bytes whatever the execution character set; those
// bytes go into MakeSessionKey and the comparison in HandleLogin.
const BuiltInAccount kTestAccounts[] = {
    {"proto-c1", u8"시험pass1", 9001, 1},
    {"proto-c2", u8"시험pass2", 9002, 2},
    {"proto-c0", u8"시험pass0", 9003, 0},
};

class Session;

struct ServerState {
    // Recursive because handlers and hooks run with it held and call Send, Account or Broadcast,
    // which lock it again.
    std::recursive_mutex mutex;
    std::map<std::uint16_t, MsgCommandHandler> handlers;
    MsgAccountLookup lookup;
    MsgSessionHook loginHook;
    MsgSessionHook closeHook;
    // Shared pointers keep a session alive for the loop's polled list and for snapshots after it
    // has been removed from this list.
    std::list<std::shared_ptr<Session>> sessions;
    // Copied into each session when it is accepted, so a change leaves existing connections as
    // they are.
    bool newSilent = false;
    bool newSilentAfterHello = false;
    int nextId = 1;

    UniqueFd listenFd;
    // Part of each poll set; writing to it ends a poll that has no timeout. It is empty while the
    // server is not running, and Wake then does nothing.
    UniqueFd wakeFd;
    std::thread thread;
    bool stop = false;

    void Wake() {
        if (wakeFd) {
            std::uint64_t one = 1;
            // The result can be ignored: a full eventfd counter makes the write fail, but the
            // descriptor is readable by then and poll returns anyway.
            ssize_t r = write(wakeFd.Get(), &one, sizeof one);
            (void)r;
        }
    }
};

// Created on first use, which lets handlers and hooks be registered before StartMessaging.
ServerState& State() {
    static ServerState* state = new ServerState();  // lives as long as the process
    return *state;
}

// One client connection. The overrides lock State().mutex themselves, while the members further
// down expect the caller to hold it. A session goes from open to closing (nothing new is queued)
// to not open (socket shut, removed from the list at the end of the loop's round).
class Session : public MsgSession {
public:
    Session(UniqueFd fd, int id) : fd_(std::move(fd)), id_(id) {}

    int Id() const override { return id_; }

    bool Send(CNvPacket& packet) override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        if (!open_ || closing_) return false;
        // A length field of 0 marks a packet that is not finished yet; one the caller has already
        // finished is left alone.
        if (packet.IsWritable() && packet.LengthField() == 0) packet.Finish();
        // Cipher id 1 is the one the client deciphers; with other ids it takes what it
        // receives in plain, so the server sends in plain then.
        if (cipherId_ == 1) orvi::EncipherPacket(packet, cipherId_, key_);
        std::string bytes = FrameBytes(packet);
        if (bytes.empty()) return false;
        return Queue(std::move(bytes), 0);
    }

    // Takes the bytes as they are, with no framing and no cipher, which is what lets the test
    // actions send broken or divided frames.
    bool SendRaw(const std::string& bytes, int delayMs = 0) override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        if (!open_ || closing_) return false;
        return Queue(bytes, delayMs);
    }

    // Only marks the session; ServeLoop ends it once the queue has drained. The wake is needed
    // because poll may be sleeping without a timeout.
    void Close() override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        closing_ = true;
        State().Wake();
    }

    // Turns false as soon as Close is called, even while queued bytes are still being written.
    bool IsOpen() const override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        return open_ && !closing_;
    }
    bool LoggedIn() const override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        return loggedIn_;
    }
    // Returns a copy made under the lock, so the caller may keep using it after the session
    // changes or ends.
    MsgAccount Account() const override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        return account_;
    }
    MsgLoginRequest LoginRequest() const override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        return request_;
    }
    std::string Status() const override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        return status_;
    }
    void SetStatus(const std::string& letter) override {
        std::lock_guard<std::recursive_mutex> lock(State().mutex);
        status_ = letter;
    }

    // --- the server thread's side (State().mutex held) ---
    struct Chunk {
        // Time on the NowMs clock before which the chunk is not written.
        std::int64_t due;
        std::string bytes;
        // Bytes of this chunk already taken by the socket, since one send may accept only a part.
        std::size_t offset = 0;
    };

    // False when the session's queue would pass kMaxQueuedBytes: the client does not read
    // fast enough, and the connection is closed at once (what is queued is dropped), as a
    // real server does with a client that falls behind.
    bool Queue(std::string bytes, int delayMs) {
        // Reaching the bound exactly is allowed: with 8388600 bytes queued, 8 more fit and 9 end
        // the session. A partly written chunk counts in full until its last byte is out.
        if (queuedBytes_ + bytes.size() > kMaxQueuedBytes) {
            out_.clear();
            queuedBytes_ = 0;
            closing_ = true;
            dropped_ = true;
            State().Wake();
            return false;
        }
        // A negative delay counts as none. If the last chunk is due at 1200 and a new one would be
        // due at 1005, the new one also gets 1200.
        std::int64_t due = NowMs() + (delayMs > 0 ? delayMs : 0);
        // Never ahead of what is queued already: the stream's order is the frames' order.
        if (!out_.empty()) due = std::max(due, out_.back().due);
        queuedBytes_ += bytes.size();
        out_.push_back(Chunk{due, std::move(bytes)});
        // The loop computed its poll timeout before this chunk existed, so it has to wake and
        // compute it again.
        State().Wake();
        return true;
    }

    short PollEvents(std::int64_t now) const {
        short ev = POLLIN;
        // POLLOUT is asked for only when something is due; an idle socket is nearly always
        // writable and would make poll return at once each time.
        if (!out_.empty() && out_.front().due <= now) ev |= POLLOUT;
        return ev;
    }

    // ms until the next delayed chunk is due, -1 when none waits.
    int NextDueMs(std::int64_t now) const {
        if (out_.empty()) return -1;
        // The front chunk alone decides, because Queue gives no chunk an earlier due time than the
        // one before it.
        std::int64_t left = out_.front().due - now;
        return left <= 0 ? 0 : static_cast<int>(left);
    }

    // Writes what is due; false when the connection failed.
    bool Flush(std::int64_t now) {
        while (!out_.empty() && out_.front().due <= now) {
            Chunk& c = out_.front();
            // MSG_NOSIGNAL turns a write to a connection the client has closed into an error
            // return; otherwise SIGPIPE would by default end the process.
            ssize_t r = ::send(fd_.Get(), c.bytes.data() + c.offset, c.bytes.size() - c.offset, MSG_NOSIGNAL);
            if (r < 0) {
                if (errno == EINTR) continue;
                // A full socket buffer is not a failure: the chunk stays at the front with its
                // offset, and a later round goes on from there.
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                return false;
            }
            c.offset += static_cast<std::size_t>(r);
            if (c.offset == c.bytes.size()) {
                queuedBytes_ -= c.bytes.size();
                out_.pop_front();
            }
        }
        return true;
    }

    // Delayed chunks count as queued too, so a Close right after a split frame still waits for its
    // second part.
    bool WantsClose() const { return closing_ && (out_.empty() || dropped_); }

    // Reads what is there and handles every whole frame; false when the connection ends.
    bool ReadAndHandle();

    void HandlePacket(CNvPacket& packet);
    void HandleLogin(CNvPacket& packet);
    // Goes through Send, so a refusal is enciphered like other replies. The order of the three
    // fields is what the refusal indexes refer to.
    void Refuse(std::uint16_t command, int code, int value, const std::string& text) {
        CNvPacket reply(command, orvi::SUB_ERROR);
        reply.AddInt(code);      // refusal::kCode
        reply.AddInt(value);     // refusal::kValue
        reply.AddString(text);   // refusal::kText
        Send(reply);
    }

    UniqueFd fd_;
    int id_;
    bool open_ = true;
    bool closing_ = false;
    bool loggedIn_ = false;
    bool silent_ = false;
    bool silentAfterHello_ = false;  // answers the hello, then nothing
    // Stays 0 until the login reply has been queued; 0 means that packets are sent in plain and
    // that stamped ones are refused.
    std::uint8_t cipherId_ = 0;
    orvi::SessionKey key_{};
    MsgAccount account_;
    MsgLoginRequest request_;
    std::string status_ = "X";
    // Received bytes not yet consumed, at most an unfinished frame between calls while the session
    // goes on.
    std::string in_;
    std::deque<Chunk> out_;
    std::size_t queuedBytes_ = 0;  // bytes of out_ not yet written
    bool dropped_ = false;         // closed for a queue that grew past its bound
};

// Copies the fields of one packet into another.
void CopyFields(const CNvPacket& from, CNvPacket& to) {
    int n = from.GetFieldCount();
    for (int i = 0; i < n; ++i) {
        std::uint8_t type = 0;
        std::uint16_t length = 0;
        const std::uint8_t* v = from.GetField(i, &type, &length);
        if (v) to.AddField(type, v, length);
    }
}

// Actions started from the web or by RunTestAction have no request; the reply then carries no
// fields.
std::unique_ptr<CNvPacket> EchoOf(const CNvPacket* request, std::uint16_t subCode) {
    auto reply = std::make_unique<CNvPacket>(CMD_DEV_TEST, subCode);
    if (request) CopyFields(*request, *reply);
    return reply;
}

// An echo reply's frame as bytes, enciphered like any packet of the session.
std::string EchoFrame(Session& s, const CNvPacket* request, std::uint16_t subCode) {
    auto reply = EchoOf(request, subCode);
    reply->Finish();
    // Must stay in step with the cipher rule in Send: these bytes go out through SendRaw, which
    // does not encipher.
    if (s.cipherId_ == 1) orvi::EncipherPacket(*reply, s.cipherId_, s.key_);
    return FrameBytes(*reply);
}

// The request is null when the action comes from the web route or RunTestAction, and arg then
// carries the one parameter. A packet's own fields take the place of arg.
void DoTestAction(Session& s, std::uint16_t action, const CNvPacket* request, int arg) {
    switch (action) {
        case kTestEcho: {
            auto reply = EchoOf(request, kTestEcho + 1);
            s.Send(*reply);
            break;
        }
        case kTestRefuse: {
            // The request carries what the refusal is to carry, in the refusal's order.
            int code = request ? request->GetInt(orvi::refusal::kCode) : arg;
            int value = request ? request->GetInt(orvi::refusal::kValue) : 0;
            std::string text = request ? request->GetString(orvi::refusal::kText) : std::string();
            s.Refuse(CMD_DEV_TEST, code, value, text);
            break;
        }
        case kTestClose: s.Close(); break;
        case kTestMalformed: {
            // The explicit length of 16 is needed because the literal contains zero bytes, at the
            // first of which the string would otherwise end.
            s.SendRaw(std::string("XQEZ\x48\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00", 16));
            auto reply = EchoOf(request, kTestEcho + 1);
            s.Send(*reply);
            break;
        }
        case kTestSplit: {
            // A positive field 0 wins, then a positive arg, then 200; zero and negative values
            // fall through to the next choice.
            int ms = request && request->GetInt(0) > 0 ? request->GetInt(0) : (arg > 0 ? arg : 200);
            std::string frame = EchoFrame(s, request, kTestSplit + 1);
            // The header plus half of the body: with a 16-byte header, a 56-byte frame is cut at
            // 16 + 40 / 2 = 36.
            std::size_t cut = orvi::kFrameHeaderSize + (frame.size() - orvi::kFrameHeaderSize) / 2;
            s.SendRaw(frame.substr(0, cut));
            // Frames queued after this one wait behind the delayed part, since Queue keeps the
            // order.
            s.SendRaw(frame.substr(cut), ms);
            break;
        }
        case kTestIncomplete: {
            std::string frame = EchoFrame(s, request, kTestIncomplete + 1);
            std::size_t cut = orvi::kFrameHeaderSize + (frame.size() - orvi::kFrameHeaderSize) / 2;
            s.SendRaw(frame.substr(0, cut));
            break;
        }
        case kTestOversize: {
            std::string header;
            // The header is four 32-bit words; the length is the second, matching the offset of 4
            // that ReadAndHandle reads it from.
            Append32(header, orvi::kFrameMagic);
            Append32(header, 70000);
            Append32(header, orvi::kFrameVersion);
            Append32(header, 0);
            s.SendRaw(header);
            break;
        }
        // A packet can only switch silence on. Switching it off takes a call without a packet and
        // with arg 0, because a silent session drops whatever it receives.
        case kTestSilent: s.silent_ = arg != 0 || request != nullptr; break;
        case kTestKeepAlive: {
            CNvPacket keep(orvi::CMD_KEEPALIVE, orvi::SUB_KEEPALIVE_SERVER);
            keep.AddString("O");
            s.Send(keep);
            auto reply = EchoOf(request, kTestEcho + 1);
            s.Send(*reply);
            break;
        }
        // An unknown sub-code still gets an answer, so the client is not left waiting.
        default: s.Refuse(CMD_DEV_TEST, orvi::RESULT_REQUEST_FAILED, 0, std::string()); break;
    }
}

// Appends what the socket holds to in_, then walks through it frame by frame with pos.
// HandlePacket only queues replies; writing them is left to Flush.
bool Session::ReadAndHandle() {
    char buf[16384];
    for (;;) {
        ssize_t r = ::recv(fd_.Get(), buf, sizeof buf, 0);
        if (r > 0) {
            in_.append(buf, static_cast<std::size_t>(r));
            // A short read is taken as the end of the waiting data. Should more arrive just then,
            // the next poll reports it.
            if (static_cast<std::size_t>(r) < sizeof buf) break;
            continue;
        }
        if (r == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        return false;
    }
    std::size_t pos = 0;
    // Checked again for each frame because a handler may close the session; frames behind that one
    // are then not handled.
    while (open_ && !closing_ && in_.size() - pos >= static_cast<std::size_t>(orvi::kFrameHeaderSize)) {
        if (Read32(in_, pos) != orvi::kFrameMagic) {
            pos += orvi::kFrameHeaderSize;  // as the client does: 16 bytes consumed, no resync
            continue;
        }
        // The length covers the whole frame, header included.
        std::uint32_t length = Read32(in_, pos + 4);
        if (length > orvi::kMaxFrameLength) {
            in_.clear();
            return false;
        }
        // Without this, a length of 0 would wrap in the subtraction below and leave pos where it
        // is.
        if (length < static_cast<std::uint32_t>(orvi::kMinFrameLength)) {
            pos += orvi::kFrameHeaderSize;
            continue;
        }
        // The frame is not complete yet: with 40 of 72 bytes present the loop stops and the 40
        // bytes stay in in_ for the next call.
        if (in_.size() - pos < length) break;
        auto packet = CNvPacket::FromBytes(in_.data() + pos + orvi::kFrameHeaderSize, length - orvi::kFrameHeaderSize);
        pos += length;
        HandlePacket(*packet);
    }
    // Consumed bytes are removed once after the loop, instead of moving the rest of the buffer for
    // each frame.
    in_.erase(0, std::min(pos, in_.size()));
    return true;
}

// Finds the account, checks the password, sends the acceptance in plain and only then switches the
// session to its cipher and signed-in state. A refusal leaves the session as it was, so the client
// may try again.
void Session::HandleLogin(CNvPacket& packet) {
    MsgLoginRequest req;
    namespace f = orvi::login_request;
    req.loginId = packet.GetString(f::kLoginId);
    req.passwordField = packet.GetString(f::kPasswordField);
    req.token = packet.GetInt(f::kToken);
    req.companyCode = packet.GetString(f::kCompanyCode);
    req.version = packet.GetString(f::kVersion);
    req.relogin = packet.GetString(f::kRelogin);

    MsgAccount account;
    bool found = false;
    ServerState& st = State();
    if (st.lookup) found = st.lookup(req, &account);
    if (!found) {
        for (const auto& a : kTestAccounts) {
            if (req.loginId == a.loginId) {
                // Starts from a fresh account, because a lookup that returned false may still have
                // filled in some fields.
                account = MsgAccount{};
                account.password = a.password;
                account.userSeq = a.userSeq;
                // The record is the user number, a backspace character and the login id, here
                // 9001, backspace, proto-c1.
                account.userRecord = std::to_string(a.userSeq) + "\b" + a.loginId;
                account.companyCode = "TEST";
                account.deptSeq = 1;
                account.cipherId = a.cipherId;
                found = true;
                break;
            }
        }
    }
    std::string password;
    // An unknown login id, an empty stored password and a wrong password all get the same refusal.
    // An account without a password therefore cannot sign in.
    if (!found || account.password.empty() ||
        !orvi::DecodeLoginPasswordField(req.passwordField, orvi::MakeSessionKey(account.password), &password) ||
        password != account.password) {
        Refuse(orvi::CMD_LOGIN, orvi::RESULT_BAD_LOGIN, 0, std::string());
        return;
    }
    if (account.companyCode.empty()) account.companyCode = req.companyCode;
    // Session ids are not reused, so the made token differs for each connection: session 3 gets
    // 700003.
    if (account.token == 0) account.token = 700000 + id_;
    // Called once the token is settled, so it receives the same number the reply carries.
    IssueWebIdentity(account.userSeq, account.token);

    // Fields in their order; the ones the client does not read are 0.
    CNvPacket reply(orvi::CMD_LOGIN, orvi::SUB_LOGIN_ACCEPTED);
    reply.AddInt(0);
    reply.AddInt(account.userSeq);           // kUserSeq
    reply.AddString(account.userRecord);     // kUserLine
    reply.AddInt(account.token);             // kToken
    reply.AddString(account.companyCode);    // kCompanyCode
    reply.AddInt(account.deptSeq);           // kDeptSeq
    reply.AddInt(0);
    reply.AddInt(account.cipherId);          // kCipherId
    reply.AddInt(0);
    reply.AddInt(0);
    reply.AddInt(account.restriction);       // kRestriction
    // This sees only the constants; the order of the Add calls above has to be kept by hand.
    static_assert(orvi::login_accepted::kRestriction == 10 && orvi::login_accepted::kCount == 11,
                  "the login reply's fields above follow the table");
    // The reply goes out in plain: the client sets its cipher from it.
    cipherId_ = 0;
    // Send enciphers during the call, not when the bytes are written, so the cipher may be set
    // right after the reply is queued.
    Send(reply);
    // The session keeps one byte, like the stamp on a packet: negative ids become 0 and 258 would
    // become 2.
    cipherId_ = static_cast<std::uint8_t>(account.cipherId > 0 ? account.cipherId & 0xff : 0);
    key_ = orvi::MakeSessionKey(account.password);
    account_ = account;
    request_ = req;
    loggedIn_ = true;
    status_ = "O";
    // Runs last, so the hook finds the account, the status and the cipher in place and may send at
    // once.
    if (st.loginHook) st.loginHook(*this);
}

// Deciphers the packet if it is stamped, then tries the built-in commands before the registered
// handlers. The order of the checks decides what works before login and what a handler can take
// over.
void Session::HandlePacket(CNvPacket& packet) {
    if (silent_) return;
    std::uint8_t stamp = packet.CipherId();
    if (stamp != 0) {
        // The client enciphers under every non-zero id it was given.
        bool ok = false;
        // Before login cipherId_ is 0, so any stamped packet is refused; afterwards the stamp must
        // equal the session's id.
        if (cipherId_ != 0 && stamp == cipherId_) {
            int p = packet.FrameLength() - orvi::kPacketHeaderSize;
            std::uint8_t* payload = packet.Start() + orvi::kPacketHeaderSize;
            // Deciphers in place, with the payload as both source and target. A stamped packet
            // without a payload yields 0 and is refused.
            int plain = p > 0 ? orvi::DecryptBlock(key_.data(), payload, p, payload) : 0;
            if (plain > 0) {
                // The packet takes the length of the plain text, so bytes left over from the
                // ciphered form are not read as fields.
                packet.SetLengthField(plain + orvi::kPacketHeaderSize);
                packet.ShrinkCapacity(plain + orvi::kPacketHeaderSize);
                ok = true;
            }
        }
        if (!ok) {
            Refuse(packet.Command(), orvi::RESULT_CIPHER_ERROR, 0, std::string());
            return;
        }
    }
    std::uint16_t command = packet.Command();
    std::uint16_t sub = packet.SubCode();
    ServerState& st = State();
    if (command == orvi::CMD_HELLO && sub == orvi::SUB_HELLO_REQUEST) {
        CNvPacket reply(orvi::CMD_HELLO, orvi::SUB_HELLO_READY);
        Send(reply);
        return;
    }
    // Has to come after the hello is answered and before everything else.
    if (silentAfterHello_) return;
    if (command == orvi::CMD_LOGIN && sub == orvi::SUB_LOGIN_REQUEST) {
        HandleLogin(packet);
        return;
    }
    // Placed ahead of the login check, so test actions also work on a connection that has not
    // signed in.
    if (command == CMD_DEV_TEST) {
        DoTestAction(*this, sub, &packet, 0);
        return;
    }
    if (command == orvi::CMD_KEEPALIVE) {
        std::string letter = packet.GetString(orvi::keepalive::kStatus);
        // An empty letter, or a keepalive before login, leaves the status unchanged.
        if (loggedIn_ && !letter.empty()) status_ = letter;
        return;
    }
    if (!loggedIn_) {
        Refuse(command, orvi::RESULT_AUTH_REQUIRED, 0, std::string());
        return;
    }
    // Handlers for hello requests, login requests, test and keepalive commands are not reached, as
    // those returned above. A handler for CMD_LOGOUT does replace the built-in answer below.
    auto it = st.handlers.find(command);
    if (it != st.handlers.end() && it->second) {
        it->second(*this, packet);
        return;
    }
    if (command == orvi::CMD_LOGOUT && sub == orvi::SUB_LOGOUT_REQUEST) {
        CNvPacket reply(orvi::CMD_LOGOUT, orvi::SUB_LOGOUT_FORCED);
        reply.AddInt(0);
        // Only the reply is sent; the session stays open and signed in.
        Send(reply);
        return;
    }
    // Anything else is ignored.
}

// Leaves the session in the list, so loops over st.sessions can call this; removing it is the
// caller's task. The check of open_ makes a second call harmless and runs the close hook at most
// once.
void EndSession(ServerState& st, const std::shared_ptr<Session>& s) {
    if (!s->open_) return;
    // Cleared before the hook runs, so a Broadcast from the hook passes over this session.
    s->open_ = false;
    if (s->fd_) {
        ::shutdown(s->fd_.Get(), SHUT_RDWR);
        s->fd_.Reset();
    }
    if (s->loggedIn_ && st.closeHook) st.closeHook(*s);
}

// Each round builds the poll set under the lock, polls without it so that other threads can queue
// data, then locks again to accept, read, write and end sessions.
void ServeLoop(DevContext* ctx) {
    ServerState& st = State();
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Session>> polled;
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(st.mutex);
            if (st.stop || ctx->stopping) break;
            std::int64_t now = NowMs();
            fds.clear();
            polled.clear();
            // Entry 0 is the wake descriptor and entry 1 the listener; polled[i] belongs to fds[i
            // + 2], so both lists must grow together.
            fds.push_back(pollfd{st.wakeFd.Get(), POLLIN, 0});
            fds.push_back(pollfd{st.listenFd.Get(), POLLIN, 0});
            for (auto& s : st.sessions) {
                fds.push_back(pollfd{s->fd_.Get(), s->PollEvents(now), 0});
                polled.push_back(s);
                int due = s->NextDueMs(now);
                // Keeps the shortest wait of all sessions; -1 lets poll sleep until something
                // happens.
                if (due >= 0 && (timeout < 0 || due < timeout)) timeout = due;
            }
        }
        int n = ::poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR) break;
        std::lock_guard<std::recursive_mutex> lock(st.mutex);
        if (st.stop) break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count;
            // Reading resets the counter; the next read then fails because the descriptor does not
            // block, which ends the loop.
            while (read(st.wakeFd.Get(), &count, sizeof count) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                UniqueFd fd(::accept4(st.listenFd.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (!fd) break;
                int one = 1;
                // Without Nagle's delay small frames leave at once, and the parts of a split frame
                // are not held back.
                setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto s = std::make_shared<Session>(std::move(fd), st.nextId++);
                s->silent_ = st.newSilent;
                s->silentAfterHello_ = st.newSilentAfterHello;
                st.sessions.push_back(s);
            }
        }
        std::int64_t now = NowMs();
        // Walks the polled copy, not st.sessions, which may just have gained connections that have
        // no poll result.
        for (std::size_t i = 0; i < polled.size(); ++i) {
            auto& s = polled[i];
            if (!s->open_) continue;
            short re = fds[i + 2].revents;
            bool alive = true;
            // Hang-ups and errors also go through recv, which reports the end or the failure.
            if (re & (POLLIN | POLLHUP | POLLERR)) alive = s->ReadAndHandle();
            if (alive) alive = s->Flush(now);
            if (!alive || s->WantsClose()) EndSession(st, s);
        }
        // Sessions that only had something queued (from another thread or a delay).
        for (auto& s : st.sessions) {
            if (!s->open_) continue;
            if (!s->Flush(NowMs()) || s->WantsClose()) EndSession(st, s);
        }
        // Done after the loops, since removing entries inside them would invalidate their
        // iterators.
        st.sessions.remove_if([](const std::shared_ptr<Session>& s) { return !s->open_; });
    }
}

// Copies the pointers, so callbacks run over a list that does not change under them.
std::vector<std::shared_ptr<Session>> SessionsSnapshot() {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    std::vector<std::shared_ptr<Session>> out;
    for (auto& s : st.sessions)
        if (s->open_) out.push_back(s);
    return out;
}

// POST /_test/msg/<action>[?user=N][&ms=N][&on=0|1][&code=N]
void RegisterTestRoutes(DevContext& ctx) {
    if (!ctx.web) return;
    ctx.web->Post(R"(/_test/msg/([a-z]+))", [](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.matches[1];
        auto param = [&](const char* key, int def) {
            return req.has_param(key) ? std::atoi(req.get_param_value(key).c_str()) : def;
        };
        ServerState& st = State();
        std::lock_guard<std::recursive_mutex> lock(st.mutex);
        if (name == "newsilent") {
            const bool on = param("on", 1) != 0;
            const bool afterHello = req.has_param("after") && req.get_param_value("after") == "hello";
            // The two modes exclude each other, and on=0 clears both.
            st.newSilent = on && !afterHello;
            st.newSilentAfterHello = on && afterHello;
            res.set_content("{\"ok\":true}", "application/json");
            return;
        }
        static const std::map<std::string, std::uint16_t> kActions = {
            {"echo", kTestEcho},         {"refuse", kTestRefuse},   {"close", kTestClose},
            {"malformed", kTestMalformed}, {"split", kTestSplit},   {"incomplete", kTestIncomplete},
            {"oversize", kTestOversize}, {"silent", kTestSilent},   {"keepalive", kTestKeepAlive},
        };
        auto it = kActions.find(name);
        if (it == kActions.end()) {
            res.status = 404;
            res.set_content("{\"error\":\"unknown action\"}", "application/json");
            return;
        }
        int user = param("user", 0);
        int arg = it->second == kTestSplit ? param("ms", 200)
                  : it->second == kTestSilent ? param("on", 1)
                  : it->second == kTestRefuse ? param("code", orvi::RESULT_REQUEST_FAILED)
                                              : 0;
        int count = 0;
        for (auto& s : SessionsSnapshot()) {
            // Without a user each open session is taken; with one, only signed-in sessions of that
            // user.
            if (user != 0 && (!s->loggedIn_ || s->account_.userSeq != user)) continue;
            DoTestAction(*s, it->second, nullptr, arg);
            ++count;
        }
        st.Wake();
        res.set_content("{\"sessions\":" + std::to_string(count) + "}", "application/json");
    });
}

}  // namespace

// Takes effect with the next packet of that command; the lock keeps the map from changing during a
// lookup on the messaging thread.
void RegisterCommandHandler(std::uint16_t command, MsgCommandHandler handler) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    if (handler)
        st.handlers[command] = std::move(handler);
    else
        st.handlers.erase(command);
}

void SetAccountLookup(MsgAccountLookup lookup) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.lookup = std::move(lookup);
}

void SetLoginHook(MsgSessionHook hook) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.loginHook = std::move(hook);
}

void SetCloseHook(MsgSessionHook hook) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.closeHook = std::move(hook);
}

// The lock is held until the last call of fn returns, so the messaging thread handles no packets
// meanwhile; fn should be quick.
void ForEachSession(const std::function<void(MsgSession& session)>& fn) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    for (auto& s : SessionsSnapshot()) fn(*s);
}

int Broadcast(const std::function<std::unique_ptr<CNvPacket>(MsgSession& session)>& make,
              const MsgSession* except) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    int count = 0;
    for (auto& s : SessionsSnapshot()) {
        if (!s->loggedIn_ || s.get() == except) continue;
        // Each session needs a packet of its own, because Send enciphers it in place with that
        // session's key.
        auto packet = make(*s);
        // Counts packets that were queued, not ones the client has received.
        if (packet && s->Send(*packet)) ++count;
    }
    return count;
}

void RunTestAction(MsgSession& session, std::uint16_t action, int arg) {
    ServerState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    // The cast relies on the session being one this server created; another implementation of
    // MsgSession must not be passed.
    DoTestAction(static_cast<Session&>(session), action, nullptr, arg);
}

bool StartMessaging(DevContext& ctx) {
    ServerState& st = State();
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    int one = 1;
    // Allows binding the port again soon after a restart, while old connections are still in
    // TIME_WAIT.
    setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(ctx.config.msgPort));
    // inet_pton accepts only a numeric IPv4 address, so a host name makes the start fail. On each
    // early return fd closes the socket.
    if (inet_pton(AF_INET, ctx.config.bind.c_str(), &addr.sin_addr) != 1 ||
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd.Get(), 64) != 0)
        return false;
    socklen_t len = sizeof addr;
    // With port 0 the system picks the port, so the real number is read back from the socket.
    getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
    ctx.msgPort = ntohs(addr.sin_port);

#ifdef ORVI_DEVSERVER_HAS_DEMO_MESSAGING
    // Installed before the thread starts, so the first client already finds the handlers; clients
    // connecting meanwhile wait in the listen backlog.
    InstallDemoMessaging(ctx);
#endif
    RegisterTestRoutes(ctx);

    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    st.listenFd = std::move(fd);
    st.wakeFd.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    st.stop = false;
    // The thread keeps a pointer to ctx, which must therefore live until StopMessaging has joined
    // it. The loop's first lock waits until this function releases the mutex.
    st.thread = std::thread(ServeLoop, &ctx);
    return true;
}

void StopMessaging(DevContext& /*ctx*/) {
    ServerState& st = State();
    {
        // The lock ends with this block: the loop needs the mutex to see stop, so joining with it
        // held would deadlock.
        std::lock_guard<std::recursive_mutex> lock(st.mutex);
        st.stop = true;
        st.Wake();
    }
    if (st.thread.joinable()) st.thread.join();
    std::lock_guard<std::recursive_mutex> lock(st.mutex);
    // Close hooks of signed-in sessions run here on the caller's thread, and bytes still queued
    // are not written.
    for (auto& s : st.sessions) EndSession(st, s);
    st.sessions.clear();
    st.listenFd.Reset();
    st.wakeFd.Reset();
}

}  // namespace devserver

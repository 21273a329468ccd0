/*
 * Lets programs of one user find each other's windows by class and title and pass them messages
 * over Unix sockets. An endpoint publishes a socket file named from hashes of both names; senders
 * compute or scan for such files and hold one request and reply with each. A link thread accepts
 * connections one at a time, checks peer and names, and hands messages to the UI thread, waiting
 * there only for WM_COPYDATA. Windows of the sending process are reached through a registry
 * instead. Unregister has to wake the link thread before stopping it, since a handler may be
 * pending.
 */
#include "platform/window_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <random>

#include <openssl/evp.h>

#include "platform/message_thread.h"
#include "platform/paths.h"
#include "platform/process_value.h"
#include "platform/unique_fd.h"

namespace orvi {

namespace {

// ---- wire format ----------------------------------------------------------------------
// One request and one reply per connection, in host byte order (both ends are on this
// machine). Request: header, expected class, expected title (empty: any), payload.
// Reply: header, the endpoint's class and title.

constexpr std::uint32_t kRequestMagic = 0x314c574fu;  // "OWL1"
constexpr std::uint32_t kReplyMagic = 0x524c574fu;    // "OWLR"
// Limit for each name in both directions, tested before a string is sized from a length read off
// the socket, so a bad header can't ask for a larger buffer.
constexpr std::uint32_t kMaxNameBytes = 4096;

// The values travel on the wire, and ReadRequest accepts the range kQuery to kPost. A new kind
// goes at the end, and the upper bound there has to move with it.
enum Kind : std::uint32_t { kQuery = 1, kCopyData = 2, kCommand = 3, kClose = 4, kShow = 5, kMove = 6, kPost = 7 };
// kMismatch lets a sender go on to its next candidate. kRefused and kNotDelivered come from the
// right window and end the search.
enum Status : std::int32_t { kOk = 0, kMismatch = 1, kRefused = 2, kNotDelivered = 3 };

// Sent as raw bytes: 4+4+8+8+4+4+8 = 40, with no padding. The order and width of the fields are
// therefore the format itself, and both ends must agree on them.
struct RequestHeader {
    std::uint32_t magic = kRequestMagic;
    std::uint32_t kind = 0;
    std::uint64_t wParam = 0;
    std::uint64_t dwData = 0;
    std::uint32_t classLen = 0;
    std::uint32_t titleLen = 0;
    std::uint64_t payloadLen = 0;
};

struct ReplyHeader {
    std::uint32_t magic = kReplyMagic;
    std::int32_t status = kOk;
    std::int64_t result = 0;
    std::int32_t pid = 0;
    std::uint32_t classLen = 0;
    std::uint32_t titleLen = 0;
    // Fills the struct to 32 bytes, a multiple of its 8-byte alignment. Without it the last 4
    // bytes would be padding of undefined content, sent along with the rest.
    std::uint32_t reserved = 0;
};

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, because poll() takes a negative time-out as
// waiting for ever. With 0.9 ms left the result is 0 and poll() only looks once.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits for fd to be ready; false on timeout, error or when abortFd fires.
bool WaitFd(int fd, short events, Clock::time_point deadline, int abortFd) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {abortFd, POLLIN, 0}};
        int n = poll(fds, abortFd >= 0 ? 2 : 1, MsLeft(deadline));
        // A signal restarts the wait with the time left until the same deadline, so repeated
        // signals can't stretch it.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // The abort descriptor outranks fd: even when data is ready, an endpoint being
        // unregistered stops here.
        if (abortFd >= 0 && (fds[1].revents & POLLIN)) return false;
        // Also reached on POLLHUP or POLLERR alone; the recv() or send() that follows then reports
        // the end or the error.
        return true;
    }
}

// Loops because a stream socket may hand over a message in pieces. The deadline covers the whole
// buffer, not each piece, and size 0 succeeds without touching fd, which is how empty names and
// payloads pass.
bool ReadFull(int fd, void* buf, std::size_t size, Clock::time_point deadline, int abortFd = -1) {
    auto* p = static_cast<char*>(buf);
    while (size > 0) {
        if (!WaitFd(fd, POLLIN, deadline, abortFd)) return false;
        // The descriptor itself is in blocking mode. MSG_DONTWAIT keeps the waiting in WaitFd,
        // where the deadline and the abort descriptor can end it.
        ssize_t n = recv(fd, p, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // 0 means that the peer closed before all the bytes came, which counts as failure just
        // like an error.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const void* buf, std::size_t size, Clock::time_point deadline, int abortFd = -1) {
    auto* p = static_cast<const char*>(buf);
    while (size > 0) {
        if (!WaitFd(fd, POLLOUT, deadline, abortFd)) return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE would
        // by default end the process.
        ssize_t n = send(fd, p, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string Lower(const std::string& s) {
    std::string out = s;
    // tolower() is undefined for negative values other than EOF, and a plain char above 0x7f may
    // be negative, hence the step through unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Window classes and titles match ignoring letter case, as FindWindow matches them.
bool NameMatches(const std::string& wanted, const std::string& actual) {
    return wanted.empty() || Lower(wanted) == Lower(actual);
}

// First 8 bytes of the SHA-256 digest as 16 hex digits. Lower-casing comes first, so "Doc" and
// "DOC" lead to the same socket file, in keeping with NameMatches.
std::string HashHex16(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    std::string lower = Lower(text);
    EVP_Digest(lower.data(), lower.size(), digest, &len, EVP_sha256(), nullptr);
    std::string out;
    char buf[3];
    for (unsigned i = 0; i < 8 && i < len; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        out += buf;
    }
    return out;
}

ProcessValue<std::string>& FolderOverride() {
    // Allocated once and not freed, so it remains usable by code that runs during static
    // destruction at exit.
    static auto* folder = new ProcessValue<std::string>();
    return *folder;
}

// A socket address for path; a path too long for sun_path goes through the folder's
// descriptor (/proc/self/fd/N/name), which *dirFd then holds open as long as the
// caller keeps it.
bool MakeAddress(const std::string& path, sockaddr_un* addr, socklen_t* len, UniqueFd* dirFd) {
    dirFd->Reset();
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::string use = path;
    // sun_path holds 108 bytes on Linux, and one is kept for the closing zero: 107 characters fit
    // directly, 108 take the detour through the folder's descriptor.
    if (use.size() >= sizeof addr->sun_path) {
        std::string dir = PathParent(path);
        UniqueFd fd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd) return false;
        // With descriptor 7 and a 40-character socket name this gives 14 + 1 + 1 + 40 = 56 bytes,
        // however deep the folder lies.
        use = "/proc/self/fd/" + std::to_string(fd.Get()) + "/" + PathFileName(path);
        if (use.size() >= sizeof addr->sun_path) return false;
        *dirFd = std::move(fd);
    }
    // The memset above leaves a zero behind the copied characters, and the length given back
    // counts that zero too.
    std::memcpy(addr->sun_path, use.data(), use.size());
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + use.size() + 1);
    return true;
}

// NoWindow means that the search may go on to another file; Failed means that somebody may be
// there but the exchange did not work out.
enum class ConnectResult { Ok, NoWindow, Failed };

// Connects to the socket at path; a socket that nobody listens on is removed. A live
// endpoint whose queue of waiting connections is full is waited for until the deadline.
ConnectResult ConnectTo(const std::string& path, UniqueFd* out, Clock::time_point deadline) {
    out->Reset();
    struct stat before {};
    // lstat() does not follow a symbolic link, so a link in the folder fails the socket test
    // below. The result also serves to recognise the same file again before it is removed.
    if (lstat(path.c_str(), &before) != 0) return ConnectResult::NoWindow;
    if (!S_ISSOCK(before.st_mode)) return ConnectResult::NoWindow;
    sockaddr_un addr;
    socklen_t len = 0;
    UniqueFd dirFd;
    if (!MakeAddress(path, &addr, &len, &dirFd)) return ConnectResult::Failed;
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return ConnectResult::Failed;
    // The send time-out bounds the wait of connect() for room in that queue.
    const int ms = std::max(1, MsLeft(deadline));
    // The microsecond part is the remainder: 2500 ms become 2 s and 500000 us. The lower limit of
    // 1 ms matters because a zero time-out would mean waiting without end.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd.Get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int rc;
    do {
        rc = connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), len);
    } while (rc != 0 && errno == EINTR && MsLeft(deadline) > 0);
    // Saved at once, because closing descriptors below may overwrite errno. dirFd has to stay open
    // until connect() has resolved the /proc path.
    int err = errno;
    dirFd.Reset();
    if (rc != 0) {
        fd.Reset();
        if (err == ECONNREFUSED) {
            // Left behind by a program that died. Removed only when it is still the
            // file we tried (a new endpoint may have taken the name meanwhile) and ours.
            struct stat now {};
            if (lstat(path.c_str(), &now) == 0 && now.st_ino == before.st_ino && now.st_dev == before.st_dev &&
                now.st_uid == geteuid())
                unlink(path.c_str());
            return ConnectResult::NoWindow;
        }
        // The file vanished between lstat() and connect(), for instance because its endpoint
        // unregistered.
        if (err == ENOENT) return ConnectResult::NoWindow;
        return ConnectResult::Failed;
    }
    // The sender checks the listener too, before a single byte of the request goes out.
    if (!detail::PeerIsSameUser(fd.Get())) return ConnectResult::Failed;
    *out = std::move(fd);
    return ConnectResult::Ok;
}

struct Reply {
    ReplyHeader header;
    std::string windowClass;
    std::string title;
};

// One exchange with the endpoint at path. NoWindow: nobody there, or a window of another
// name (hash collision) there.
ConnectResult Exchange(const std::string& path, Kind kind, const std::string& wantClass, const std::string& wantTitle,
                       WPARAM wParam, std::uintptr_t dwData, const void* data, std::size_t size, int timeoutMs,
                       Reply* reply) {
    UniqueFd conn;
    // One deadline for connecting, writing and reading together. For kCopyData it also has to
    // cover the time the receiving handler takes.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ConnectResult cr = ConnectTo(path, &conn, deadline);
    if (cr != ConnectResult::Ok) return cr;
    const int fd = conn.Get();
    RequestHeader h;
    h.kind = kind;
    h.wParam = wParam;
    h.dwData = dwData;
    h.classLen = static_cast<std::uint32_t>(wantClass.size());
    h.titleLen = static_cast<std::uint32_t>(wantTitle.size());
    h.payloadLen = size;
    bool ok = WriteFull(fd, &h, sizeof h, deadline) && WriteFull(fd, wantClass.data(), wantClass.size(), deadline) &&
              WriteFull(fd, wantTitle.data(), wantTitle.size(), deadline) &&
              (size == 0 || WriteFull(fd, data, size, deadline));
    // A refused request may be answered before all of it was taken: read the reply anyway.
    (void)ok;
    ok = ReadFull(fd, &reply->header, sizeof reply->header, deadline);
    if (ok) {
        const ReplyHeader& r = reply->header;
        // The lengths are checked before the strings are resized to them. Name bytes are read only
        // from a reply that passed.
        ok = r.magic == kReplyMagic && r.classLen <= kMaxNameBytes && r.titleLen <= kMaxNameBytes;
        if (ok) {
            reply->windowClass.resize(r.classLen);
            reply->title.resize(r.titleLen);
            ok = ReadFull(fd, reply->windowClass.data(), r.classLen, deadline) &&
                 ReadFull(fd, reply->title.data(), r.titleLen, deadline);
        }
    }
    conn.Reset();
    if (!ok) return ConnectResult::Failed;
    // Any other status still returns Ok, since an endpoint did answer; callers have to look at
    // header.status themselves.
    if (reply->header.status == kMismatch) return ConnectResult::NoWindow;
    return ConnectResult::Ok;
}

// The socket files that may hold a window of that class and title.
std::vector<std::string> Candidates(const std::string& windowClass, const std::string& title) {
    std::string folder = WindowLinkFolder();
    std::vector<std::string> out;
    if (folder.empty()) return out;
    // With both names known there is exactly one possible file, so the folder isn't read. The file
    // may not exist; ConnectTo then reports NoWindow.
    if (!windowClass.empty() && !title.empty()) {
        out.push_back(PathJoin(folder, detail::LinkSocketName(windowClass, title)));
        return out;
    }
    // A class alone fixes the first 2 + 16 + 1 = 19 characters, a title alone the last 1 + 16 + 5
    // = 22. An empty name puts no condition on its part.
    std::string prefix = "w-" + (windowClass.empty() ? std::string() : HashHex16(windowClass) + "-");
    std::string suffix = title.empty() ? std::string(".sock") : "-" + HashHex16(title) + ".sock";
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(folder.c_str()), closedir);
    if (!d) return out;
    while (dirent* e = readdir(d.get())) {
        std::string name = e->d_name;
        // Valid names are 40 characters long. This check also keeps the subtraction for the suffix
        // from wrapping below zero on short entries such as ".".
        if (name.size() != detail::LinkSocketName("", "").size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        out.push_back(PathJoin(folder, name));
    }
    return out;
}

// Endpoints of this process by socket path: a send from this process to its own window
// is handled here, as the other platform calls a window of the sender's own thread
// directly (through the socket, a send from the UI thread would wait for itself).
// The message numbers a window takes as posted messages from other programs.
struct AcceptedPosts {
    std::mutex mutex;
    // Empty until AcceptPostedMessages fills it, so a new endpoint refuses every kPost request.
    std::set<unsigned> numbers;
    bool Has(unsigned n) {
        std::lock_guard<std::mutex> lock(mutex);
        return numbers.count(n) != 0;
    }
};

struct LocalEndpoint {
    std::string windowClass;
    std::string title;
    WindowHandle target;
    // Shared with the endpoint rather than copied, so a later AcceptPostedMessages also governs
    // sends from this process.
    std::shared_ptr<AcceptedPosts> accepted;
};

// The message that a posted request of this kind delivers, with its parameters; false
// when the target does not take it.
bool PostedMessage(Kind kind, std::uint64_t wParam, std::uint64_t dwData, AcceptedPosts* accepted, unsigned* message,
                   WPARAM* wp, LPARAM* lp) {
    *wp = 0;
    *lp = 0;
    switch (kind) {
        case kCommand: *message = WM_COMMAND; *wp = static_cast<WPARAM>(wParam); return true;
        case kClose: *message = WM_CLOSE; return true;
        case kShow: *message = WM_LINK_SHOW; return true;
        // The coordinates arrive as unsigned 32-bit values, and narrowing them to int32 restores
        // the sign: -10 is sent as 4294967286 and comes out as -10.
        case kMove:
            *message = WM_LINK_MOVE;
            *wp = static_cast<WPARAM>(static_cast<std::int32_t>(wParam));
            *lp = static_cast<LPARAM>(static_cast<std::int32_t>(dwData));
            return true;
        case kPost:
            // The range is tested before narrowing; 0x100000010 would otherwise shrink to 0x10 and
            // could pass as an accepted number.
            if (dwData > 0xFFFFFFFFu || !accepted || !accepted->Has(static_cast<unsigned>(dwData))) return false;
            *message = static_cast<unsigned>(dwData);
            *wp = static_cast<WPARAM>(wParam);
            return true;
        default: return false;
    }
}
std::mutex& LocalMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, LocalEndpoint>& Locals() {
    // Not freed, so an endpoint destroyed during static destruction can still take its entry out.
    static auto* m = new std::map<std::string, LocalEndpoint>();
    return *m;
}

// Hands out a copy, so LocalMutex is free again before the message goes to the window. A handler
// that unregisters its endpoint needs that mutex.
bool FindLocal(const std::string& path, LocalEndpoint* out) {
    std::lock_guard<std::mutex> lock(LocalMutex());
    auto it = Locals().find(path);
    if (it == Locals().end()) return false;
    *out = it->second;
    return true;
}

// Runs the operation on every candidate until one answers; false when none did.
template <class Fn>
bool ForEachCandidate(const std::string& windowClass, const std::string& title, Fn fn) {
    for (const auto& path : Candidates(windowClass, title)) {
        ConnectResult r = fn(path);
        if (r == ConnectResult::Ok) return true;
        // A failed exchange ends the search, because the request may have got through even though
        // no answer came; going on could deliver it to a second window.
        if (r == ConnectResult::Failed) return false;
    }
    return false;
}

bool PostOp(const std::string& windowClass, const std::string& title, Kind kind, std::uint64_t wParam,
            std::uint64_t dwData = 0) {
    return ForEachCandidate(windowClass, title, [&](const std::string& path) {
        LocalEndpoint local;
        if (FindLocal(path, &local)) {
            // An equal path proves only equal hashes, so the names are compared here as a remote
            // endpoint would compare them.
            if (!NameMatches(windowClass, local.windowClass) || !NameMatches(title, local.title))
                return ConnectResult::NoWindow;
            unsigned message = 0;
            WPARAM wp = 0;
            LPARAM lp = 0;
            if (!PostedMessage(kind, wParam, dwData, local.accepted.get(), &message, &wp, &lp))
                return ConnectResult::Failed;
            return PostToWindow(local.target, message, wp, lp) ? ConnectResult::Ok : ConnectResult::Failed;
        }
        Reply reply;
        ConnectResult r = Exchange(path, kind, windowClass, title, static_cast<WPARAM>(wParam),
                                   static_cast<std::uintptr_t>(dwData), nullptr, 0, kLinkIoTimeoutMs, &reply);
        // A refusal becomes Failed and not NoWindow, which keeps the loop from offering the
        // message to other windows.
        if (r == ConnectResult::Ok && reply.header.status != kOk) return ConnectResult::Failed;
        return r;
    });
}

// ---- the receiving side -----------------------------------------------------------------

// What the handler of one WM_COPYDATA answered; the link thread waits for it, and stops
// waiting when the endpoint is being unregistered.
struct Delivery {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    // Finished without ran means that the queued call was dropped or found no target; result
    // counts only when ran is set.
    bool ran = false;
    bool abandoned = false;
    LRESULT result = 0;
};

// Marks the delivery finished when the queued call is gone, whether it ran or was dropped.
struct DeliveryGuard {
    std::shared_ptr<Delivery> delivery;
    // Runs when the last copy of the queued closure is destroyed, so a dispatcher that discards
    // its queue wakes the link thread as surely as one that ran the call.
    ~DeliveryGuard() {
        if (!delivery) return;
        std::lock_guard<std::mutex> lock(delivery->mutex);
        delivery->finished = true;
        delivery->cv.notify_all();
    }
};

}  // namespace

// ---- endpoint -----------------------------------------------------------------------------

struct EndpointShared {
    // Guards the names, the target, both descriptors and current, which the link thread and the
    // endpoint's callers share. The accepted numbers have a mutex of their own.
    std::mutex mutex;
    std::string windowClass;
    std::string title;
    WindowHandle target;
    UniqueFd listenFd;
    UniqueFd abortFd;  // eventfd: set when unregistering, ends reads and waits at once
    std::shared_ptr<Delivery> current;
    std::shared_ptr<AcceptedPosts> accepted = std::make_shared<AcceptedPosts>();
};

class LinkThread : public MessageThread {
public:
    explicit LinkThread(std::shared_ptr<EndpointShared> shared) : shared_(std::move(shared)) {}
    // Stops the thread while the overrides and shared_ still exist; once the base destructor runs,
    // both are gone.
    ~LinkThread() override { Stop(); }
    static constexpr unsigned kCloseFd = WM_USER + 1;

protected:
    void OnMessage(ThreadMessage& message) override {
        // The message carries the descriptor's ownership.
        if (message.message == kCloseFd) UniqueFd(static_cast<int>(message.wParam)).Reset();
    }
    void AddPollFds(std::vector<pollfd>& fds) override {
        // Takes the descriptor afresh on each call, so the socket that SetTitle swapped in is used
        // from the next call on.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->listenFd) fds.push_back(pollfd{shared_->listenFd.Get(), POLLIN, 0});
    }
    void OnPollFds(const std::vector<pollfd>& fds) override {
        // AddPollFds appends its entry, and the loop counts on entry 0 not being a socket to
        // accept on.
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            // The listening socket is non-blocking, so a client that has left again makes this
            // fail instead of stopping the thread. The accepted socket doesn't inherit that mode
            // on Linux.
            UniqueFd conn(accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC));
            if (!conn) continue;
            Serve(conn.Get());
            conn.Reset();
            // Serve may have been cut short by Unregister, so a requested stop is noticed before
            // another connection is taken.
            if (StopRequested()) return;
        }
    }

private:
    // One connection: what it asks and the means to answer it.
    struct Incoming {
        int fd = -1;
        int abortFd = -1;
        Clock::time_point deadline;
        RequestHeader header;
        std::string wantClass, wantTitle;
        std::shared_ptr<std::vector<unsigned char>> payload;
    };
    enum class ReadOutcome { kRead, kBroken, kInvalid };

    void Serve(int fd) {
        if (!detail::PeerIsSameUser(fd)) return;  // refused: closed without a word
        Incoming x;
        x.fd = fd;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            // A plain copy of the number is enough: Unregister closes this descriptor only after
            // the link thread has been stopped.
            x.abortFd = shared_->abortFd.Get();
        }
        x.deadline = Clock::now() + std::chrono::milliseconds(kLinkIoTimeoutMs);
        switch (ReadRequest(x)) {
            case ReadOutcome::kBroken: return;
            case ReadOutcome::kInvalid: Answer(x, kRefused); return;
            case ReadOutcome::kRead: break;
        }
        std::string myClass, myTitle;
        WindowHandle target;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            myClass = shared_->windowClass;
            myTitle = shared_->title;
            target = shared_->target;
        }
        // Needed although the file name matched, since two names may share a hash and a scanning
        // sender may have given only one of them. An empty name matches everything.
        if (!NameMatches(x.wantClass, myClass) || !NameMatches(x.wantTitle, myTitle)) {
            Answer(x, kMismatch);
            return;
        }
        switch (x.header.kind) {
            case kQuery: Answer(x, kOk); return;
            case kCommand:
            case kClose:
            case kShow:
            case kMove:
            case kPost: PostCommand(x, target); return;
            // ReadRequest lets no unknown kind through, so only kCopyData gets past the switch.
            default: break;
        }
        LRESULT result = 0;
        const bool ran = DeliverCopyData(x, target, &result);
        Answer(x, ran ? kOk : kNotDelivered, result);
    }

    // The header, checked, then the names and the payload. kBroken: the peer went or the
    // time ran out (no answer); kInvalid: a request this end refuses.
    ReadOutcome ReadRequest(Incoming& x) {
        RequestHeader& h = x.header;
        if (!ReadFull(x.fd, &h, sizeof h, x.deadline, x.abortFd)) return ReadOutcome::kBroken;
        // Everything is checked on the header alone, before any memory is taken for names or
        // payload. The rest of a refused request stays unread, which is why Exchange reads the
        // reply even after a failed write.
        if (h.magic != kRequestMagic || h.classLen > kMaxNameBytes || h.titleLen > kMaxNameBytes ||
            h.kind < kQuery || h.kind > kPost)
            return ReadOutcome::kInvalid;
        if (h.payloadLen > kMaxLinkPayload || (h.kind != kCopyData && h.payloadLen != 0)) return ReadOutcome::kInvalid;
        x.wantClass.assign(h.classLen, '\0');
        x.wantTitle.assign(h.titleLen, '\0');
        // Held by a shared pointer because the queued call may outlive this connection: after an
        // Unregister the handler can still be reading the bytes.
        x.payload = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(h.payloadLen));
        if (!ReadFull(x.fd, x.wantClass.data(), x.wantClass.size(), x.deadline, x.abortFd) ||
            !ReadFull(x.fd, x.wantTitle.data(), x.wantTitle.size(), x.deadline, x.abortFd) ||
            !ReadFull(x.fd, x.payload->data(), x.payload->size(), x.deadline, x.abortFd))
            return ReadOutcome::kBroken;
        return ReadOutcome::kRead;
    }

    // The reply carries the endpoint's name as it is at the time of the answer.
    void Answer(const Incoming& x, Status status, LRESULT result = 0) {
        std::string myClass, myTitle;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            myClass = shared_->windowClass;
            myTitle = shared_->title;
        }
        ReplyHeader reply;
        reply.pid = static_cast<std::int32_t>(getpid());
        reply.status = status;
        reply.result = result;
        reply.classLen = static_cast<std::uint32_t>(myClass.size());
        reply.titleLen = static_cast<std::uint32_t>(myTitle.size());
        // A fresh time limit, since a WM_COPYDATA handler may have used up more than the one set
        // for reading the request.
        auto wd = Clock::now() + std::chrono::milliseconds(kLinkIoTimeoutMs);
        // The chain stops at the first write that fails. The sender then sees a short reply, and
        // nothing is left to be done on this side.
        WriteFull(x.fd, &reply, sizeof reply, wd, x.abortFd) &&
            WriteFull(x.fd, myClass.data(), myClass.size(), wd, x.abortFd) &&
            WriteFull(x.fd, myTitle.data(), myTitle.size(), wd, x.abortFd);
    }

    // WM_COMMAND and WM_CLOSE are answered before the message is queued: its handler may
    // end the window, and with it this endpoint, before an answer written afterwards got out.
    void PostCommand(const Incoming& x, const WindowHandle& target) {
        unsigned message = 0;
        WPARAM wp = 0;
        LPARAM lp = 0;
        if (!PostedMessage(static_cast<Kind>(x.header.kind), x.header.wParam, x.header.dwData,
                           shared_->accepted.get(), &message, &wp, &lp)) {
            Answer(x, kRefused);
            return;
        }
        // Tested now because the answer precedes the post; once kOk is out, a failure can no
        // longer be reported. To the sender kOk means taken, not handled.
        if (!target.IsWindow() || !GetUiDispatcher()) {
            Answer(x, kNotDelivered);
            return;
        }
        Answer(x, kOk);
        PostToWindow(target, message, wp, lp);
    }

    // WM_COPYDATA: handled on the UI thread while the sender waits for the result. False
    // when the handler did not run (no dispatcher, the window gone, unregistered meanwhile).
    bool DeliverCopyData(const Incoming& x, const WindowHandle& target, LRESULT* result) {
        auto dispatcher = GetUiDispatcher();
        auto delivery = std::make_shared<Delivery>();
        {
            // Makes the delivery visible to Unregister, which can then abandon it. This comes
            // before the post, so the handler can't start while the delivery is still unknown.
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->current = delivery;
        }
        bool posted = false;
        if (dispatcher) {
            // The only lasting reference must be the one in the closure, so this one ends with the
            // block, before the wait. Held longer, it would keep finished unset. Copies of the
            // closure share one guard and can't report early.
            auto guard = std::make_shared<DeliveryGuard>();
            guard->delivery = delivery;
            WPARAM wParam = static_cast<WPARAM>(x.header.wParam);
            std::uintptr_t dwData = static_cast<std::uintptr_t>(x.header.dwData);
            auto payload = x.payload;
            posted = dispatcher->Post([guard, target, wParam, dwData, payload] {
                Delivery& d = *guard->delivery;
                {
                    // Released again before the handler runs, because a handler that unregisters
                    // the endpoint makes Unregister lock this same mutex.
                    std::lock_guard<std::mutex> lock(d.mutex);
                    if (d.abandoned) return;
                }
                // Looked up at the moment of the call, as the window may have gone while the
                // message was queued. Returning here leaves ran false, which the sender gets as
                // kNotDelivered.
                MessageTarget* t = target.Target();
                if (!t) return;
                COPYDATASTRUCT cds;
                cds.dwData = dwData;
                cds.cbData = static_cast<std::uint32_t>(payload->size());
                cds.lpData = payload->empty() ? nullptr : payload->data();
                LRESULT r = t->OnWindowMessage(WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds));
                // Set before the guard's destructor sets finished, so a link thread woken by
                // finished finds ran and result in place.
                std::lock_guard<std::mutex> lock(d.mutex);
                d.ran = true;
                d.result = r;
            });
        }
        bool ran = false;
        if (posted) {
            std::unique_lock<std::mutex> lock(delivery->mutex);
            // Ends on the guard or on Unregister, not on a time limit: a sender that has given up
            // doesn't free this thread. The condition also covers a call that finished before the
            // wait began.
            delivery->cv.wait(lock, [&] { return delivery->finished || delivery->abandoned; });
            ran = delivery->ran;
            *result = delivery->result;
        }
        // Taken only after the delivery's mutex has been released. Unregister locks the two in the
        // order shared, then delivery, and nesting them the other way round could deadlock.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->current.reset();
        return ran;
    }

    std::shared_ptr<EndpointShared> shared_;
};

struct WindowLinkEndpoint::Impl {
    // Lock order: this one first, then shared->mutex or LocalMutex, which are not nested in each
    // other.
    std::mutex opMutex;  // one Register / SetTitle / Unregister at a time
    std::shared_ptr<EndpointShared> shared = std::make_shared<EndpointShared>();
    std::unique_ptr<LinkThread> thread;
    std::string path;  // socket file while registered
    ino_t ino = 0;     // its inode
    bool registered = false;
};

namespace {

// Creates a listening socket at path, unless a live window holds it. None on failure;
// *ino receives the socket file's inode.
UniqueFd Listen(const std::string& path, ino_t* ino) {
    std::string folder = PathParent(path);
    // A socket left behind by a dead program goes; a live one keeps its name.
    {
        Reply reply;
        // Empty names match any window, so Ok means that the path is in use, even by a window with
        // colliding hashes. A query is answered by the link thread alone, so asking an endpoint of
        // this process from its UI thread doesn't block. Asking also clears a dead socket away.
        ConnectResult r = Exchange(path, kQuery, {}, {}, 0, 0, nullptr, 0, kLinkIoTimeoutMs, &reply);
        if (r == ConnectResult::Ok) return UniqueFd();
        struct stat st {};
        // Somebody may be there but slow, so the name is left alone. If the file has gone in the
        // meantime, publishing can go ahead.
        if (r == ConnectResult::Failed && lstat(path.c_str(), &st) == 0) return UniqueFd();
    }
    std::random_device rd;
    // The "t-" prefix keeps the unfinished socket out of the scan in Candidates. Process id and
    // random number keep two endpoints from using the same temporary name.
    std::string tmp = PathJoin(folder, "t-" + std::to_string(getpid()) + "-" + std::to_string(rd() & 0xffffff) + ".sock");
    sockaddr_un addr;
    socklen_t len = 0;
    UniqueFd dirFd;
    if (!MakeAddress(tmp, &addr, &len, &dirFd)) return UniqueFd();
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    bool ok = fd && bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), len) == 0;
    dirFd.Reset();
    // Comes before listen(), so nobody can connect while the file still has the mode that bind()
    // gave it.
    if (ok) chmod(tmp.c_str(), 0600);
    ok = ok && listen(fd.Get(), 16) == 0;
    // Published under its name only now that it listens; link() refuses a name that a
    // racing endpoint took first.
    if (ok && link(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        if (errno == EEXIST) {
            Reply reply;
            // The name was taken after the first check. If its holder is dead, this exchange has
            // removed the file and one more link() can succeed; a live holder makes the
            // registration fail.
            if (Exchange(path, kQuery, {}, {}, 0, 0, nullptr, 0, kLinkIoTimeoutMs, &reply) == ConnectResult::NoWindow)
                ok = link(tmp.c_str(), path.c_str()) == 0;
        }
    }
    // After a successful link() both names stand for the same socket, so dropping the temporary
    // one leaves it reachable under path.
    unlink(tmp.c_str());
    struct stat st {};
    if (ok && lstat(path.c_str(), &st) != 0) ok = false;
    if (!ok) return UniqueFd();
    *ino = st.st_ino;
    return fd;
}

// Removes the socket file when it is still the one this endpoint published.
void RemoveSocketFile(const std::string& path, ino_t ino) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && st.st_ino == ino) unlink(path.c_str());
}

}  // namespace

WindowLinkEndpoint::WindowLinkEndpoint() : impl_(std::make_unique<Impl>()) {}

WindowLinkEndpoint::~WindowLinkEndpoint() { Unregister(); }

bool WindowLinkEndpoint::Register(const std::string& windowClass, const std::string& title,
                                  const WindowHandle& target) {
    // Publishes the socket, starts the thread and enters the window in the registry, in that
    // order. A failure leaves nothing published, and an endpoint already registered has to be
    // unregistered before it can take another name.
    std::lock_guard<std::mutex> op(impl_->opMutex);
    if (impl_->registered) return false;
    std::string folder = WindowLinkFolder();
    if (folder.empty()) return false;
    std::string path = PathJoin(folder, detail::LinkSocketName(windowClass, title));
    ino_t ino = 0;
    UniqueFd fd = Listen(path, &ino);
    if (!fd) return false;
    auto& shared = *impl_->shared;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.windowClass = windowClass;
        shared.title = title;
        shared.target = target;
        shared.listenFd = std::move(fd);
        // A new eventfd for each registration. It is never read back, so one that was signalled
        // would stay readable and end every later wait at once.
        shared.abortFd.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    }
    // Clients may already have connected, since the file is public by now; they wait in the listen
    // queue until the thread accepts them.
    impl_->thread = std::make_unique<LinkThread>(impl_->shared);
    if (!impl_->thread->Start()) {
        impl_->thread.reset();
        RemoveSocketFile(path, ino);
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.listenFd.Reset();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(LocalMutex());
        Locals()[path] = LocalEndpoint{windowClass, title, target, shared.accepted};
    }
    impl_->path = path;
    impl_->ino = ino;
    impl_->registered = true;
    return true;
}

// The new socket is published before the old file goes, so the window stays reachable under one
// name or the other. When the new name can't be had, nothing has changed and the old title stays
// in force.
bool WindowLinkEndpoint::SetTitle(const std::string& title) {
    std::lock_guard<std::mutex> op(impl_->opMutex);
    if (!impl_->registered) return false;
    auto& shared = *impl_->shared;
    std::string windowClass;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.title == title) return true;
        windowClass = shared.windowClass;
    }
    std::string path = PathJoin(WindowLinkFolder(), detail::LinkSocketName(windowClass, title));
    if (path == impl_->path) {
        // Only the letter case changed: same socket.
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.title = title;
    } else {
        ino_t ino = 0;
        UniqueFd fd = Listen(path, &ino);
        if (!fd) return false;
        // Keeps the old descriptor until the post succeeds and is released only then. Without the
        // Release it would be closed twice; if the post fails, it is closed here on leaving.
        UniqueFd old;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            old = std::move(shared.listenFd);
            shared.listenFd = std::move(fd);
            shared.title = title;
        }
        RemoveSocketFile(impl_->path, impl_->ino);
        impl_->ino = ino;
        // The thread may be waiting on the old socket: it closes it itself.
        if (impl_->thread->Post(LinkThread::kCloseFd, static_cast<WPARAM>(old.Get()))) old.Release();
    }
    std::lock_guard<std::mutex> lock(LocalMutex());
    // The target is read without the shared mutex: only Register and Unregister change it, and
    // opMutex keeps both out.
    LocalEndpoint local{windowClass, title, shared.target, shared.accepted};
    Locals().erase(impl_->path);
    Locals()[path] = local;
    impl_->path = path;
    return true;
}

void WindowLinkEndpoint::Unregister() {
    std::lock_guard<std::mutex> op(impl_->opMutex);
    if (!impl_->registered) return;
    auto& shared = *impl_->shared;
    {
        // Entry and file go first, so no new sender finds the window while the link thread is
        // being wound up.
        std::lock_guard<std::mutex> lock(LocalMutex());
        Locals().erase(impl_->path);
    }
    RemoveSocketFile(impl_->path, impl_->ino);
    {
        // Releases a link thread that waits for a handler or a slow peer.
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.abortFd) {
            // An eventfd takes exactly 8 bytes, and a value above 0 makes it readable. It stays
            // so, which ends the current wait and each later one on this connection.
            std::uint64_t one = 1;
            ssize_t n = write(shared.abortFd.Get(), &one, sizeof one);
            (void)n;
        }
        if (shared.current) {
            std::lock_guard<std::mutex> dl(shared.current->mutex);
            shared.current->abandoned = true;
            shared.current->cv.notify_all();
        }
    }
    // Called without the shared mutex, because the link thread takes it in AddPollFds, Answer and
    // DeliverCopyData and could not finish otherwise.
    impl_->thread->Stop();
    impl_->thread.reset();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.current) {
        std::lock_guard<std::mutex> dl(shared.current->mutex);
        shared.current->abandoned = true;
    }
    // Closed only after the thread is gone, since it polls these descriptors by number.
    shared.listenFd.Reset();
    shared.abortFd.Reset();
    shared.target = WindowHandle();
    impl_->path.clear();
    impl_->registered = false;
}

bool WindowLinkEndpoint::IsRegistered() const {
    std::lock_guard<std::mutex> op(impl_->opMutex);
    return impl_->registered;
}

std::string WindowLinkEndpoint::WindowClass() const {
    std::lock_guard<std::mutex> lock(impl_->shared->mutex);
    return impl_->shared->windowClass;
}

std::string WindowLinkEndpoint::Title() const {
    std::lock_guard<std::mutex> lock(impl_->shared->mutex);
    return impl_->shared->title;
}

// ---- senders ------------------------------------------------------------------------------

std::string WindowLinkFolder() {
    // An override is returned as it is, without creating the folder. An empty result means that no
    // folder can be had: Register then fails and senders find nothing.
    std::string folder = FolderOverride().Get();
    if (!folder.empty()) return folder;
    std::string runtime = UserRuntimeDir();
    if (runtime.empty()) return {};
    std::string dir = PathJoin(runtime, "windows");
    if (!MakePrivateDir(dir)) return {};
    return dir;
}

std::vector<LinkWindow> FindLinkWindows(const std::string& windowClass, const std::string& title) {
    std::vector<LinkWindow> out;
    for (const auto& path : Candidates(windowClass, title)) {
        LocalEndpoint local;
        if (FindLocal(path, &local)) {
            if (NameMatches(windowClass, local.windowClass) && NameMatches(title, local.title))
                out.push_back(LinkWindow{local.windowClass, local.title, getpid(), path});
            continue;
        }
        Reply reply;
        // A candidate that fails is left out and the scan goes on, so one stuck program costs its
        // time-out but not the list. Class and title come from the reply, in the owner's own
        // spelling.
        if (Exchange(path, kQuery, windowClass, title, 0, 0, nullptr, 0, kLinkIoTimeoutMs, &reply) ==
                ConnectResult::Ok &&
            reply.header.status == kOk)
            out.push_back(LinkWindow{reply.windowClass, reply.title, static_cast<pid_t>(reply.header.pid), path});
    }
    return out;
}

bool FindLinkWindow(const std::string& windowClass, const std::string& title, LinkWindow* found) {
    for (const auto& path : Candidates(windowClass, title)) {
        LocalEndpoint local;
        if (FindLocal(path, &local)) {
            if (!NameMatches(windowClass, local.windowClass) || !NameMatches(title, local.title)) continue;
            // A null found turns the call into a plain test for existence.
            if (found) *found = LinkWindow{local.windowClass, local.title, getpid(), path};
            return true;
        }
        Reply reply;
        if (Exchange(path, kQuery, windowClass, title, 0, 0, nullptr, 0, kLinkIoTimeoutMs, &reply) ==
                ConnectResult::Ok &&
            reply.header.status == kOk) {
            if (found) *found = LinkWindow{reply.windowClass, reply.title, static_cast<pid_t>(reply.header.pid), path};
            return true;
        }
    }
    return false;
}

bool SendLinkCopyData(const std::string& windowClass, const std::string& title, WPARAM wParam,
                      std::uintptr_t dwData, const void* data, std::size_t size, LRESULT* result, int timeoutMs) {
    // Checks the limit that the receiver enforces too, so an oversized payload fails here without
    // a connection. Null data is fine as long as size is 0.
    if (size > kMaxLinkPayload || (size > 0 && !data)) return false;
    return ForEachCandidate(windowClass, title, [&](const std::string& path) {
        LocalEndpoint local;
        if (FindLocal(path, &local)) {
            if (!NameMatches(windowClass, local.windowClass) || !NameMatches(title, local.title))
                return ConnectResult::NoWindow;
            // For an own window the receiver gets the caller's buffer itself and not a copy, and
            // timeoutMs plays no part.
            COPYDATASTRUCT cds;
            cds.dwData = dwData;
            cds.cbData = static_cast<std::uint32_t>(size);
            cds.lpData = size ? data : nullptr;
            return SendToWindow(local.target, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&cds), result)
                       ? ConnectResult::Ok
                       : ConnectResult::Failed;
        }
        Reply reply;
        // When the time runs out the call fails, though the handler at the other end may still
        // run. *result is written only after a kOk answer.
        ConnectResult r = Exchange(path, kCopyData, windowClass, title, wParam, dwData, data, size, timeoutMs, &reply);
        if (r != ConnectResult::Ok) return r;
        if (reply.header.status != kOk) return ConnectResult::Failed;
        if (result) *result = static_cast<LRESULT>(reply.header.result);
        return ConnectResult::Ok;
    });
}

bool PostLinkCommand(const std::string& windowClass, const std::string& title, WPARAM id) {
    return PostOp(windowClass, title, kCommand, id);
}

bool PostLinkClose(const std::string& windowClass, const std::string& title) {
    return PostOp(windowClass, title, kClose, 0);
}

bool PostLinkShow(const std::string& windowClass, const std::string& title) {
    return PostOp(windowClass, title, kShow, 0);
}

bool PostLinkMove(const std::string& windowClass, const std::string& title, int x, int y) {
    // x travels in wParam and y in dwData, each as 32 bits, so a negative position keeps its bit
    // pattern until PostedMessage turns it back: y = -5 goes out as 4294967291.
    return PostOp(windowClass, title, kMove, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

bool PostLinkMessage(const std::string& windowClass, const std::string& title, unsigned message, WPARAM wParam) {
    // The message number takes the dwData place, and the receiver looks it up among its accepted
    // numbers; one that isn't listed makes this return false.
    return PostOp(windowClass, title, kPost, wParam, message);
}

void WindowLinkEndpoint::AcceptPostedMessages(const std::vector<unsigned>& numbers) {
    AcceptedPosts& a = *impl_->shared->accepted;
    std::lock_guard<std::mutex> lock(a.mutex);
    // Replaces the earlier set instead of adding to it, so an empty list turns posted messages
    // off. It works before or after Register, because the registry entry shares this object.
    a.numbers = std::set<unsigned>(numbers.begin(), numbers.end());
}

namespace detail {

// An empty string brings back the folder under the user's runtime directory.
void SetWindowLinkFolderForTesting(const std::string& folder) { FolderOverride().Set(folder); }

// Compares the user id that the kernel recorded for the other end, which the peer can't set
// through the data it sends. If it can't be read, the peer counts as a stranger.
bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == geteuid();
}

std::string LinkSocketName(const std::string& windowClass, const std::string& title) {
    // Fixed length of 2 + 16 + 1 + 16 + 5 = 40 characters, on which Candidates relies when it
    // filters by length, prefix and suffix. An empty name is hashed like any other.
    return "w-" + HashHex16(windowClass) + "-" + HashHex16(title) + ".sock";
}

}  // namespace detail

}  // namespace orvi

/*
 * Runs both ends of a link that lets processes find windows by class and title and send them
 * messages over Unix sockets. An endpoint registers a name pair for a message target; senders look
 * the pair up and either wait for the handler's answer or post without waiting. The second process
 * is a helper program that reports through its exit code and through files in the temporary home.
 * Handlers of this process run on the test's own thread, so a test has to pump the fixture's
 * dispatcher while a helper waits for an answer.
 */
#include "platform/window_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Handed to the helper as --uid in the test that itself needs root, so the two sides run under
// different users.
constexpr uid_t kNobody = 65534;

// An owned copy of one message. The block behind a WM_COPYDATA pointer may be used only while the
// message is handled, and the tests look at it later. For other messages dwData and bytes keep
// their defaults.
struct Received {
    unsigned message = 0;
    WPARAM wParam = 0;
    std::uintptr_t dwData = 0;
    std::string bytes;
};

class Window : public MessageTarget {
public:
    // Detaches here rather than leaving it to a base destructor, so it happens while the vector
    // and the override still exist.
    ~Window() override { DetachHandle(); }
    // The answer depends on the payload, which lets a test prove that it came from this handler:
    // 10 bytes give 0x1234 + 10 = 4670, a message without bytes gives 4660.
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        Received r;
        r.message = message;
        r.wParam = wParam;
        if (message == WM_COPYDATA) {
            auto* cds = reinterpret_cast<PCOPYDATASTRUCT>(lParam);
            r.dwData = cds->dwData;
            // An empty block may come with a null pointer, so the pointer is used only when there
            // is a length.
            if (cds->cbData) r.bytes.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        }
        seen.push_back(r);
        return static_cast<LRESULT>(0x1234 + r.bytes.size());
    }
    // Needs no lock as long as the handler runs on the thread that pumps the dispatcher, which is
    // also the one that reads this.
    std::vector<Received> seen;
};

class WindowLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
    }
    void TearDown() override {
        // What is still listed here was never waited for, such as a helper that timed out or one
        // that serves until it is killed. The wait after the kill keeps it from staying behind as
        // a zombie.
        for (pid_t pid : helpers) {
            kill(pid, SIGKILL);
            WaitProcess(pid, 5000);
        }
        ui->Shutdown();
        SetUiDispatcher(nullptr);
        // The folder is state of the whole process, so a test that set its own must not pass it on
        // to the next.
        detail::SetWindowLinkFolderForTesting({});
    }

    pid_t Helper(std::vector<std::string> args) {
        args.insert(args.begin(), ORVI_LINK_HELPER);
        pid_t pid = SpawnProcess(args);
        EXPECT_GT(pid, 0);
        // A failed spawn must stay out of the list: TearDown would pass the value to kill(), where
        // -1 means every process we may signal and 0 our own process group.
        if (pid > 0) helpers.push_back(pid);
        return pid;
    }
    // Pumps the UI thread until the helper ends; its exit code, or -1 on timeout.
    int PumpUntilExit(pid_t pid, int ms = 10000) {
        int code = -1;
        // A zero timeout makes each wait a mere poll, so the loop goes on handling messages
        // between polls. Blocking here would starve a helper whose send waits for our handler.
        bool ended = ui->RunUntil([&] { return WaitProcess(pid, 0, &code); }, ms);
        // Once waited for, the pid may be given to an unrelated process, so TearDown must no
        // longer know it. After a timeout it stays listed and is killed there.
        if (ended) helpers.erase(std::find(helpers.begin(), helpers.end(), pid));
        return ended ? code : -1;
    }
    // Blocks without running the dispatcher. Use it for a helper that needs nothing from our
    // handler, or where the handler must not get a chance to run; a helper waiting for an answer
    // needs PumpUntilExit.
    int WaitExit(pid_t pid) {
        int code = -1;
        if (!WaitProcess(pid, 10000, &code)) return -1;
        helpers.erase(std::find(helpers.begin(), helpers.end(), pid));
        return code;
    }
    // Polls because the file is made by another process. The deadline is checked after a failed
    // stat, so a file that is already there counts even when no time is left.
    bool WaitFor(const std::string& path, int ms = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        struct stat st {};
        while (stat(path.c_str(), &st) != 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::string Read(const std::string& path) {
        std::string s;
        // The result is not checked; a file that can't be read shows up as a mismatch where the
        // caller compares the text.
        ReadFile(path, s);
        return s;
    }

    // Declared first, so it is set up before the other members and outlives them, and the
    // temporary home exists before SetUp runs.
    test::TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    std::vector<pid_t> helpers;
};

TEST_F(WindowLinkTest, SocketNamesAreSafeAndShort) {
    std::string a = detail::LinkSocketName("ORVIMessager", "Quen");
    EXPECT_EQ(a, detail::LinkSocketName("orvimessager", "QUEN"));  // FindWindow ignores case
    EXPECT_NE(a, detail::LinkSocketName("ORVIMessager", "Quen2"));
    // Class and title are not interchangeable: the same two words swapped name another window.
    EXPECT_NE(a, detail::LinkSocketName("Quen", "ORVIMessager"));
    for (const std::string& title : {std::string("../../x"), std::string(5000, 't'), std::string("a\0b", 3),
                                     std::string("메신저/업그레이드")}) {
        std::string name = detail::LinkSocketName("c", title);
        // A fixed length keeps a 5000-character title from making the socket path any longer than
        // a short one does.
        EXPECT_EQ(name.size(), a.size());
        // The permitted characters include no slash, so a title such as "../../x" can't lead out
        // of the link folder.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdefw-.sock"), std::string::npos) << name;
    }
}

TEST_F(WindowLinkTest, AnotherProcessSendsToOurWindowAndWaitsForTheHandler) {
    Window window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register("ORVIMessager", "Quen", window.GetTargetHandle()));
    EXPECT_FALSE(endpoint.Register("ORVIMessager", "Quen", window.GetTargetHandle()));  // once only
    std::string out = home.Join("result");
    pid_t pid = Helper({"send", "ORVIMessager", "Quen", "1", "record \xED\x95\x9C", out});
    EXPECT_EQ(PumpUntilExit(pid), 0);
    // The helper's send ends after the handler has answered, so the message is already recorded
    // and needs no more pumping.
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].message, WM_COPYDATA);
    EXPECT_EQ(window.seen[0].dwData, 1u);
    EXPECT_EQ(window.seen[0].wParam, 0u);
    EXPECT_EQ(window.seen[0].bytes, "record \xED\x95\x9C");
    // The payload is 7 ASCII bytes plus one Korean character of 3 bytes, 10 in all, so the file
    // holds "4670".
    EXPECT_EQ(Read(out), std::to_string(0x1234 + 10));  // the handler's answer reached the sender

    // By title alone, as the updater finds the messenger; and by class alone.
    pid = Helper({"post", "", "quen", "32804"});
    EXPECT_EQ(PumpUntilExit(pid), 0);
    // A post does not wait for the handler, so the helper may end before the message is handled.
    // The pump goes on until it arrives; the assertion below catches a timeout.
    ui->RunUntil([&] { return window.seen.size() == 2; }, 2000);
    ASSERT_EQ(window.seen.size(), 2u);
    EXPECT_EQ(window.seen[1].message, WM_COMMAND);
    EXPECT_EQ(window.seen[1].wParam, 32804u);
    pid = Helper({"find", "ORVIMESSAGER", ""});
    EXPECT_EQ(PumpUntilExit(pid), 0);
    // Both given parts have to match: the class fits here but the title does not, so the helper
    // exits with 1.
    pid = Helper({"find", "ORVIMessager", "Other"});
    EXPECT_EQ(PumpUntilExit(pid), 1);
}

TEST_F(WindowLinkTest, WeSendToAWindowOfAnotherProcess) {
    std::string log = home.Join("log");
    pid_t pid = Helper({"serve", "ORVIVoice", "ORVIVoice", log});
    // The helper registers its window in its own time. Without waiting for this file, the lookup
    // below could run too early.
    ASSERT_TRUE(WaitFor(log + ".ready"));
    LinkWindow found;
    ASSERT_TRUE(FindLinkWindow("ORVIVoice", "ORVIVoice", &found));
    EXPECT_EQ(found.windowClass, "ORVIVoice");
    EXPECT_EQ(found.pid, pid);
    // Empty strings match any class and any title, and this is the one window in the folder.
    ASSERT_TRUE(FindLinkWindow("", "", &found));
    EXPECT_EQ(FindLinkWindows("orvivoice", "").size(), 1u);

    // A 1508-byte record with zero bytes in it, and a large block.
    std::string record(1508, '\0');
    // Every seventh byte gets the low byte of its index, for instance 7 at 7, 252 at 252 and 3 at
    // 259; the rest stay zero. The first byte is zero too, so code that took the record for a C
    // string would see an empty one.
    for (std::size_t i = 0; i < record.size(); i += 7) record[i] = static_cast<char>(i & 0xff);
    LRESULT result = 0;
    ASSERT_TRUE(SendLinkCopyData("ORVIVoice", "ORVIVoice", 0, 1, record.data(), record.size(), &result));
    // The helper answers with dwData * 1000 plus the size, here 2508, which shows that both values
    // arrived.
    EXPECT_EQ(result, 1 * 1000 + 1508);
    // The send returned after the handler: its effects are already there.
    EXPECT_EQ(Read(log + ".payload"), record);
    // The largest payload allowed, 1048576 bytes as the log below spells out, must still pass; the
    // answer is then 3000 + 1048576 = 1051576.
    std::string big(kMaxLinkPayload, 'b');
    ASSERT_TRUE(SendLinkCopyData("", "ORVIVoice", 5, 3, big.data(), big.size(), &result));
    EXPECT_EQ(result, static_cast<LRESULT>(3 * 1000 + big.size()));
    // A null pointer is fine with a length of zero; the answer is 9 * 1000 + 0.
    ASSERT_TRUE(SendLinkCopyData("ORVIVoice", "", 0, 9, nullptr, 0, &result));
    EXPECT_EQ(result, 9000);
    // One byte over the limit is refused. That byte is the string's terminating NUL, so the length
    // given still lies within its storage. The log below has no line for this send.
    EXPECT_FALSE(SendLinkCopyData("ORVIVoice", "ORVIVoice", 0, 1, big.data(), big.size() + 1, &result));

    EXPECT_TRUE(PostLinkCommand("ORVIVoice", "ORVIVoice", IDOK));
    // The close ends the helper, so it has to be the last message.
    EXPECT_TRUE(PostLinkClose("ORVIVoice", "ORVIVoice"));
    EXPECT_EQ(WaitExit(pid), 0);
    // Read after the helper's exit, when nothing more can be added. The lines stand in the order
    // of the calls, with dwData, size and wParam for a copy, and IDOK is the 1 of the command.
    EXPECT_EQ(Read(log), "copy 1 1508 w0\ncopy 3 1048576 w5\ncopy 9 0 w0\ncommand 1\nclose\n");
    // A window that ended cleanly is gone, and so is its socket.
    EXPECT_FALSE(FindLinkWindow("ORVIVoice", "ORVIVoice"));
    struct stat st {};
    EXPECT_NE(stat(PathJoin(WindowLinkFolder(), detail::LinkSocketName("ORVIVoice", "ORVIVoice")).c_str(), &st), 0);
}

TEST_F(WindowLinkTest, FoldersTooLongForASocketAddressStillWork) {
    // 100 + 1 + 40 characters are already more than the 108 bytes Linux has for a socket path,
    // before the home folder and the socket name are added.
    std::string folder = home.Join(std::string(100, 'd') + "/" + std::string(40, 'e'));
    ASSERT_TRUE(MakePrivateDir(folder));
    detail::SetWindowLinkFolderForTesting(folder);
    // Guards the premise: with a path that fits, the test would pass without trying the long case.
    ASSERT_GT(PathJoin(folder, detail::LinkSocketName("C", "T")).size(), sizeof(sockaddr_un::sun_path));
    Window window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register("C", "T", window.GetTargetHandle()));
    std::string out = home.Join("r");
    // The folder set above holds for this process only, so the helper has to be told of it.
    pid_t pid = Helper({"--folder", folder, "send", "C", "T", "3", "long way", out});
    EXPECT_EQ(PumpUntilExit(pid), 0);
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].bytes, "long way");
}

TEST_F(WindowLinkTest, MissingAndStaleWindowsAreNoWindows) {
    EXPECT_FALSE(FindLinkWindow("ORVIMessager", "Quen"));
    EXPECT_FALSE(FindLinkWindow("", ""));
    EXPECT_TRUE(FindLinkWindows("", "").empty());
    // A marker that a failed send must leave as it is, so that a caller can't take a leftover for
    // an answer.
    LRESULT result = 77;
    EXPECT_FALSE(SendLinkCopyData("ORVIMessager", "Quen", 0, 1, "x", 1, &result));
    EXPECT_EQ(result, 77);
    EXPECT_FALSE(PostLinkCommand("", "ORVI_MESSENGER_CLIENT", IDOK));
    EXPECT_FALSE(PostLinkClose("ORVIMessager", ""));

    // A socket left by a program that died: bound, never listened, closed.
    std::string path = PathJoin(WindowLinkFolder(), detail::LinkSocketName("ORVIMessager", "Quen"));
    // Closing a bound socket does not remove its file, and a connect to it is refused. That is the
    // state a killed program leaves.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds, so the zero from the initializer still
    // ends the path.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The lookup itself does the cleaning: the file is there before it and gone after it.
    EXPECT_FALSE(FindLinkWindow("", "Quen"));
    EXPECT_NE(stat(path.c_str(), &st), 0);  // removed

    // A new window takes over a stale name.
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding the same path again works because the lookup removed the file; bind fails on a path
    // that exists.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    Window window;
    WindowLinkEndpoint endpoint;
    // No lookup ran since the second bind, so Register has to deal with the leftover file by
    // itself.
    EXPECT_TRUE(endpoint.Register("ORVIMessager", "Quen", window.GetTargetHandle()));
    EXPECT_TRUE(FindLinkWindow("ORVIMessager", "Quen"));
}

TEST_F(WindowLinkTest, OneLiveWindowPerClassAndTitle) {
    Window a, b;
    // Declared after the windows and so destroyed before them: the endpoints unregister while
    // their targets still exist.
    WindowLinkEndpoint first, second;
    ASSERT_TRUE(first.Register("C", "T", a.GetTargetHandle()));
    // Differs from the first in letter case alone, which makes it the same name.
    EXPECT_FALSE(second.Register("c", "t", b.GetTargetHandle()));
    // The refusal above leaves the endpoint unregistered and usable, so it can take another title.
    EXPECT_TRUE(second.Register("C", "T2", b.GetTargetHandle()));
    EXPECT_EQ(FindLinkWindows("C", "").size(), 2u);
}

TEST_F(WindowLinkTest, TitleChangesAndUnregisteringAreSeenAtOnce) {
    Window window;
    std::string out = home.Join("r");
    {
        WindowLinkEndpoint endpoint;
        ASSERT_TRUE(endpoint.Register("ORVIMessager", "Login", window.GetTargetHandle()));
        // Worked out before the rename, as the check below needs the path of the name that is
        // given up.
        std::string oldPath = PathJoin(WindowLinkFolder(), detail::LinkSocketName("ORVIMessager", "Login"));
        ASSERT_TRUE(endpoint.SetTitle("Quen"));
        EXPECT_EQ(endpoint.Title(), "Quen");
        EXPECT_FALSE(FindLinkWindow("", "Login"));
        struct stat st {};
        EXPECT_NE(stat(oldPath.c_str(), &st), 0);
        pid_t pid = Helper({"send", "ORVIMessager", "Quen", "4", "after rename", out});
        EXPECT_EQ(PumpUntilExit(pid), 0);
        ASSERT_EQ(window.seen.size(), 1u);
        EXPECT_EQ(window.seen[0].bytes, "after rename");
        pid = Helper({"find", "", "Login"});
        EXPECT_EQ(PumpUntilExit(pid), 1);
        // "QUEN" and "Quen" share one socket name, so this rename meets the endpoint's own socket
        // and must not count it as taken by another window.
        EXPECT_TRUE(endpoint.SetTitle("QUEN"));  // letter case only
        EXPECT_TRUE(FindLinkWindow("", "quen"));
    }
    // The endpoint ended with the block above, and its name must be gone without any pumping.
    EXPECT_FALSE(FindLinkWindow("ORVIMessager", ""));
    pid_t pid = Helper({"send", "ORVIMessager", "Quen", "4", "too late", out});
    EXPECT_EQ(PumpUntilExit(pid), 1);
    // Still the one message from before: "too late" was not delivered.
    EXPECT_EQ(window.seen.size(), 1u);
}

TEST_F(WindowLinkTest, SendToAWindowOfThisProcessRunsTheHandlerDirectly) {
    Window window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register("ORVIMessager", "Quen", window.GetTargetHandle()));
    LRESULT result = 0;
    // From the UI thread itself: no waiting for a loop that is not running.
    ASSERT_TRUE(SendLinkCopyData("", "Quen", 0, 2, "abc", 3, &result));
    EXPECT_EQ(result, 0x1234 + 3);
    // Recorded without any pumping, so the handler ran inside the call.
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_TRUE(PostLinkClose("ORVIMessager", "Quen"));
    // A post goes through the queue even within one process, so the loop has to run before it is
    // seen.
    ui->RunUntil([&] { return window.seen.size() == 2; }, 2000);
    ASSERT_EQ(window.seen.size(), 2u);
    EXPECT_EQ(window.seen[1].message, WM_CLOSE);
}

TEST_F(WindowLinkTest, AGoneWindowOrAnEndpointGoingAwayFailsTheSend) {
    std::string out = home.Join("r");
    {
        auto window = std::make_unique<Window>();
        WindowLinkEndpoint endpoint;
        ASSERT_TRUE(endpoint.Register("C", "gone", window->GetTargetHandle()));
        // The endpoint stays registered but its handle leads to no window, so the send connects
        // and still has to fail.
        window.reset();
        pid_t pid = Helper({"send", "C", "gone", "1", "x", out});
        EXPECT_EQ(PumpUntilExit(pid), 1);
    }
    // The UI thread unregisters while a send to it waits for the loop: no deadlock, the
    // sender learns that its message was not handled.
    Window window;
    auto endpoint = std::make_unique<WindowLinkEndpoint>();
    ASSERT_TRUE(endpoint->Register("C", "busy", window.GetTargetHandle()));
    pid_t pid = Helper({"send", "C", "busy", "1", "x", out});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the send is waiting now
    auto start = std::chrono::steady_clock::now();
    endpoint.reset();
    // Without a limit, an unregister that waited for the handler would hang: the handler needs the
    // loop, and this thread is not running it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // Waits without pumping, so the message can't be handled while the helper learns of the
    // failure.
    EXPECT_EQ(WaitExit(pid), 1);
    // Runs whatever is still queued: a message reported as failed must not be delivered
    // afterwards.
    ui->RunFor(50);
    EXPECT_TRUE(window.seen.empty());
}

// Connects to an endpoint's socket directly, as a hostile peer would.
int RawConnect(const std::string& path) {
    // The caller owns the returned descriptor and closes it; -1 means that nobody accepted the
    // connection.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(WindowLinkTest, OversizeAndStalledPeersDoNotReachOrBlockTheWindow) {
    Window window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register("C", "T", window.GetTargetHandle()));
    std::string path = PathJoin(WindowLinkFolder(), detail::LinkSocketName("C", "T"));

    // A request that announces more than the limit is answered at once and never delivered.
    int fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    // Written to the socket as it lies in memory. The fields fill 40 bytes without padding, since
    // each 8-byte one starts at a multiple of 8.
    struct {
        std::uint32_t magic, kind;
        std::uint64_t wParam, dwData;
        std::uint32_t classLen, titleLen;
        std::uint64_t payloadLen;
    } h{0x314c574fu, 2, 0, 1, 0, 0, kMaxLinkPayload + 1};
    // Sends the header and none of the payload, so the answer has to rest on the announced length.
    // An endpoint that waited for the bytes first would leave the read below waiting.
    ASSERT_EQ(write(fd, &h, sizeof h), static_cast<ssize_t>(sizeof h));
    std::uint32_t reply[2] = {0, 0};
    ASSERT_EQ(read(fd, reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
    EXPECT_EQ(reply[0], 0x524c574fu);
    EXPECT_NE(reply[1], 0u);  // not ok
    close(fd);

    // Garbage is dropped.
    fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    // 18 bytes of request line plus 32 of filler make 50, more than the 40 of a header, so it is
    // refused for its content and not for being cut short.
    ASSERT_EQ(write(fd, "GET / HTTP/1.0\r\n\r\n0123456789abcdef0123456789abcdef", 50), 50);
    close(fd);

    // A peer that connects and says nothing holds the endpoint for a bounded time only.
    int silent = RawConnect(path);
    ASSERT_GE(silent, 0);
    std::string out = home.Join("r");
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Helper({"send", "C", "T", "6", "after the silent one", out});
    EXPECT_EQ(PumpUntilExit(pid), 0);
    // The silent peer may use up one I/O timeout; the other 3 seconds leave room for starting the
    // helper and delivering its message.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLinkIoTimeoutMs + 3000));
    close(silent);
    // One message in all, so neither the oversize request nor the garbage reached the handler.
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0].dwData, 6u);
}

TEST_F(WindowLinkTest, AWindowWhoseQueueIsFullHoldsASenderForTheSendsTimeOnly) {
    // A live socket that accepts nobody, with room for one waiting connection: the first
    // send fills its queue, the later ones must still end when their time is up.
    const std::string path = PathJoin(WindowLinkFolder(), detail::LinkSocketName("Busy", "Q"));
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    // Runs on a thread of its own, so that a send that never returns shows up as a timeout below
    // instead of hanging the test.
    auto sends = std::async(std::launch::async, [] {
        int ok = 0;
        // Three sends of 200 ms take about 600 ms, which leaves the post most of the 8 seconds
        // allowed below. The null pointer says that no answer is wanted.
        for (int i = 0; i < 3; ++i) ok += SendLinkCopyData("Busy", "Q", 0, 1, "x", 1, nullptr, 200) ? 1 : 0;
        ok += PostLinkCommand("Busy", "Q", 5) ? 1 : 0;
        return ok;
    });
    const bool ended = sends.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    // Must come before get(), which would otherwise wait for ever on a stuck sender, as would the
    // future's destructor.
    close(listener);  // releases a sender that still waits
    unlink(path.c_str());
    EXPECT_TRUE(ended);
    EXPECT_EQ(sends.get(), 0);
}

TEST_F(WindowLinkTest, PeerCheckAcceptsTheSameUser) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_TRUE(detail::PeerIsSameUser(sv[0]));
    EXPECT_TRUE(detail::PeerIsSameUser(sv[1]));
    close(sv[0]);
    close(sv[1]);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);  // not connected: no peer
    EXPECT_FALSE(detail::PeerIsSameUser(fd));
    close(fd);
}

TEST_F(WindowLinkTest, PeersOfAnotherUserAreRefusedBothWays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the other side as another user";
    struct stat st {};
    if (stat(ORVI_LINK_HELPER, &st) != 0 || !(st.st_mode & S_IXOTH)) GTEST_SKIP() << "helper not runnable by others";
    // A folder both users can reach; the endpoints' sockets are opened to everybody so
    // that only the peer check stands between them.
    std::string shared = home.Join("shared");
    MakeDirs(shared);
    chmod(home.Path().c_str(), 0755);
    // With the sticky bit everybody may create files here, but the other user can't remove ours.
    chmod(shared.c_str(), 01777);
    detail::SetWindowLinkFolderForTesting(shared);
    const std::string uid = std::to_string(kNobody);

    Window window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register("ORVIMessager", "Quen", window.GetTargetHandle()));
    std::string ours = PathJoin(shared, detail::LinkSocketName("ORVIMessager", "Quen"));
    // Connecting to a Unix socket needs write permission on its file. With it open to all, a
    // refusal can't come from the file mode.
    ASSERT_EQ(chmod(ours.c_str(), 0777), 0);
    std::string out = PathJoin(shared, "result");
    pid_t pid = Helper({"--folder", shared, "--uid", uid, "send", "ORVIMessager", "Quen", "1", "intruder", out});
    EXPECT_EQ(PumpUntilExit(pid), 1);
    pid = Helper({"--folder", shared, "--uid", uid, "find", "", "Quen"});
    EXPECT_EQ(PumpUntilExit(pid), 1);
    // Even a peer that does not check us gets no answer.
    pid = Helper({"--uid", uid, "raw", ours});
    EXPECT_EQ(PumpUntilExit(pid), 1);
    pid = Helper({"raw", ours});  // the same check lets our own user through
    EXPECT_EQ(PumpUntilExit(pid), 0);
    // Gives a wrongly accepted message the chance to arrive before the list is checked.
    ui->RunFor(50);
    EXPECT_TRUE(window.seen.empty());
    EXPECT_TRUE(FindLinkWindow("", "Quen"));  // still fine for us

    // The other user's window is not ours to talk to.
    std::string log = PathJoin(shared, "log");
    // Serves until TearDown kills it, since our close is expected to fail.
    pid = Helper({"--folder", shared, "--uid", uid, "serve", "ORVIVoice", "ORVIVoice", log});
    ASSERT_TRUE(WaitFor(log + ".ready"));
    EXPECT_FALSE(FindLinkWindow("ORVIVoice", "ORVIVoice"));
    EXPECT_FALSE(SendLinkCopyData("ORVIVoice", "ORVIVoice", 0, 1, "x", 1));
    EXPECT_FALSE(PostLinkClose("ORVIVoice", "ORVIVoice"));
    std::string theirs = PathJoin(shared, detail::LinkSocketName("ORVIVoice", "ORVIVoice"));
    // The test runs as root and could delete the file, so it is the lookup that must tell a
    // refused peer from a dead one.
    EXPECT_EQ(stat(theirs.c_str(), &st), 0);  // and not removed as stale either
    EXPECT_NE(stat(log.c_str(), &st), 0);     // it received nothing
}

}  // namespace
}  // namespace orvi

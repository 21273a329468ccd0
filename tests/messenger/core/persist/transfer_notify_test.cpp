/*
 * Checks background downloads from end to end: a real HTTP fetch from an in-process server,
 * progress reports to a callback, and a failure message sent to an owner window. The fixture
 * installs a queue dispatcher in the role of the UI thread, and messages for the window are
 * handled while a test runs that queue. A test therefore waits through WaitForWorkers or RunUntil
 * before it reads its results. Message boxes go to a recorder, which lets the tests show that none
 * appeared.
 */
#include "messenger/core/persist/transfer_notify.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/worker.h"
#include "tests/messenger/core/persist/picture_server.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Stands in for the window that owns a download and counts the failure messages it receives. The
// destructor detaches the handle, so that later messages do not reach a dead object.
class ControllerWindow : public MessageTarget {
public:
    ~ControllerWindow() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotifyDownloadFailedMessage) {
            ++failures;
            EXPECT_EQ(wParam, 0u);
            EXPECT_EQ(lParam, 0);
        }
        return 0;
    }
    int failures = 0;
};

// Filled by the callback, which can run on a worker thread, so access during a download takes the
// mutex. Tests read userValue and text without it once the workers have finished.
struct Reports {
    std::mutex mutex;
    std::vector<std::pair<bool, std::int64_t>> seen;  // done, progress
    std::uintptr_t userValue = 0;
    std::string text;
    // Counts reports with the done flag set. A successful download must give exactly one and a
    // failed one none.
    int Finals() {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& r : seen) n += r.first ? 1 : 0;
        return n;
    }
};

class TransferNotifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test thread acts as the UI thread: work queued here runs when the test pumps this
        // dispatcher.
        dispatcher = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(dispatcher);
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        ASSERT_TRUE(MakeDirs(home.Join("srv/profile")));
        ASSERT_TRUE(WriteFileAtomic(home.Join("srv/profile/CompanyList.jsn"), std::string(20000, 'j')));
        server = std::make_unique<test::PictureServer>(home.Join("srv"));
    }
    void TearDown() override {
        // Workers must finish before the dispatcher and the recorder are taken away. The queue
        // keeps running meanwhile, because a worker may be waiting for the UI thread to handle its
        // message.
        dispatcher->RunUntil([] { return Workers().RunningCount() == 0; }, 10000);
        SetMessageBoxes(nullptr);
        SetUiDispatcher(nullptr);
    }
    // The callback captures the fixture, so it must not outlive it; TearDown waits for the workers
    // first. It adds each done and progress pair to the list but keeps just the latest user value
    // and text.
    HttpTransCallback Recorder() {
        return [this](CHttpTransParam* b) {
            std::lock_guard<std::mutex> lock(reports.mutex);
            reports.seen.emplace_back(b->m_bDone.load(), b->m_nProgress.load());
            reports.userValue = b->m_nUserValue;
            reports.text = b->m_strText;
            return 1;
        };
    }
    void WaitForWorkers() { ASSERT_TRUE(test::WaitForWorkers(*dispatcher)); }

    test::TempHome home;
    std::shared_ptr<QueueDispatcher> dispatcher;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<test::PictureServer> server;
    Reports reports;
};

TEST(AppendErrorTextTest, PiecesAreJoinedByBackspace) {
    std::string e;
    AppendErrorText(e, "first");
    EXPECT_EQ(e, "first");
    AppendErrorText(e, "second");
    EXPECT_EQ(e, "first\bsecond");
    // The separator depends on the existing text being non-empty, not on the new piece, so an
    // empty piece still adds a backspace.
    AppendErrorText(e, "");
    EXPECT_EQ(e, "first\bsecond\b");
}

TEST_F(TransferNotifyTest, ASuccessfulDownloadReportsDoneAndNoFailure) {
    ControllerWindow owner;
    const std::string target = home.Join("cache/CompanyList.jsn");
    ASSERT_TRUE(MakeDirs(home.Join("cache")));
    // The true result means that the download was started, not that it succeeded. The outcome is
    // known after the wait below.
    ASSERT_TRUE(DownloadFileWithNotify(owner.GetTargetHandle(), 77, "company", server->Base() + "/profile/CompanyList.jsn",
                                       target, false, Recorder()));
    WaitForWorkers();
    EXPECT_EQ(owner.failures, 0);
    EXPECT_EQ(reports.Finals(), 1);
    EXPECT_EQ(reports.userValue, 77u);
    EXPECT_EQ(reports.text, "company");
    std::string body;
    ASSERT_TRUE(ReadFile(target, body));
    EXPECT_EQ(body.size(), 20000u);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(TransferNotifyTest, A404SendsTheFailureAndShowsNoBox) {
    ControllerWindow owner;
    ASSERT_TRUE(DownloadFileWithNotify(owner.GetTargetHandle(), 0, "", server->Base() + "/profile/nothing.jsn",
                                       home.Join("x.jsn"), false, Recorder()));
    WaitForWorkers();
    EXPECT_EQ(owner.failures, 1);
    EXPECT_EQ(reports.Finals(), 0);
    EXPECT_EQ(boxes->Count(), 0u);  // not silent, and still no box
    struct stat st {};
    // A failed download must not leave a file at the target path.
    EXPECT_NE(stat(home.Join("x.jsn").c_str(), &st), 0);
}

TEST_F(TransferNotifyTest, AnUnreachableServerSendsTheFailureAndShowsNoBox) {
    ControllerWindow owner;
    // A loopback port that was free a moment ago and has no listener now.
    int port = 0;
    {
        // Port 0 asks the system for any free port, and getsockname reads back which one it chose.
        // Closing the socket leaves that port without a listener, so the connection is refused.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
        port = ntohs(a.sin_port);
        close(fd);
    }
    ASSERT_TRUE(DownloadFileWithNotify(owner.GetTargetHandle(), 0, "", "http://127.0.0.1:" + std::to_string(port) + "/x",
                                       home.Join("x.jsn"), false, Recorder()));
    WaitForWorkers();
    EXPECT_EQ(owner.failures, 1);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(TransferNotifyTest, AnEmptyPathFailsAtOnceWithoutADownload) {
    ControllerWindow owner;
    // An empty target path still counts as started and reports its failure through the window,
    // without a request to the server. An empty URL, further down, returns false and sends
    // nothing.
    ASSERT_TRUE(DownloadFileWithNotify(owner.GetTargetHandle(), 0, "", server->Base() + "/profile/CompanyList.jsn", "",
                                       false, Recorder()));
    WaitForWorkers();
    EXPECT_EQ(owner.failures, 1);
    EXPECT_EQ(server->Requests(), 0);
    EXPECT_FALSE(DownloadFileWithNotify(owner.GetTargetHandle(), 0, "", "", home.Join("x"), false, Recorder()));
    WaitForWorkers();
    EXPECT_EQ(owner.failures, 1);  // nothing started, nothing sent
    // Both procedures accept a null block and return 100, the same code as for a failed download.
    EXPECT_EQ(DownloadNotifyThreadProc(nullptr), 100);
    EXPECT_EQ(DownloadFileByWinInetNotify(nullptr), 100);
}

TEST_F(TransferNotifyTest, TheSecondMethodAloneFetchesAndFailsSilently) {
    ControllerWindow owner;
    CHttpTransParam block(false);
    block.m_bDirect = true;
    block.m_hOwner = owner.GetTargetHandle();
    block.m_strURL = server->Base() + "/profile/CompanyList.jsn";
    block.m_strPath = home.Join("direct.jsn");
    block.m_pfnCallback = Recorder();
    // Run on a worker: the failure message is sent to the UI thread and waited for.
    std::atomic<int> result{-1};
    WorkerThread t([&] { result = DownloadFileByWinInetNotify(&block); });
    // Join alone could hang: the worker may be waiting for this thread to handle a message, so the
    // queue is run until a result appears.
    ASSERT_TRUE(dispatcher->RunUntil([&] { return result.load() != -1; }, 10000));
    t.Join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(reports.Finals(), 1);
    {
        std::lock_guard<std::mutex> lock(reports.mutex);
        ASSERT_FALSE(reports.seen.empty());
        EXPECT_EQ(reports.seen.front().second, 0);  // progress starts from 0
    }
    // The same block is used again with a URL that does not exist, so the single failure counted
    // below belongs to this run.
    block.m_strURL = server->Base() + "/profile/gone.jsn";
    result = -1;
    WorkerThread t2([&] { result = DownloadFileByWinInetNotify(&block); });
    ASSERT_TRUE(dispatcher->RunUntil([&] { return result.load() != -1; }, 10000));
    t2.Join();
    EXPECT_EQ(result.load(), 100);
    EXPECT_EQ(owner.failures, 1);
    EXPECT_FALSE(block.m_bSilent);  // the caller's flag is left as it was
    EXPECT_EQ(boxes->Count(), 0u);
}

}  // namespace
}  // namespace orvi

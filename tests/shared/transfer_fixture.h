/*
 * Gives a suite of transfer tests one shared server process, and each test its own home and
 * message box recorder, set up before the test and dropped after it. A transfer reports through
 * the callback of ReportLog, which copies the block's state under a mutex so that the test can
 * read it from another thread. The helpers place files for the server to hand out, make repeatable
 * data and find addresses to connect to.
 */
#pragma once
// A development server on loopback for the transfer tests, a private home, recorded
// message boxes, and a recorder of progress reports.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/app_message.h"
#include "shared/file_util.h"
#include "shared/http_trans_param.h"
#include "tests/support/test_support.h"

namespace orvi::test {

// The counters as they stood at one callback, copied because the block goes on changing, with the
// thread the callback ran on.
struct Report {
    bool done;
    std::int64_t progress, total;
    std::thread::id thread;
};

// Collects the reports of one transfer (the callback runs on the transfer's thread).
class ReportLog {
public:
    HttpTransCallback Callback() {
        // The lambda keeps a pointer to this log, so the log must outlive the transfer.
        return [this](CHttpTransParam* b) {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back({b->m_bDone.load(), b->m_nProgress.load(), b->m_nTotal.load(), std::this_thread::get_id()});
            // The reply is taken from a finished report only, so Response() stays empty for a
            // transfer that never reports done.
            if (b->m_bDone) response_ = b->m_strResponse;
            if (onReport) onReport(b);
            return 1;
        };
    }
    std::vector<Report> Reports() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    std::string Response() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return response_;
    }
    std::size_t Finals() const {
        std::size_t n = 0;
        // Reports() locks and returns a copy, so the count itself needs no lock.
        for (const auto& r : Reports()) n += r.done ? 1 : 0;
        return n;
    }
    // The mutex is not recursive: a hook that calls Reports(), Response() or Finals() would block
    // for good.
    std::function<void(CHttpTransParam*)> onReport;  // runs under the log's lock

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    std::string response_;
};

class TransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new DevServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server && server->Ok()) << "orvi-devserver did not start (" << DevServerPath() << ")";
        home = std::make_unique<TempHome>();
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        SetApplicationTitle("ORVI");
        dataDir = PathJoin(server->DataDir(), "data");
    }
    void TearDown() override {
        SetMessageBoxes(nullptr);
        home.reset();
    }

    // A file under the server's data folder; returns its download URL.
    std::string ServeFile(const std::string& name, const std::string& data) {
        // The temporary stream closes at the end of this statement, so the data is on disk before
        // the caller gets the URL.
        std::ofstream(PathJoin(dataDir, name), std::ios::binary) << data;
        return server->WebBase() + "/download/" + name;
    }
    static std::string Pattern(std::size_t n) {
        std::string s(n, '\0');
        // Without the i / 7 term the bytes would repeat every 256, and a block put in the wrong
        // place could go unnoticed. For i = 7 the sum is 917 + 1 = 918, stored as 150.
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
        return s;
    }
    static std::string Slurp(const std::string& path) {
        std::string s;
        ReadFile(path, s);
        return s;
    }
    std::string UploadBase() {
        httplib::Client c("127.0.0.1", server->WebPort());
        auto r = c.Get("/transfer/upload-base");
        // Empty on failure, which the upload fixture checks before a test runs.
        return r && r->status == 200 ? r->body : std::string();
    }
    // A loopback port nobody listens on.
    static int ClosedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port asks the system to pick a free one; getsockname reads it back, and
        // closing the socket leaves it without a listener.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    std::vector<std::string> Texts() const { return boxes->Texts(); }

    static DevServerProcess* server;
    std::unique_ptr<TempHome> home;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::string dataDir;
};

// Inline, so that several test files can include this header without defining the member twice.
inline DevServerProcess* TransferTest::server = nullptr;

}  // namespace orvi::test

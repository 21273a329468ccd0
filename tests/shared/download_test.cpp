/*
 * Downloads files from a test server and checks what is left afterwards: the target, the cache
 * folder, the progress reports and the error boxes. ServeFile publishes bytes under a URL, and
 * options added to that URL make the server cut, delay or fail the answer. A transfer runs either
 * on the test's thread or on a worker, and goes through the cache folder or, in direct mode,
 * through a temporary file beside the target. Failures are expected to leave neither a partial
 * file nor a final report.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/worker.h"
#include "shared/http_download.h"
#include "tests/shared/transfer_fixture.h"

namespace orvi::test {
namespace {

// Names in a folder (no "." and "..").
std::vector<std::string> Listing(const std::string& dir) {
    // A folder that can't be opened gives an empty list as well. The names come in no particular
    // order, so a caller that expects several has to sort them.
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    return names;
}

class DownloadTest : public TransferTest {
protected:
    int Download(const std::string& url, const std::string& target, bool direct = false, bool silent = false) {
        // Runs the whole transfer on the calling thread, with no owner window. Unless a test says
        // otherwise, it goes through the cache and shows its errors in boxes.
        return DownloadFileFromURL(log.Callback(), direct, CP_UTF8_CODEPAGE, WindowHandle(), 0, "", url, target,
                                   silent);
    }
    ReportLog log;
};

TEST_F(DownloadTest, DownloadsWithProgressAndAFinalReport) {
    const std::string data = Pattern(100000);
    const std::string target = home->Join("got.bin");
    ASSERT_EQ(Download(ServeFile("big.bin", data), target), HTTP_TRANS_OK);
    EXPECT_EQ(Slurp(target), data);
    auto reports = log.Reports();
    // At least the opening report and the final one; how many come between depends on how the data
    // arrives.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().progress, 0);  // the first report always says 0
    // Leaves out the last report, which is checked by itself below. Written as i + 1 < size()
    // because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].done);
        EXPECT_EQ(reports[i].total, 100000);
        if (i) {
            EXPECT_GE(reports[i].progress, reports[i - 1].progress);
        }
    }
    EXPECT_TRUE(reports.back().done);
    EXPECT_EQ(reports.back().progress, 100000);
    EXPECT_EQ(reports.back().total, 100000);
    // The cache holds the file only during the transfer; after a success just the target is left.
    EXPECT_TRUE(Listing(DownloadCacheDir()).empty());
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DownloadTest, OnAWorkerTheCallbackRunsThereAndTheBlockIsGone) {
    const std::string target = home->Join("w.bin");
    SafeThreadHandle h =
        DownloadFileFromURLWithThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 7, "row",
                                      ServeFile("w.bin", Pattern(20000)), target, false);
    ASSERT_TRUE(h);
    ASSERT_TRUE(h.Wait(10000));
    // Starts at 1, so the 0 expected below must have come from the worker.
    std::uint32_t code = 1;
    ASSERT_TRUE(h.GetExitCode(code));
    EXPECT_EQ(code, 0u);
    ASSERT_EQ(log.Finals(), 1u);
    // The callback is not passed back to the thread that started the download, so a real one must
    // expect to run on the worker.
    for (const auto& r : log.Reports()) EXPECT_NE(r.thread, std::this_thread::get_id());
    EXPECT_EQ(Slurp(target), Pattern(20000));
    // An empty URL starts no worker and gives back an invalid handle.
    EXPECT_FALSE(DownloadFileFromURLWithThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 0, "", "",
                                               target, false));
}

TEST_F(DownloadTest, DirectModeReplacesTheFileOnlyWhenComplete) {
    const std::string target = home->Join("keep/me.txt");
    MakeDirs(PathParent(target));
    WriteFileAtomic(target, "old good content");
    const std::string data = Pattern(50000);
    // A body cut short fails and leaves the old file as it was.
    EXPECT_EQ(Download(ServeFile("cut.bin", data) + "?cut=20000", target, true, true), HTTP_TRANS_FAIL);
    EXPECT_EQ(Slurp(target), "old good content");
    // Direct mode keeps its temporary file in this folder, so the listing also shows that the
    // failure removed it.
    EXPECT_EQ(Listing(PathParent(target)), std::vector<std::string>{"me.txt"});
    // No final report, so a callback can't take the cut transfer for a finished one.
    EXPECT_EQ(log.Finals(), 0u);
    // A complete one replaces it.
    ASSERT_EQ(Download(ServeFile("cut.bin", data), target, true), HTTP_TRANS_OK);
    EXPECT_EQ(Slurp(target), data);
    EXPECT_EQ(Listing(PathParent(target)), std::vector<std::string>{"me.txt"});
}

TEST_F(DownloadTest, AReplacedFileKeepsItsModeAndANewOneGetsTheUmasks) {
    const std::string data = Pattern(3000);
    const std::string url = ServeFile("mode.bin", data);
    auto modeOf = [](const std::string& path) {
        struct stat st;
        // The mask drops the file type and keeps the permission bits. A missing file gives 0,
        // which matches none of the modes expected below.
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };
    for (bool direct : {true, false}) {
        const std::string target = home->Join(direct ? "direct/old.bin" : "cached/old.bin");
        MakeDirs(PathParent(target));
        WriteFileAtomic(target, "old");
        // Narrower than the usual mode of a new file, so a replacement that did not take over the
        // old mode would show.
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        ASSERT_EQ(Download(url, target, direct), HTTP_TRANS_OK) << direct;
        EXPECT_EQ(Slurp(target), data);
        EXPECT_EQ(modeOf(target), 0600u) << direct;
    }
    // Of the usual 0666, a umask of 027 takes the group's write bit and all bits of others, which
    // leaves 0640.
    const mode_t before = ::umask(027);
    const std::string fresh = home->Join("direct/new.bin");
    // Kept in a variable so that the umask, which holds for the whole process, is put back before
    // an assertion can leave the test.
    const int result = Download(url, fresh, true);
    ::umask(before);
    ASSERT_EQ(result, HTTP_TRANS_OK);
    EXPECT_EQ(modeOf(fresh), 0640u);
}

TEST_F(DownloadTest, StaleTemporaryFilesOfKilledDownloadsAreSweptAtStart) {
    const std::string folder = home->Join("targets");
    MakeDirs(folder);
    auto put = [](const std::string& path) { return WriteFileAtomic(path, "partial"); };
    // In the cache folder a plain name is enough to be swept. In a target folder the name must
    // have the form of a download's temporary file.
    ASSERT_TRUE(put(PathJoin(DownloadCacheDir(), "report.pdf")));
    ASSERT_TRUE(put(PathJoin(folder, ".verinfo.txt.orvi-dl-a1B2c3")));
    ASSERT_TRUE(put(PathJoin(folder, ".held.bin.orvi-dl-x9y8z7")));
    // What is not a download's temporary name is never touched.
    for (const char* name : {"verinfo.txt", ".hidden", ".a.orvi-dl-short", "b.orvi-dl-123456"})
        ASSERT_TRUE(put(PathJoin(folder, name)));
    // A download still running (here or in another program) holds its file.
    const int held = ::open(PathJoin(folder, ".held.bin.orvi-dl-x9y8z7").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The lock belongs to this one open of the file, so the sweep meets it even though it runs in
    // the same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Two files go: the one in the cache and the unlocked one in the folder. The locked file is
    // passed over, and a folder that does not exist is no error.
    EXPECT_EQ(SweepStaleDownloads({folder, home->Join("missing")}), 2);
    ::close(held);
    EXPECT_TRUE(Listing(DownloadCacheDir()).empty());
    std::vector<std::string> left = Listing(folder);
    // The system lists a folder in any order, so the names are sorted to compare them.
    std::sort(left.begin(), left.end());
    // Near misses stay: ".a.orvi-dl-short" has five characters after the mark instead of six, and
    // "b.orvi-dl-123456" lacks the leading dot.
    EXPECT_EQ(left, (std::vector<std::string>{".a.orvi-dl-short", ".held.bin.orvi-dl-x9y8z7", ".hidden",
                                                          "b.orvi-dl-123456", "verinfo.txt"}));
    // A direct download's own temporary name is one the sweep knows.
    const std::string pattern = DirectTempPattern(PathJoin(folder, "x.txt"));
    // The six X stand for the characters filled in later, as many as in the swept name that ends
    // in a1B2c3.
    EXPECT_EQ(PathFileName(pattern), ".x.txt.orvi-dl-XXXXXX");
}

TEST_F(DownloadTest, ABodyCutShortFailsAndLeavesNoFile) {
    const std::string target = home->Join("short.bin");
    EXPECT_EQ(Download(ServeFile("short.bin", Pattern(30000)) + "?cut=10000", target), HTTP_TRANS_FAIL);
    EXPECT_FALSE(IsFileExist(target));
    // The part that did arrive must not stay in the cache either.
    EXPECT_TRUE(Listing(DownloadCacheDir()).empty());
    EXPECT_EQ(log.Finals(), 0u);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 tests for a prefix. What follows the dash is left open, so the test
    // does not depend on its wording.
    EXPECT_EQ(texts[0].rfind("Internet Exception(12030)\n-", 0), 0u) << texts[0];
    EXPECT_EQ(boxes->Shown()[0].caption, "Quen");
}

TEST_F(DownloadTest, HttpErrorStatusShowsItsText) {
    const std::string target = home->Join("e.bin");
    struct Case {
        std::string path;
        std::string text;
    } cases[] = {
        {"/download/no-such-file", "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)"},
        {"/transfer/status/399", "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 399)"},
        {"/transfer/status/500", "HTTP 서버 에러 발생\n(HTTP 오류 500)"},
        {"/download/../../etc/passwd", "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)"},
    };
    for (const auto& c : cases) {
        // Without this, the texts of earlier cases would still be in the list compared below.
        boxes->Clear();
        EXPECT_EQ(Download(server->WebBase() + c.path, target), HTTP_TRANS_FAIL) << c.path;
        EXPECT_EQ(Texts(), std::vector<std::string>{c.text}) << c.path;
        EXPECT_FALSE(IsFileExist(target));
    }
    boxes->Clear();
    // The same 404 with silent set: the result is still a failure, but no box appears.
    EXPECT_EQ(Download(server->WebBase() + "/download/no-such-file", target, false, true), HTTP_TRANS_FAIL);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(log.Finals(), 0u);
}

TEST_F(DownloadTest, StatusTexts) {
    // The last code of each hundred shows where the ranges end: 398 still gets the information
    // text, while 499 and 599, like 399 in the test above, get the one for undefined errors. So
    // does 200, which is no error at all.
    struct Case {
        int status;
        const char* text;
    } cases[] = {
        {300, "HTTP Information Return\n(Error Code:300)"},
        {398, "HTTP Information Return\n(Error Code:398)"},
        {400, "해석되지 않는 요청 수행\n(HTTP 오류 400)"},
        {405, "서버에서 지원되지 않는 요청 시도\n(HTTP 오류 405)"},
        {403, "HTTP Request 에러 발생\n(HTTP 오류 403)"},
        {499, "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 499)"},
        {503, "서버에서 일시적으로 예러가 발생했습니다..\n 잠시후에 다시 시도해주시기 바랍니다\n(HTTP error 503)"},
        {502, "HTTP 서버 에러 발생\n(HTTP 오류 502)"},
        {599, "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 599)"},
        {200, "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 200)"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpStatusErrorText(c.status), c.text) << c.status;
}

TEST_F(DownloadTest, CancelStopsWithoutAFinalReportOrFile) {
    const std::string target = home->Join("c.bin");
    // Cancels from within the first report, as a user's callback could, while the slowed body is
    // still on its way.
    log.onReport = [](CHttpTransParam* b) { b->m_bCancel = true; };
    EXPECT_EQ(Download(ServeFile("c.bin", Pattern(200000)) + "?slow=5", target), HTTP_TRANS_FAIL);
    EXPECT_EQ(log.Reports().size(), 1u);  // the callback is cleared at the stop
    EXPECT_EQ(log.Finals(), 0u);
    EXPECT_FALSE(IsFileExist(target));
    EXPECT_TRUE(Listing(DownloadCacheDir()).empty());
    // A cancel returns the failure code but is not shown as an error, even though this download is
    // not silent.
    EXPECT_TRUE(Texts().empty());
}

// Handles nothing; the test needs it for its handle and for the moment it goes away.
class Owner : public MessageTarget {
public:
    LRESULT OnWindowMessage(unsigned, WPARAM, LPARAM) override { return 0; }
};

TEST_F(DownloadTest, AGoneOwnerStopsTheTransfer) {
    auto owner = std::make_unique<Owner>();
    // Atomic because the worker counts while this thread reads. The callback refers to it, so the
    // test has to wait for the worker before it ends.
    std::atomic<int> reports{0};
    // Made with auto-delete on, so the test neither deletes the block nor touches it after the
    // launch.
    auto* block = new CHttpTransParam(true);
    block->m_strURL = ServeFile("o.bin", Pattern(400000)) + "?slow=20";
    block->m_strPath = home->Join("o.bin");
    block->m_hOwner = owner->GetTargetHandle();
    block->m_pfnCallback = [&](CHttpTransParam*) {
        ++reports;
        return 1;
    };
    SafeThreadHandle h = DownloadFileFromURLWithThread(block);
    ASSERT_TRUE(h);
    while (reports.load() < 2 && h.IsValid()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    owner.reset();
    // Read after the owner is gone. One more report is allowed below, since it may have been under
    // way at that moment.
    const int atStop = reports.load();
    ASSERT_TRUE(h.Wait(10000));
    std::uint32_t code = 0;
    h.GetExitCode(code);
    EXPECT_EQ(code, static_cast<std::uint32_t>(HTTP_TRANS_FAIL));
    EXPECT_LE(reports.load(), atStop + 1);
    EXPECT_FALSE(IsFileExist(home->Join("o.bin")));
}

TEST_F(DownloadTest, StoppingTheWorkersAtExitEndsADownload) {
    SafeThreadHandle h =
        DownloadFileFromURLWithThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 0, "",
                                      ServeFile("exit.bin", Pattern(2000000)) + "?slow=50", home->Join("exit.bin"),
                                      false);
    ASSERT_TRUE(h);
    while (log.Reports().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Taken after the first report, so the stop meets a transfer that is really running.
    const auto start = std::chrono::steady_clock::now();
    Workers().StopAndJoinAll();
    // Stopping closes the set to new workers; without this, later tests could not start a download
    // on a thread.
    Workers().Reopen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(log.Finals(), 0u);
    EXPECT_FALSE(IsFileExist(home->Join("exit.bin")));
    // Being stopped at exit is no error to show, so a closing program opens no box.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DownloadTest, WithoutContentLengthTheWholeBodyArrives) {
    const std::string target = home->Join("n.bin");
    ASSERT_EQ(Download(ServeFile("n.bin", Pattern(40000)) + "?nolength=1", target), HTTP_TRANS_OK);
    EXPECT_EQ(Slurp(target), Pattern(40000));
    auto reports = log.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().done);
    // With no length announced, both numbers stay 0 even in the final report. A callback has to go
    // by the done flag and can't work out a percentage here.
    EXPECT_EQ(reports.back().progress, 0);
    EXPECT_EQ(reports.back().total, 0);
}

TEST_F(DownloadTest, TheSecondMethodTakesOverAfterAFailure) {
    const std::string target = home->Join("f.bin");
    // fail=1 makes the first request fail, so the file arrives through the second method and the
    // call as a whole succeeds.
    ASSERT_EQ(Download(ServeFile("f.bin", Pattern(30000)) + "?fail=1", target), HTTP_TRANS_OK);
    EXPECT_EQ(Slurp(target), Pattern(30000));
    auto reports = log.Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().progress, 0);
    EXPECT_EQ(reports.back().progress, 30000);
    // The first method's failure is not shown, because the download did work in the end.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DownloadTest, AnUnreachableServer) {
    // Nobody listens on this port, so the connection is refused at once instead of timing out.
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/download/x.bin";
    EXPECT_EQ(Download(url, home->Join("x.bin")), HTTP_TRANS_FAIL);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Internet Exception 2(12029)\n-", 0), 0u) << texts[0];

    boxes->Clear();
    EXPECT_EQ(Download(url, home->Join("x.bin"), false, true), HTTP_TRANS_FAIL);
    EXPECT_TRUE(Texts().empty());

    // The messenger's form collects the texts instead.
    std::string errors = "earlier";
    EXPECT_EQ(DownloadFileFromURL("", url, home->Join("x.bin"), true, errors), HTTP_TRANS_FAIL);
    // The new text is added behind what was there, with a backspace character between the two, so
    // the caller can collect several errors in one string.
    EXPECT_EQ(errors.rfind("earlier\bInternet Exception 2(12029)\n-", 0), 0u) << errors;
    EXPECT_TRUE(Texts().empty());

    // A scheme other than HTTP fails as well, with a text of its own that has no error number.
    EXPECT_EQ(Download("ftp://127.0.0.1/x", home->Join("x.bin")), HTTP_TRANS_FAIL);
    EXPECT_EQ(Texts(), std::vector<std::string>{"다운로딩 서버에 연결을 실패했습니다"});
}

TEST_F(DownloadTest, TooManyTempFiles) {
    const std::string cache = DownloadCacheDir();
    WriteFileAtomic(PathJoin(cache, "name.ext"), "x");
    // Together with name.ext this takes name(1).ext to name(99).ext, 100 names in all, so no free
    // one is left to try.
    for (int i = 1; i < 100; ++i) WriteFileAtomic(PathJoin(cache, "name(" + std::to_string(i) + ").ext"), "x");
    EXPECT_EQ(Download(ServeFile("name.ext", "data"), home->Join("name.ext"), false, true), HTTP_TRANS_FAIL);
    // The text comes twice, as the second method meets the same full cache, and it comes in spite
    // of silent being set.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Too many same temp files", "Too many same temp files"}));
    EXPECT_FALSE(IsFileExist(home->Join("name.ext")));
}

TEST_F(DownloadTest, ACacheNameTakenMeanwhileIsLeftToItsOwner) {
    // The first method fails at once (500), the second asks for the status and waits a
    // second for the body: its cache name is taken by someone else meanwhile.
    const std::string target = home->Join("race.bin");
    const std::string taken = PathJoin(DownloadCacheDir(), "race.bin");
    SafeThreadHandle h = DownloadFileFromURLWithThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 0, "",
                                                       ServeFile("race.bin", Pattern(5000)) + "?fail=1&slow=1000",
                                                       target, false);
    ASSERT_TRUE(h);
    // Gives the first method time to fail and give up its cache name before the loop below starts
    // to grab it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int fd = -1;
    for (int i = 0; i < 2000 && fd < 0; ++i) {
        // O_EXCL makes the open fail while the download still has the file, so the loop tries
        // again until the name is free.
        fd = ::open(taken.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);  // never over another's file
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "mine", 4), 4);
    ::close(fd);
    ASSERT_TRUE(h.Wait(10000));
    std::uint32_t code = 1;
    ASSERT_TRUE(h.GetExitCode(code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Slurp(target) == Pattern(5000));
    // The download had to finish through another name: writing to or renaming this one would have
    // changed its content.
    EXPECT_EQ(Slurp(taken), "mine");
    // The download cleaned up after itself and left the other owner's file alone.
    EXPECT_EQ(Listing(DownloadCacheDir()), std::vector<std::string>{"race.bin"});
    EXPECT_TRUE(Texts().empty());
}

TEST_F(DownloadTest, EmptyUrlOrPath) {
    EXPECT_EQ(Download("", home->Join("a")), HTTP_TRANS_FAIL);
    EXPECT_EQ(Download(ServeFile("a", "a"), ""), HTTP_TRANS_FAIL);
    // A missing block is a plain failure too, not a crash.
    EXPECT_EQ(DownloadFileThreadProc(nullptr), HTTP_TRANS_FAIL);
    // Bad arguments are turned down before anything starts, so there is neither an opening report
    // nor a box.
    EXPECT_TRUE(log.Reports().empty());
    EXPECT_TRUE(Texts().empty());
}

TEST(TransParam, FreshBlock) {
    for (bool autoDelete : {false, true}) {
        // On the stack even with auto-delete on, which works here because the block is never
        // handed to a transfer.
        CHttpTransParam b(autoDelete);
        // The Windows number of the UTF-8 code page.
        EXPECT_EQ(b.m_nCodePage, 65001);
        EXPECT_EQ(b.m_bAutoDelete, autoDelete);
        EXPECT_FALSE(b.m_bDirect || b.m_bDone || b.m_bCancel || b.m_bSilent || b.m_bDeleteAfterUpload);
        EXPECT_TRUE(b.m_strText.empty() && b.m_strURL.empty() && b.m_strPath.empty() && b.m_strResponse.empty());
        EXPECT_EQ(b.m_nProgress, 0);
        EXPECT_EQ(b.m_nTotal, 0);
        EXPECT_FALSE(b.m_pfnCallback);
        // Having no owner differs from having lost one; otherwise a transfer without a window
        // would stop at once.
        EXPECT_FALSE(b.OwnerGone());
        EXPECT_FALSE(b.StopRequested());
    }
}

}  // namespace
}  // namespace orvi::test

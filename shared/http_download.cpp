/*
 * Downloads a file over HTTP into a temporary file and moves it onto its target only once it is
 * complete. DownloadFileThreadProc tries the one-request method first and, unless the transfer is
 * being stopped, the two-request method after a failure; the other entry points run it on the
 * calling thread or on a worker. Both methods use a TempTarget, which must go through Prepare,
 * Open and Commit in that order. The libcurl callbacks run inside curl_easy_perform, where they
 * write the file, report progress and end a transfer that is to stop. A lock on the open temporary
 * file tells a running download from a leftover.
 */
#include "shared/http_download.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/worker.h"
#include "shared/http/curl_http.h"
#include "shared/file_util.h"

namespace orvi {

using http::CurlHandle;

std::string HttpStatusErrorText(int status) {
    char buf[256];
    // The single codes are tested before the range that contains them: 404 gets a text of its own,
    // while 403 goes on to the general 4xx text with its number filled in.
    if (status >= 300 && status <= 398)
        std::snprintf(buf, sizeof buf, "HTTP Information Return\n(Error Code:%d)", status);
    else if (status == 400)
        return "해석되지 않는 요청 수행\n(HTTP 오류 400)";
    else if (status == 404)
        return "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)";
    else if (status == 405)
        return "서버에서 지원되지 않는 요청 시도\n(HTTP 오류 405)";
    else if (status >= 400 && status <= 498)
        std::snprintf(buf, sizeof buf, "HTTP Request 에러 발생\n(HTTP 오류 %d)", status);
    else if (status == 503)
        return "서버에서 일시적으로 예러가 발생했습니다..\n 잠시후에 다시 시도해주시기 바랍니다\n(HTTP error 503)";
    else if (status >= 500 && status <= 598)
        std::snprintf(buf, sizeof buf, "HTTP 서버 에러 발생\n(HTTP 오류 %d)", status);
    else
        std::snprintf(buf, sizeof buf, "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 %d)", status);
    return buf;
}

void ShowHttpStatusError(const WindowHandle& owner, int status) { AppMessageBox(owner, HttpStatusErrorText(status)); }

// The text comes in as UTF-8, not as wide characters. The Korean code page and 0 convert it to
// CP949; any other number returns it unchanged.
std::string WideToMultiByte(const std::string& text, int codePage) {
    if (codePage == CP_KOREAN_CODEPAGE || codePage == 0) return Utf8ToCp949(text);
    return text;
}

std::int64_t GetFileSize64(std::FILE* file) {
    if (!file) return 0;
    // Asking the descriptor leaves the stream's position alone, but bytes still in the stdio
    // buffer are not counted. A failed query gives 0, the same as an empty file.
    struct stat st;
    if (::fstat(fileno(file), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::string DownloadCacheDir() {
    std::string dir = PathJoin(UserCacheDir(), kDownloadCacheFolder);
    MakeDirs(dir);
    return dir;
}

// Only chooses a name; the file is created later by TempTarget::Open, so another download can take
// the name in between. tempPath is left as it was when no free name is found.
bool MakeTempDownloadPath(const std::string& target, std::string& tempPath) {
    std::string name = PathFileName(target);
    if (name.empty()) name = "download";
    std::string candidate = PathJoin(DownloadCacheDir(), name);
    if (!MakeUniqueFileName(candidate, 100)) {
        AppTitleMessageBox("Too many same temp files");
        return false;
    }
    tempPath = candidate;
    return true;
}

namespace {
// DirectTempPattern writes this mark and IsDirectTempName looks for it. If the two stopped
// agreeing, leftovers beside the targets would no longer be swept.
constexpr const char* kDirectTempMark = ".orvi-dl-";

// The process's umask, read without changing it (umask() would, for every thread).
mode_t ProcessUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number after "Umask:" is octal; strtoul skips the blank before it, so 0022 is read as
    // 022.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    // Used when the status file cannot be read or has no such line.
    return 022;
}

// A download holds its temporary file locked while it runs; the sweep passes it by.
void HoldWhileRunning(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

// Removes path when it is a regular file no running download holds.
bool RemoveIfStale(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a named
    // pipe, which the S_ISREG test then rejects. The lock belongs to this separate open, so it
    // also conflicts with a download running in this same process.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

bool IsDirectTempName(const std::string& name) {
    // The last mark counts, in case the target's own name contains one. For
    // ".a.zip.orvi-dl-Ab12Cd" it is at 6, and 21 - 6 - 9 leaves the 6 characters that mkstemp
    // filled in.
    const std::size_t at = name.rfind(kDirectTempMark);
    return name.size() > 1 && name[0] == '.' && at != std::string::npos && at > 0 &&
           name.size() - at - std::strlen(kDirectTempMark) == 6;
}
}  // namespace

// With umask 022 this gives 0644. mkstemp creates its file as 0600, so without this mode a new
// direct download would be readable by its owner only.
unsigned NewFileMode() { return 0666u & ~static_cast<unsigned>(ProcessUmask()); }

std::string DirectTempPattern(const std::string& target) {
    // Staying in the target's folder keeps the final rename on one file system. "/data/a.zip"
    // gives "/data/.a.zip.orvi-dl-XXXXXX"; mkstemp needs the six X at the very end.
    const std::string parent = PathParent(target);
    return PathJoin(parent.empty() ? "." : parent, "." + PathFileName(target) + kDirectTempMark + "XXXXXX");
}

int SweepStaleDownloads(const std::vector<std::string>& folders) {
    int removed = 0;
    // A folder that cannot be opened is skipped, and only files really removed are counted.
    auto sweep = [&removed](const std::string& folder, bool everything) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            if (!everything && !IsDirectTempName(name)) continue;
            if (RemoveIfStale(PathJoin(folder, name))) ++removed;
        }
        ::closedir(dir);
    };
    // The cache folder holds temporary downloads, so any unlocked regular file there may go. The
    // caller's folders can hold other files, so there the name must match as well.
    sweep(PathJoin(UserCacheDir(), kDownloadCacheFolder), true);
    for (const std::string& folder : folders) sweep(folder, false);
    return removed;
}

namespace {

// Stops the reports of a transfer that is being stopped.
void StopReports(CHttpTransParam* block) { block->m_pfnCallback = nullptr; }

// Reports a caught exception: into the block's error text, and in a box unless silent.
void ReportFailure(CHttpTransParam* block, const std::string& text) {
    AppendTransError(block, text);
    if (!block->m_bSilent) AppMessageBox(block->m_hOwner, text);
}

// The file a download writes before it is moved to its target.
struct TempTarget {
    // Empty once the file has reached its target, which leaves the destructor nothing to remove.
    std::string path;
    std::string targetPath;
    std::FILE* file = nullptr;
    bool owned = false;  // the file at path was created here (only then is it removed)
    bool sync = true;    // flushed to the disk before the rename

    // Direct mode: a hidden name beside the target, so that the old file stays until the
    // new one is complete. Otherwise a free name in the download cache folder.
    bool Prepare(CHttpTransParam* block) {
        targetPath = block->m_strPath;
        sync = !block->m_bCacheCopy;
        if (block->m_bDirect) {
            const std::string pattern = DirectTempPattern(block->m_strPath);
            // mkstemp writes the final name over the X characters, so it needs a writable,
            // null-terminated copy.
            std::vector<char> buf(pattern.begin(), pattern.end());
            buf.push_back('\0');
            int fd = ::mkstemp(buf.data());
            if (fd < 0) return false;
            HoldWhileRunning(fd);
            // A new file gets the umask's mode (the target's own, if any, at the commit).
            ::fchmod(fd, static_cast<mode_t>(NewFileMode()));
            // Set before fdopen, so that the destructor removes the file even if fdopen fails.
            path = buf.data();
            owned = true;
            file = ::fdopen(fd, "wb");
            if (!file) {
                ::close(fd);
                return false;
            }
            return true;
        }
        return MakeTempDownloadPath(block->m_strPath, path);
    }
    // Creates the file in the download cache folder (direct mode has it already). A name
    // that another download took since it was chosen is left to it: the next free one is
    // taken instead.
    bool Open() {
        if (file) return true;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The "x" makes fopen fail with EEXIST instead of emptying a file that another
            // download has just created.
            file = std::fopen(path.c_str(), "wbx");
            if (file) {
                HoldWhileRunning(fileno(file));
                owned = true;
                return true;
            }
            // Only a name clash is worth another round; a missing permission or a full disk would
            // fail again.
            if (errno != EEXIST || !MakeTempDownloadPath(targetPath, path)) break;
        }
        return false;
    }
    bool Close() {
        if (!file) return true;
        // fflush must come first: fsync can only write out what has already left the stdio buffer.
        bool ok = std::fflush(file) == 0 && (!sync || ::fsync(fileno(file)) == 0);
        // fclose stands before "&& ok" so that it runs even after a failed flush. It also gives up
        // the lock.
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
        return ok;
    }
    // Moves the finished file onto the target, replacing what is there; the file keeps
    // the mode the old target had.
    bool Commit(const std::string& target) {
        struct stat old;
        // The mode is set through the descriptor, so this has to happen before Close.
        if (file && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fileno(file), old.st_mode & 07777);
        if (!Close()) return false;
        // rename swaps the file in one step: whoever opens the target gets the whole old file or
        // the whole new one.
        if (::rename(path.c_str(), target.c_str()) == 0) {
            path.clear();
            return true;
        }
        // EXDEV means that the cache folder and the target are on different file systems. After
        // any other error the destructor removes the temporary file.
        if (errno != EXDEV) return false;
        // Another file system: copy beside the target, then rename there.
        std::string data;
        if (!ReadFile(path, data) || !WriteFileAtomic(target, data)) return false;
        ::unlink(path.c_str());
        path.clear();
        return true;
    }
    // Cleans up on every early return and on exceptions. Without the owned test, a name chosen
    // here but meanwhile taken by another download would be deleted under it.
    ~TempTarget() {
        if (file) std::fclose(file);
        if (owned && !path.empty()) ::unlink(path.c_str());
    }
};

// libcurl gives -1 for an unknown length. That becomes 0, which the callers read as "no length to
// compare with".
std::int64_t ContentLength(CURL* h) {
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length > 0 ? static_cast<std::int64_t>(length) : 0;
}

// ---- the one-request method ----

struct CBindStatusCallback {
    // The first three members are filled by position in DownloadFileByUrlMon, so their order
    // matters. The file stays the property of TempTarget.
    CHttpTransParam* block;
    CURL* handle;
    std::FILE* file;
    bool firstReport = true;
    // Kept for the closing report; still 0 if the server sent no length.
    std::int64_t lastTotal = 0;
    std::int64_t count = 0;
    bool statusChecked = false;
    bool failed = false;  // bad status or write error
    bool aborted = false;

    // The progress sink: reports, then looks at cancel and the owner.
    bool OnProgress(std::int64_t progress, std::int64_t maximum) {
        // Without a known length there is no report and no stop check here; UrlMonXfer still
        // checks for a stop.
        if (maximum == 0) return true;
        // The first report starts the display at zero: a first block of 4096 out of 10000 bytes is
        // reported as 0 of 10000.
        if (firstReport) {
            progress = 0;
            firstReport = false;
        }
        lastTotal = maximum;
        ReportTransProgress(block, false, progress, maximum);
        if (TransferStopping(block)) {
            StopReports(block);
            aborted = true;
            return false;
        }
        return true;
    }
};

size_t UrlMonWrite(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<CBindStatusCallback*>(user);
    size_t bytes = size * n;
    // Checked before the first byte is written, so that the body of an error page does not end up
    // in the file.
    if (!s->statusChecked) {
        s->statusChecked = true;
        long status = http::ResponseCode(s->handle);
        if (status < 200 || status >= 300) {
            s->failed = true;
            return 0;
        }
    }
    if (std::fwrite(data, 1, bytes, s->file) != bytes) {
        s->failed = true;
        return 0;
    }
    s->count += static_cast<std::int64_t>(bytes);
    // Returning fewer bytes than were offered makes libcurl end the transfer with
    // CURLE_WRITE_ERROR.
    if (!s->OnProgress(s->count, ContentLength(s->handle))) return 0;
    return bytes;
}

// libcurl also calls this while no data arrives, so a stop is noticed when the server is silent. A
// non-zero result ends the transfer.
int UrlMonXfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<CBindStatusCallback*>(user);
    if (s->aborted) return 1;
    if (TransferStopping(s->block)) {
        StopReports(s->block);
        s->aborted = true;
        return 1;
    }
    return 0;
}

// ---- the two-request method ----

size_t DiscardBody(char*, size_t, size_t, void*) { return 0; }  // ends the first request at its body

// Carries the cause of a broken second request out of the callbacks, since libcurl's own code
// would only say "write error" or "aborted". DownloadFileByWinInet reads it after the transfer.
struct BodyState {
    CHttpTransParam* block;
    CURL* handle;
    std::FILE* file;
    std::int64_t contentLength = 0;
    std::int64_t count = 0;
    bool statusChecked = false;
    long badStatus = 0;
    int writeErrno = 0;
    bool stopped = false;
};

size_t BodyWrite(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<BodyState*>(user);
    size_t bytes = size * n;
    if (!s->statusChecked) {
        s->statusChecked = true;
        long status = http::ResponseCode(s->handle);
        // Stricter than the one-request method, which takes any 2xx: a 206 ends the transfer here.
        if (status != 200) {
            s->badStatus = status;
            return 0;
        }
    }
    if (bytes == 0) return 0;
    if (TransferStopping(s->block)) {
        StopReports(s->block);
        s->stopped = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, s->file) != bytes) {
        // Saved at once, because later calls may change errno. EIO replaces 0, since 0 in
        // writeErrno means that nothing went wrong.
        s->writeErrno = errno ? errno : EIO;
        return 0;
    }
    s->count += static_cast<std::int64_t>(bytes);
    ReportTransProgress(s->block, false, s->count, s->contentLength);
    return bytes;
}

int BodyXfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<BodyState*>(user);
    if (s->stopped) return 1;
    if (TransferStopping(s->block)) {
        StopReports(s->block);
        s->stopped = true;
        return 1;
    }
    return 0;
}

}  // namespace

// A failed transfer shows no box and leaves no error text here, because DownloadFileThreadProc can
// still go on to the two-request method, which does report.
int DownloadFileByUrlMon(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    TempTarget temp;
    if (!temp.Prepare(block) || !temp.Open()) return HTTP_TRANS_FAIL;
    char errbuf[CURL_ERROR_SIZE];
    CurlHandle h = http::NewHandle(errbuf);
    if (!h) return HTTP_TRANS_FAIL;
    CBindStatusCallback state{block, h.get(), temp.file};
    // The first value replaces the 30 s connect limit of NewHandle; the second limits the whole
    // transfer, so 5000 ends a download still running after 5 s. With 0 the limits of NewHandle
    // stay.
    if (block->m_nTimeoutMs > 0) {
        curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT_MS, block->m_nTimeoutMs);
        curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, block->m_nTimeoutMs);
    }
    curl_easy_setopt(h.get(), CURLOPT_URL, block->m_strURL.c_str());
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &UrlMonWrite);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h.get(), CURLOPT_XFERINFOFUNCTION, &UrlMonXfer);
    curl_easy_setopt(h.get(), CURLOPT_XFERINFODATA, &state);
    CURLcode rc = curl_easy_perform(h.get());
    if (rc != CURLE_OK || state.failed || state.aborted) return HTTP_TRANS_FAIL;
    // An empty body does not reach UrlMonWrite, so its status has to be checked here.
    long status = http::ResponseCode(h.get());
    if (status < 200 || status >= 300) return HTTP_TRANS_FAIL;
    std::int64_t length = ContentLength(h.get());
    // With an unknown length (0) libcurl's success is all there is to go by.
    if (length > 0 && state.count != length) return HTTP_TRANS_FAIL;
    if (!temp.Commit(block->m_strPath)) return HTTP_TRANS_FAIL;
    // Sent after Commit, so that a receiver of the final report finds the file in place.
    ReportTransProgress(block, true, state.lastTotal, state.lastTotal);
    return HTTP_TRANS_OK;
}

// Failures leave in two ways: an internet error of the first request is thrown to the caller,
// while exceptions after it are caught here, reported and returned as HTTP_TRANS_FAIL.
int DownloadFileByWinInet(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    if (!http::IsHttpUrl(block->m_strURL)) {
        if (!block->m_bSilent) AppMessageBox(block->m_hOwner, "다운로딩 서버에 연결을 실패했습니다");
        return HTTP_TRANS_FAIL;
    }
    TempTarget temp;
    if (!temp.Prepare(block)) return HTTP_TRANS_FAIL;
    char errbuf[CURL_ERROR_SIZE];
    CurlHandle h = http::NewHandle(errbuf);
    if (!h) {
        if (!block->m_bSilent) AppMessageBox(block->m_hOwner, "HTTP 파일 생성 실패");
        return HTTP_TRANS_FAIL;
    }
    http::CurlList headers = http::NoCacheHeaders();
    // First request: the status and the length. An unreachable server ends here with an
    // internet error for the caller's guards.
    curl_easy_setopt(h.get(), CURLOPT_URL, block->m_strURL.c_str());
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    // libcurl does not copy the header list, so headers must stay alive through both requests.
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &DiscardBody);
    CURLcode rc = curl_easy_perform(h.get());
    if (rc == CURLE_ABORTED_BY_CALLBACK) return HTTP_TRANS_FAIL;  // stopped at exit
    // CURLE_WRITE_ERROR is the normal end of this request: DiscardBody refuses the first block,
    // and by then the status and the length are known. CURLE_OK comes with an empty body.
    if (rc != CURLE_OK && rc != CURLE_WRITE_ERROR) throw http::InternetError(rc, errbuf);

    try {
        long status = http::ResponseCode(h.get());
        if (status != 200) {
            if (!block->m_bSilent) ShowHttpStatusError(block->m_hOwner, static_cast<int>(status));
            return HTTP_TRANS_FAIL;
        }
        const std::int64_t length = ContentLength(h.get());
        block->m_nTotal = length;
        // Opened only after a 200, so in cache mode a refused request creates no file.
        if (!temp.Open()) return HTTP_TRANS_FAIL;
        ReportTransProgress(block, false, 0, length);

        // Second request: the body, in blocks of at most 8192 bytes.
        BodyState state{block, h.get(), temp.file};
        state.contentLength = length;
        // The first request may have left its text in errbuf, and it must not describe an error of
        // the second. The URL and the headers stay set on the handle.
        errbuf[0] = '\0';
        curl_easy_setopt(h.get(), CURLOPT_BUFFERSIZE, 8192L);
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &BodyWrite);
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);
        curl_easy_setopt(h.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h.get(), CURLOPT_XFERINFOFUNCTION, &BodyXfer);
        curl_easy_setopt(h.get(), CURLOPT_XFERINFODATA, &state);
        rc = curl_easy_perform(h.get());
        // The state is read before rc, because a stop, a bad status and a failed write all make rc
        // an error too and would otherwise be reported as internet errors.
        if (state.stopped) return HTTP_TRANS_FAIL;
        if (state.badStatus) {
            if (!block->m_bSilent) ShowHttpStatusError(block->m_hOwner, static_cast<int>(state.badStatus));
            return HTTP_TRANS_FAIL;
        }
        if (state.writeErrno) throw std::runtime_error(std::strerror(state.writeErrno));
        if (rc != CURLE_OK) throw http::InternetError(rc, errbuf);
        // No body block arrived, so BodyWrite had no chance to look at the status.
        if (!state.statusChecked && http::ResponseCode(h.get()) != 200) {
            int second = static_cast<int>(http::ResponseCode(h.get()));
            if (!block->m_bSilent) ShowHttpStatusError(block->m_hOwner, second);
            return HTTP_TRANS_FAIL;
        }
        // With 9000 of 10000 bytes received, this throws 12030, the number of
        // kErrorConnectionAborted, and the temporary file is dropped.
        if (length > 0 && state.count != length)
            throw CInternetException(12030, "received " + std::to_string(state.count) + " of " +
                                                std::to_string(length) + " bytes");
        if (!temp.Commit(block->m_strPath)) throw std::runtime_error(std::strerror(errno ? errno : EIO));
        ReportTransProgress(block, true, length, length);
        return HTTP_TRANS_OK;
    } catch (...) {
        ReportFailure(block, CaughtTransferErrorText("Internet Exception(%d)\n-%s", "Download Exception"));
    }
    return HTTP_TRANS_FAIL;
}

int DownloadFileThreadProc(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    // Must stay in scope to the end: block is still used in the handler below, and whatever owned
    // holds is destroyed on return.
    std::unique_ptr<CHttpTransParam> owned = TakeAutoDeleteBlock(block);
    if (block->m_strURL.empty() || block->m_strPath.empty()) return HTTP_TRANS_FAIL;
    int result = HTTP_TRANS_FAIL;
    // Catches what the methods let through, such as the internet error of the first request, so
    // that no exception leaves the thread function.
    try {
        result = DownloadFileByUrlMon(block);
        // A stopped transfer is not tried again.
        if (result != HTTP_TRANS_OK && !TransferStopping(block)) result = DownloadFileByWinInet(block);
    } catch (...) {
        result = HTTP_TRANS_FAIL;
        ReportFailure(block, CaughtTransferErrorText("Internet Exception 2(%d)\n-%s", "Download Exception 2"));
    }
    return result;
}

// Runs the thread function on the calling thread, so it returns only when the download has ended.
int DownloadFileFromURL(HttpTransCallback callback, bool direct, int codePage, const WindowHandle& owner,
                        std::uintptr_t userValue, const std::string& text, const std::string& url,
                        const std::string& path, bool silent) {
    if (url.empty()) return HTTP_TRANS_FAIL;
    return DownloadFileThreadProc(
        NewTransferBlock(std::move(callback), direct, codePage, owner, userValue, text, url, path, silent));
}

int DownloadFileFromURL(const std::string& text, const std::string& url, const std::string& path, bool silent,
                        std::string& errorText) {
    // This block lives on the stack, so it must not be one that deletes itself; its error text is
    // read after the call.
    CHttpTransParam block(false);
    block.m_bDirect = true;
    block.m_nCodePage = CP_UTF8_CODEPAGE;
    block.m_strText = text;
    block.m_strURL = url;
    block.m_strPath = path;
    block.m_bSilent = silent;
    int result = DownloadFileThreadProc(&block);
    if (!block.m_strErrorText.empty()) {
        // New text is added to what the caller already has: "A" followed by a failure "B" becomes
        // "A", a backspace character and "B".
        if (!errorText.empty()) errorText.push_back('\b');
        errorText += block.m_strErrorText;
    }
    return result;
}

SafeThreadHandle DownloadFileFromURLWithThread(HttpTransCallback callback, bool direct, int codePage,
                                               const WindowHandle& owner, std::uintptr_t userValue,
                                               const std::string& text, const std::string& url,
                                               const std::string& path, bool silent) {
    // No thread is started for an empty URL; the caller gets an empty handle.
    if (url.empty()) return SafeThreadHandle();
    return DownloadFileFromURLWithThread(
        NewTransferBlock(std::move(callback), direct, codePage, owner, userValue, text, url, path, silent));
}

// Takes a block filled in by the caller. An empty URL or path is noticed only on the worker, where
// DownloadFileThreadProc returns HTTP_TRANS_FAIL.
SafeThreadHandle DownloadFileFromURLWithThread(CHttpTransParam* block) {
    return StartTransferThread(&DownloadFileThreadProc, block, "DownloadFileFromURLWithThread");
}

}  // namespace orvi

/*
 * Fetches one URL into a file or a string through libcurl, with the target hidden behind a sink.
 * Transfer sets up a state object on its stack and runs the request; libcurl then calls back with
 * body bytes, which are gathered into blocks, written to the sink and counted on the progress. The
 * sink is opened when the first bytes of a 200 reply arrive, or at the end for an empty body.
 * Finish turns libcurl's code and the state into the result, and the order of its tests decides
 * which message wins.
 */
#include "updater/http_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "shared/http/curl_http.h"
#include "updater/updater_texts.h"

namespace orvi::updater {

namespace {

// A 20000 byte body is written as 8192, 8192 and 3616 bytes; the last part is flushed by Finish.
constexpr std::size_t kBlockSize = 8192;

std::string Format(const char* fmt, int value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

// Reads errno itself, so it has to be called before anything else can change it.
std::string FileError(const char* what, const std::string& path) {
    return std::string(what) + ": " + path + " (" + std::strerror(errno) + ")";
}

// Where the body goes.
class Sink {
public:
    virtual ~Sink() = default;
    // Called before the first byte (or at the end for an empty body); false with a
    // description when the target cannot be made.
    virtual bool Open(std::string& error) = 0;
    // Takes all n bytes or returns false with error set; there is no partial success.
    virtual bool Write(const char* data, std::size_t n, std::string& error) = 0;
    virtual bool Close(std::string& error) = 0;
};

class FileSink : public Sink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    // Closes the file on the paths where Finish returns without calling Close, such as a failed
    // last flush.
    ~FileSink() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open(std::string& error) override {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error = FileError(kTextCannotCreateFile, path_);
            return false;
        }
        return true;
    }
    bool Write(const char* data, std::size_t n, std::string& error) override {
        // write may take fewer bytes than asked: if 5000 of 8192 are taken, the loop goes on with
        // the remaining 3192. A call interrupted by a signal is repeated.
        while (n > 0) {
            ssize_t w = ::write(fd_, data, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                error = FileError(kTextCannotWriteFile, path_);
                return false;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    bool Close(std::string& error) override {
        // Nothing is open before Open or after a Close, so Finish may close a sink that never got
        // a body.
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        // Cleared even when close fails, since the number may soon belong to another file and the
        // destructor must not close it again.
        fd_ = -1;
        if (rc != 0) {
            error = FileError(kTextCannotWriteFile, path_);
            return false;
        }
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
};

class MemorySink : public Sink {
public:
    MemorySink(std::string& out, std::size_t max) : out_(out), max_(max) {}
    bool Open(std::string&) override {
        out_.clear();
        return true;
    }
    bool Write(const char* data, std::size_t n, std::string& error) override {
        // A block is refused whole: with a limit of 10000, the first 8192 bytes are kept and a
        // second full block fails. Exactly max_ bytes still fit.
        if (out_.size() + n > max_) {
            error = kTextSizeMismatch;
            return false;
        }
        out_.append(data, n);
        return true;
    }
    bool Close(std::string&) override { return true; }

private:
    std::string& out_;
    std::size_t max_;
};

// Shared by the callbacks and Finish; the pointers are borrowed and must outlive the transfer.
struct TransferState {
    CURL* curl = nullptr;
    Sink* sink = nullptr;
    DownloadProgress* progress = nullptr;
    const StopCheck* stop = nullptr;
    bool opened = false;
    bool refusedStatus = false;  // a non-200 reply: the body is not written
    long status = 0;
    // Stays negative when the reply names no length, and Finish then skips the length comparison.
    std::int64_t contentLength = -1;
    std::int64_t received = 0;
    std::string sinkError;
    std::string pending;  // bytes not yet written, flushed in blocks
};

// Opens the sink on the first body byte of a 200 reply and sets the progress range.
bool StartBody(TransferState& st) {
    if (st.opened) return true;
    curl_easy_getinfo(st.curl, CURLINFO_RESPONSE_CODE, &st.status);
    if (st.status != 200) {
        st.refusedStatus = true;
        return false;
    }
    curl_off_t cl = -1;
    curl_easy_getinfo(st.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
    st.contentLength = cl;
    if (st.progress) st.progress->SetRange(cl > 0 ? cl : 0);
    if (!st.sink->Open(st.sinkError)) return false;
    st.opened = true;
    return true;
}

// Writes the gathered bytes, then reports them, so the bar counts bytes the sink has accepted.
bool Flush(TransferState& st) {
    if (st.pending.empty()) return true;
    if (!st.sink->Write(st.pending.data(), st.pending.size(), st.sinkError)) return false;
    if (st.progress) st.progress->Step(static_cast<std::int64_t>(st.pending.size()));
    st.pending.clear();
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& st = *static_cast<TransferState*>(user);
    const size_t n = size * count;
    const size_t fail = n == 0 ? 1 : 0;  // any other count than n aborts the transfer
    if (!StartBody(st)) return fail;
    st.received += static_cast<std::int64_t>(n);
    // Blocks of at most 8 KiB, each written and then counted on the bar.
    size_t left = n;
    while (left > 0) {
        // pending is below a full block here, so take is at least 1. With 8000 bytes pending and
        // 500 arriving, 192 complete the block and 308 wait for the next one.
        size_t take = std::min(left, kBlockSize - st.pending.size());
        st.pending.append(data, take);
        data += take;
        left -= take;
        if (st.pending.size() == kBlockSize && !Flush(st)) return fail;
    }
    return n;
}

// A nonzero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which Finish reports as a
// cancel. An empty stop function is not called.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& st = *static_cast<TransferState*>(user);
    return (*st.stop && (*st.stop)()) ? 1 : 0;
}

// The description of a transfer that libcurl ended with an error.
std::string CurlErrorText(CURLcode code, const char* errbuf) {
    // A body cut short is a package of the wrong size to the user.
    if (code == CURLE_PARTIAL_FILE) return kTextSizeMismatch;
    return http::InternetError(code, errbuf).m_strMessage;
}

// The handle for one package request: the common options, no redirects, no cached copy,
// the body into the state's sink, the caller's stop check.
http::CurlHandle NewDownloadHandle(const std::string& url, TransferState& st, curl_slist* headers, char* errbuf) {
    http::HandleOptions options;
    options.userAgent = "OrviRun";
    options.followRedirects = false;
    http::CurlHandle curl = http::NewHandle(errbuf, options);
    if (!curl) return curl;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &st);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &st);
    return curl;
}

// The result of a transfer that libcurl ended (with or without an error).
DownloadResult Finish(CURLcode rc, TransferState& st, const char* errbuf) {
    DownloadResult result;
    result.status = static_cast<int>(st.status);
    Sink& sink = *st.sink;
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        result.cancelled = true;
        result.message = kTextCancelled;
        sink.Close(st.sinkError);
        return result;
    }
    // Tested before the write error, because StartBody refuses a status by failing the write
    // callback, and libcurl reports that as CURLE_WRITE_ERROR.
    if (st.refusedStatus || (rc == CURLE_OK && st.status != 200)) {
        result.message = DownloadStatusErrorText(static_cast<int>(st.status));
        return result;
    }
    if (rc == CURLE_WRITE_ERROR && !st.sinkError.empty()) {
        result.message = st.sinkError;
        sink.Close(st.sinkError);
        return result;
    }
    if (rc != CURLE_OK) {
        result.message = CurlErrorText(rc, errbuf);
        sink.Close(st.sinkError);
        return result;
    }
    // A 200 reply: an empty body never reached the write callback.
    if (!st.opened && !StartBody(st)) {
        result.message = st.sinkError.empty() ? DownloadStatusErrorText(static_cast<int>(st.status)) : st.sinkError;
        return result;
    }
    if (!Flush(st) || !sink.Close(st.sinkError)) {
        result.message = st.sinkError;
        return result;
    }
    if (st.contentLength >= 0 && st.received != st.contentLength) {
        result.message = kTextSizeMismatch;
        return result;
    }
    result.ok = true;
    return result;
}

DownloadResult Transfer(const std::string& url, Sink& sink, DownloadProgress* progress, const StopCheck& stop) {
    DownloadResult result;
    // The URL must name an http or https server.
    if (!http::IsHttpUrl(url)) {
        result.message = kTextNoConnection;
        return result;
    }
    TransferState st;
    st.sink = &sink;
    st.progress = progress;
    st.stop = &stop;
    st.pending.reserve(kBlockSize);
    char errbuf[CURL_ERROR_SIZE] = {0};
    // Declared before the handle, so it is destroyed after the handle that points to it.
    http::CurlList headers = http::NoCacheHeaders();
    http::CurlHandle curl = NewDownloadHandle(url, st, headers.get(), errbuf);
    if (!curl) {
        result.message = kTextNoRequest;
        return result;
    }
    st.curl = curl.get();
    CURLcode rc = curl_easy_perform(st.curl);
    // StartBody reads the status when body bytes arrive; a reply without a body, such as an empty
    // 404, needs it fetched here.
    if (st.status == 0) st.status = http::ResponseCode(st.curl);
    return Finish(rc, st, errbuf);
}

}  // namespace

// The single codes come before the 4xx range: 404 gets its own text, 403 the general request text,
// and 204 or 0 falls to the last line.
std::string DownloadStatusErrorText(int status) {
    if (status >= 300 && status <= 399) return Format(kTextStatusRedirect, status);
    if (status == 400) return kTextStatus400;
    if (status == 404) return kTextStatus404;
    if (status == 405) return kTextStatus405;
    if (status >= 401 && status <= 499) return Format(kTextStatusRequest, status);
    if (status >= 500 && status <= 599) return Format(kTextStatusServer, status);
    return Format(kTextStatusOther, status);
}

DownloadResult HttpDownloadFile(const std::string& url, const std::string& localPath, DownloadProgress* progress,
                                const StopCheck& stop) {
    FileSink sink(localPath);
    return Transfer(url, sink, progress, stop);
}

DownloadResult HttpDownloadToMemory(const std::string& url, std::string& body, std::size_t maxBytes,
                                    const StopCheck& stop) {
    MemorySink sink(body, maxBytes);
    return Transfer(url, sink, nullptr, stop);
}

}  // namespace orvi::updater

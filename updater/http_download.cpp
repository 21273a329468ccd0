#include "updater/http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "updater/updater_texts.h"

namespace orvi::updater {

namespace {

constexpr std::size_t kBlockSize = 8192;

std::string Format(const char* fmt, int value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the body goes.
class Sink {
public:
    virtual ~Sink() = default;
    // Called before the first byte (or at the end for an empty body); false with a
    // description when the target cannot be made.
    virtual bool Open(std::string& error) = 0;
    virtual bool Write(const char* data, std::size_t n, std::string& error) = 0;
    virtual bool Close(std::string& error) = 0;
};

class FileSink : public Sink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    ~FileSink() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open(std::string& error) override {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            error = "파일을 만들 수 없습니다: " + path_ + " (" + std::strerror(errno) + ")";
            return false;
        }
        return true;
    }
    bool Write(const char* data, std::size_t n, std::string& error) override {
        while (n > 0) {
            ssize_t w = ::write(fd_, data, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                error = "파일에 쓸 수 없습니다: " + path_ + " (" + std::strerror(errno) + ")";
                return false;
            }
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    bool Close(std::string& error) override {
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) {
            error = "파일에 쓸 수 없습니다: " + path_ + " (" + std::strerror(errno) + ")";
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

struct TransferState {
    CURL* curl = nullptr;
    Sink* sink = nullptr;
    DownloadProgress* progress = nullptr;
    const StopCheck* stop = nullptr;
    bool opened = false;
    bool refusedStatus = false;  // a non-200 reply: the body is not written
    long status = 0;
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
        size_t take = std::min(left, kBlockSize - st.pending.size());
        st.pending.append(data, take);
        data += take;
        left -= take;
        if (st.pending.size() == kBlockSize && !Flush(st)) return fail;
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& st = *static_cast<TransferState*>(user);
    return (*st.stop && (*st.stop)()) ? 1 : 0;
}

std::string CurlErrorText(CURLcode code, const char* detail) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return "서버 이름 또는 주소를 확인할 수 없습니다";
        case CURLE_COULDNT_CONNECT: return "서버에 연결할 수 없습니다";
        case CURLE_OPERATION_TIMEDOUT: return "작업 시간을 초과했습니다";
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return "서버와의 연결이 비정상적으로 종료되었습니다";
        case CURLE_PARTIAL_FILE: return kTextSizeMismatch;
        default: break;
    }
    if (detail && *detail) return detail;
    return curl_easy_strerror(code);
}

DownloadResult Transfer(const std::string& url, Sink& sink, DownloadProgress* progress, const StopCheck& stop) {
    GlobalInit();
    DownloadResult result;

    // The URL must name an http or https server.
    {
        std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
        char* scheme = nullptr;
        char* host = nullptr;
        bool fine = u && curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host &&
                    (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
        curl_free(scheme);
        curl_free(host);
        if (!fine) {
            result.message = kTextNoConnection;
            return result;
        }
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.message = kTextNoRequest;
        return result;
    }
    TransferState st;
    st.curl = curl.get();
    st.sink = &sink;
    st.progress = progress;
    st.stop = &stop;
    st.pending.reserve(kBlockSize);

    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "OrviRun");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stalls for a minute is given up.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &st);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &st);

    CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(headers);
    if (st.status == 0) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &st.status);
    result.status = static_cast<int>(st.status);

    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        result.cancelled = true;
        result.message = kTextCancelled;
        sink.Close(st.sinkError);
        return result;
    }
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

}  // namespace

std::string DownloadStatusErrorText(int status) {
    if (status >= 300 && status <= 399) return Format("HTTP Information Return\n(Error Code:%d)", status);
    if (status == 400) return "해석되지 않는 요청 수행\n(HTTP 오류 400)";
    if (status == 404) return "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)";
    if (status == 405) return "서버에서 지원되지 않는 요청 시도\n(HTTP 오류 405)";
    if (status >= 401 && status <= 499) return Format("HTTP Request 에러 발생\n(HTTP 오류 %d)", status);
    if (status >= 500 && status <= 599) return Format("HTTP 서버 에러 발생\n(HTTP 오류 %d)", status);
    return Format("HTTP 정의 되지않은 에러 발생\n(HTTP 오류 %d)", status);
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

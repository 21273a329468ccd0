/*
 * Uploads one local file with its form fields over a single curl handle, in two requests.
 * HttpFileUploadThread starts a worker on HttpFileUploadThreadProc, which owns the block and calls
 * HttpFileUpload. That sends an empty request first to see that the server answers, then the
 * multipart body, which curl pulls through ReadBody from a BodySource. The BodySource also carries
 * the stop and file-error flags back out of the curl callbacks, so the result code alone does not
 * decide how a failure is reported.
 */
#include "shared/http_upload.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/worker.h"
#include "shared/http/curl_http.h"

namespace orvi {

using http::CurlHandle;

// Keeps a name from ending the quoted filename or its header line: a"b.jpg becomes a%22b.jpg. A
// percent sign passes unchanged. Going byte by byte is fine in UTF-8, where these three values
// never occur inside a longer character.
std::string MultipartFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out.push_back(c);
    }
    return out;
}

// On false, head may hold the fields before the refused one and tail is unchanged, so use neither.
// Surplus entries of the longer array are ignored here; CheckUploadRequest rules that case out
// beforehand.
bool BuildMultipartHead(const std::vector<std::string>& names, const std::vector<std::string>& values,
                        const std::string& fileName, std::string& head, std::string& tail) {
    auto hasLineBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    const std::string boundary = kUploadBoundary;
    head.clear();
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (hasLineBreak(names[i]) || hasLineBreak(values[i])) return false;
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + names[i] + "\"\r\n\r\n" + values[i] +
                "\r\n";
    }
    // The blank line ends the part's headers, so the file's first byte must follow directly. The
    // tail opens with the line break that belongs to the closing boundary and not to the file.
    head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            MultipartFileName(fileName) + "\"\r\nContent-Type: image/pjpeg\r\n\r\n";
    tail = "\r\n--" + boundary + "--\r\n";
    return true;
}

namespace {

// The request body, produced piece by piece as libcurl asks for it: the head, the
// file in blocks of at most 8192 bytes (with a report after each), the tail.
struct BodySource {
    CHttpTransParam* block;
    std::string head, tail;
    std::FILE* file = nullptr;
    std::int64_t fileSize = 0;
    std::int64_t sent = 0;  // file bytes so far
    std::size_t headPos = 0, tailPos = 0;
    bool stopped = false;
    bool fileError = false;
};

// Each call serves one phase only and returns a short count at its end, which curl accepts. With a
// 300-byte head, a 10000-byte file and a 16384-byte buffer, the calls return 300, 8192, 1808 and
// then the tail. An empty file skips the middle phase. Once the tail is used up the result is 0,
// the end of the body.
size_t ReadBody(char* buffer, size_t size, size_t n, void* user) {
    auto* s = static_cast<BodySource*>(user);
    size_t room = size * n;
    if (s->headPos < s->head.size()) {
        size_t k = std::min(room, s->head.size() - s->headPos);
        std::memcpy(buffer, s->head.data() + s->headPos, k);
        s->headPos += k;
        return k;
    }
    if (s->sent < s->fileSize) {
        // The limit of fileSize - sent keeps a file that grew meanwhile within the declared
        // length.
        size_t want = static_cast<size_t>(std::min<std::int64_t>({static_cast<std::int64_t>(room), 8192,
                                                                  s->fileSize - s->sent}));
        size_t got = std::fread(buffer, 1, want, s->file);
        if (got == 0) {
            // The file shrank while it was being sent: the declared length cannot be met.
            s->fileError = true;
            return CURL_READFUNC_ABORT;
        }
        if (TransferStopping(s->block)) {
            // Dropping the callback ensures that no report reaches the owner after a stop. The
            // bytes just read are neither sent nor counted.
            s->block->m_pfnCallback = nullptr;
            s->stopped = true;
            return CURL_READFUNC_ABORT;
        }
        s->sent += static_cast<std::int64_t>(got);
        ReportTransProgress(s->block, false, s->sent, s->fileSize);
        return got;
    }
    size_t k = std::min(room, s->tail.size() - s->tailPos);
    std::memcpy(buffer, s->tail.data() + s->tailPos, k);
    s->tailPos += k;
    return k;
}

// Covers the times when curl is not asking for body bytes, such as connecting or waiting for the
// reply, so a stop works there too. A non-zero result aborts the transfer.
int UploadXfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<BodySource*>(user);
    if (s->stopped) return 1;
    if (TransferStopping(s->block)) {
        s->block->m_pfnCallback = nullptr;
        s->stopped = true;
        return 1;
    }
    return 0;
}

// Curl treats any count other than the one it passed as a write error, so the full size is
// returned.
size_t CollectReply(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

size_t IgnoreReply(char*, size_t size, size_t n, void*) { return size * n; }

// Holds a reference to the pointer, not a copy, so it can be set up before the file is opened and
// does nothing if the file was already closed and the pointer cleared.
struct FileCloser {
    std::FILE*& f;
    ~FileCloser() {
        if (f) std::fclose(f);
        f = nullptr;
    }
};


// The checks before any request; false after the box that says why.
bool CheckUploadRequest(CHttpTransParam* block) {
    // Checked even for a silent block, with a box; only the URL failure below honours m_bSilent.
    if (block->m_arrFieldNames.size() != block->m_arrFieldValues.size()) {
        AppMessageBox(block->m_hOwner, "'Form Element' info is not correct (2)");
        return false;
    }
    if (!http::IsHttpUrl(block->m_strURL)) {
        if (!block->m_bSilent) AppMessageBox(block->m_hOwner, "업로드 서버에 연결을 실패했습니다");
        return false;
    }
    return true;
}

// The first request, sent empty. An unreachable server throws its internet error here
// (outside the upload's own guards: the worker's guards report it). False when the worker
// was stopped meanwhile.
bool SendEmptyRequest(CURL* c, const std::string& url, const char* errbuf) {
    // The URL stays set on the handle, and SendBody relies on that.
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &IgnoreReply);
    // Only the transport result counts here; the HTTP status of this reply is not looked at.
    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_ABORTED_BY_CALLBACK) return false;  // stopped at exit
    if (rc != CURLE_OK) throw http::InternetError(rc, errbuf);
    return true;
}

// Opens the file and writes the head and tail of the body in the block's code page;
// false after the box that says why.
bool PrepareBody(CHttpTransParam* block, BodySource& body) {
    body.file = std::fopen(block->m_strPath.c_str(), "rb");
    if (!body.file) {
        AppMessageBox(block->m_hOwner, "File upload failed\n-" + block->m_strPath);
        return false;
    }
    // The size is fixed once, here: the declared length, the read limit and the progress total all
    // come from it.
    body.fileSize = GetFileSize64(body.file);
    std::string head, tail;
    if (!BuildMultipartHead(block->m_arrFieldNames, block->m_arrFieldValues, PathFileName(block->m_strPath), head,
                            tail)) {
        AppMessageBox(block->m_hOwner, "'Form Element' info is not correct (3)");
        return false;
    }
    // Converted before the length is computed, because the byte count depends on the code page: a
    // Hangul syllable takes 3 bytes in UTF-8 but 2 in CP949. The file's own bytes are not
    // converted.
    body.head = WideToMultiByte(head, block->m_nCodePage);
    body.tail = WideToMultiByte(tail, block->m_nCodePage);
    return true;
}

http::CurlList UploadHeaders() {
    const std::string contentType = std::string("Content-Type: multipart/form-data; boundary=") + kUploadBoundary;
    http::CurlList headers(curl_slist_append(nullptr, "Accept: */*"));
    // A failed append returns null and leaves the list as it was, still owned by headers and freed
    // on return. "Expect:" with no value stops curl from sending its own Expect header and waiting
    // for a go-ahead before the body.
    if (!headers || !curl_slist_append(headers.get(), contentType.c_str()) ||
        !curl_slist_append(headers.get(), "Expect:"))
        return http::CurlList();
    return headers;
}

// The second request: the body on a new connection (a body is never sent twice because
// a reused one had closed), the reply collected.
CURLcode SendBody(CURL* c, BodySource& body, curl_slist* headers, std::string& reply) {
    // Must equal what ReadBody will deliver: 300 bytes of head, 10000 of file and 50 of tail
    // declare 10350.
    const curl_off_t declared = static_cast<curl_off_t>(body.head.size()) + body.fileSize +
                                static_cast<curl_off_t>(body.tail.size());
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // Changes only the verb. The upload option above still makes curl send a body, and would
    // otherwise name the request PUT.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, declared);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &body);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CollectReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &UploadXfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &body);
    return curl_easy_perform(c);
}

// The body's request and its reply; the failures with a box of their own return 100,
// the others throw for the guards.
int UploadBody(CHttpTransParam* block, CURL* c, char* errbuf, BodySource& body) {
    if (!PrepareBody(block, body)) return HTTP_TRANS_FAIL;
    // Curl keeps only a pointer to this list, so it has to live until SendBody returns.
    http::CurlList headers = UploadHeaders();
    if (!headers) return HTTP_TRANS_FAIL;
    ReportTransProgress(block, false, 0, body.fileSize);
    std::string reply;
    // The buffer is shared with the first request, so text left from that one is cleared.
    errbuf[0] = '\0';
    CURLcode rc = SendBody(c, body, headers.get(), reply);
    // The flags are tested before rc, since both aborts make curl return the same code. A stop
    // ends without a box; a file that ran short becomes an exception.
    if (body.stopped) return HTTP_TRANS_FAIL;
    if (body.fileError) throw std::runtime_error("the file changed while it was sent");
    if (rc == CURLE_GOT_NOTHING) {
        AppMessageBox(block->m_hOwner, "EndRequest Error");
        return HTTP_TRANS_FAIL;
    }
    if (rc != CURLE_OK) throw http::InternetError(rc, errbuf);
    long status = http::ResponseCode(c);
    // Other success codes, such as 204, count as failures too.
    if (status != 200) {
        ShowHttpStatusError(block->m_hOwner, static_cast<int>(status));
        return HTTP_TRANS_FAIL;
    }
    // The reply is UTF-8; invalid bytes become U+FFFD.
    block->m_strResponse = Utf16ToUtf8(Utf8ToUtf16(reply));
    // The one report with done true. The response is stored before it, so the callback can already
    // read it.
    ReportTransProgress(block, true, body.fileSize, body.fileSize);
    return HTTP_TRANS_OK;
}

// Shows and records an error of the worker or of the upload's guards.
void ReportUploadError(CHttpTransParam* block, const std::string& text) {
    AppendTransError(block, text);
    AppMessageBox(block->m_hOwner, text);
}

}  // namespace

int HttpFileUpload(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    if (!CheckUploadRequest(block)) return HTTP_TRANS_FAIL;
    // Declared before the handle so that it outlives it; curl writes its error text here.
    char errbuf[CURL_ERROR_SIZE];
    CurlHandle h = http::NewHandle(errbuf);
    if (!h) {
        if (!block->m_bSilent) AppMessageBox(block->m_hOwner, "HTTP 파일 생성 실패");
        return HTTP_TRANS_FAIL;
    }
    // Stands outside the try, so a direct caller must be ready for an exception from it. In that
    // case WM_UPLOAD_EXCEPTION is not sent.
    if (!SendEmptyRequest(h.get(), block->m_strURL, errbuf)) return HTTP_TRANS_FAIL;

    BodySource body;
    body.block = block;
    FileCloser closer{body.file};
    try {
        return UploadBody(block, h.get(), errbuf, body);
    } catch (...) {
        ReportUploadError(block, CaughtTransferErrorText("Internet Exception 2 (%d)\n-%s", "Upload Exception 2"));
    }
    // The file and the connection are let go before the owner hears of the exception.
    if (body.file) std::fclose(body.file);
    // Cleared so that the closer does not close the file a second time on return.
    body.file = nullptr;
    h.reset();
    // Sent only after an exception out of UploadBody; failures that return 100 by themselves do
    // not reach this.
    if (block->m_hOwner != WindowHandle()) SendToWindow(block->m_hOwner, WM_UPLOAD_EXCEPTION, 0, 0);
    return HTTP_TRANS_FAIL;
}

int HttpFileUploadThreadProc(CHttpTransParam* block) {
    if (!block) return HTTP_TRANS_FAIL;
    // Taken before the first check, so every return below frees an auto-delete block. The block
    // must not be used after this function returns.
    std::unique_ptr<CHttpTransParam> owned = TakeAutoDeleteBlock(block);
    if (block->m_strURL.empty() || block->m_strPath.empty()) return HTTP_TRANS_FAIL;
    int result = HTTP_TRANS_FAIL;
    try {
        result = HttpFileUpload(block);
    } catch (...) {
        ReportUploadError(block, CaughtTransferErrorText("Internet Exception 3(%d)\n-%s", "Upload Exception 3"));
        result = HTTP_TRANS_FAIL;
    }
    // Runs after success, failure and stop alike, but not when the URL or path was empty. The file
    // is closed by then. The final callback came earlier, so its receiver may still find the file
    // in place.
    if (block->m_bDeleteAfterUpload) ::unlink(block->m_strPath.c_str());
    return result;
}

SafeThreadHandle HttpFileUploadThread(HttpTransCallback callback, bool direct, int codePage, const WindowHandle& owner,
                                      std::uintptr_t userValue, const std::string& text, const std::string& url,
                                      const std::string& path, bool silent, const std::vector<std::string>& fieldNames,
                                      const std::vector<std::string>& fieldValues) {
    if (url.empty()) return SafeThreadHandle();
    if (fieldNames.size() != fieldValues.size()) {
        AppMessageBox(owner, "업로드 파라메터 불일치");
        return SafeThreadHandle();
    }
    auto* block = NewTransferBlock(std::move(callback), direct, codePage, owner, userValue, text, url, path, silent);
    // The fields go in before the start, because from then on the block belongs to the worker.
    block->m_arrFieldNames = fieldNames;
    block->m_arrFieldValues = fieldValues;
    return HttpFileUploadThread(block);
}

SafeThreadHandle HttpFileUploadThread(CHttpTransParam* block) {
    return StartTransferThread(&HttpFileUploadThreadProc, block, "HttpFileUploadThread");
}

}  // namespace orvi

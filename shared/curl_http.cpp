/*
 * Prepares libcurl easy handles for http and https transfers and turns their outcome into values
 * for the callers. NewHandle initialises the library once, then gives each handle the same limits,
 * redirect rules and stop check. IsHttpUrl can test an address without a transfer. Afterwards
 * ResponseCode reads the server's status, and InternetError converts a failure code and the text
 * left in the error buffer into an exception object, which it returns rather than throws.
 */
#include "shared/curl_http.h"

#include <mutex>

#include "platform/text.h"
#include "platform/worker.h"
#include "shared/file_util.h"

namespace orvi::http {

namespace {
// Every transfer ends early when its worker is asked to stop (program exit).
int StopOnExit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return CurrentThreadStopRequested() ? 1 : 0; }

// Some libcurl builds do not allow curl_global_init to run in several threads at once, so
// call_once lets one caller run it while the others wait.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

CurlHandle NewHandle(char* errbuf) {
    GlobalInit();
    CurlHandle h(curl_easy_init());
    if (!h) return h;
    CURL* c = h.get();
    if (errbuf) {
        // An empty text here is what makes InternetError fall back on curl_easy_strerror. libcurl
        // keeps the pointer, so the buffer must stay alive as long as the handle uses it.
        errbuf[0] = '\0';
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    }
    std::string agent = GetModuleFileNameOnly();
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.empty() ? "Orvi" : agent.c_str());
    // Keeps libcurl from using signals for its time-outs, which do not work well in a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stalls for a minute ends as a time-out instead of hanging.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // libcurl calls the progress function only while NOPROGRESS is 0. When StopOnExit returns 1
    // the transfer ends with CURLE_ABORTED_BY_CALLBACK, which InternetError numbers 12004 through
    // its default case.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StopOnExit);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    return h;
}

bool IsHttpUrl(const std::string& url) {
    GlobalInit();
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = false;
    // With flags 0 no scheme is guessed, so a bare host name without one is refused.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string s = scheme ? scheme : "";
            ok = (s == "http" || s == "https") && host && *host;
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return ok;
}

CInternetException InternetError(CURLcode code, const char* errbuf) {
    unsigned number;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: number = 12002; break;        // time-out
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: number = 12007; break;     // name not resolved
        case CURLE_COULDNT_CONNECT: number = 12029; break;           // cannot connect
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR: number = 12030; break;                // connection aborted
        case CURLE_RECV_ERROR: number = 12031; break;                // connection reset
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: number = 12006; break;      // unrecognised scheme
        case CURLE_TOO_MANY_REDIRECTS: number = 12156; break;        // redirect failed
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: number = 12157; break;         // secure channel error
        default: number = 12004; break;                              // internal error
    }
    std::string text = errbuf && *errbuf ? errbuf : curl_easy_strerror(code);
    return CInternetException(number, text);
}

long ResponseCode(CURL* h) {
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string ShortMessage(const std::string& text) { return TruncateUtf16(text, 255); }

}  // namespace orvi::http

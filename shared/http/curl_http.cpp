/*
 * Builds ready-configured libcurl easy handles and turns libcurl's results into numbered internet
 * errors. NewHandle runs the global set-up first and then sets the common options; the caller adds
 * its URL and callbacks, and may replace the stop callback with its own. After a failed transfer,
 * InternetError takes the result code and the error buffer that was given to NewHandle. The proxy
 * exceptions and the program name are built at first use and then shared by all threads.
 */
#include "shared/http/curl_http.h"

#include <cstdlib>
#include <mutex>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/worker.h"

namespace orvi::http {

namespace {
// Every transfer ends early when its worker is asked to stop (program exit).
int StopOnExit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return CurrentThreadStopRequested() ? 1 : 0; }

// Several workers may ask for their first handle at once; call_once makes the others wait until
// the set-up is complete.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The hosts reached without a proxy: loopback always, and what the environment names.
const std::string& NoProxyHosts() {
    // The environment is read once, so a later change has no effect. With no_proxy set to
    // "corp.lan" the list ends in "::1,corp.lan"; when both spellings are set, both values are
    // appended.
    static const std::string hosts = [] {
        std::string list = "127.0.0.1,localhost,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            const char* value = std::getenv(name);
            if (value && *value) {
                list += ',';
                list += value;
            }
        }
        return list;
    }();
    return hosts;
}

const std::string& ProgramName() {
    static const std::string name = [] {
        std::string n = PathFileName(ExecutablePath());
        return n.empty() ? std::string("Orvi") : n;
    }();
    return name;
}
}  // namespace

CurlHandle NewHandle(char* errbuf, const HandleOptions& options) {
    GlobalInit();
    CurlHandle h(curl_easy_init());
    if (!h) return h;
    CURL* c = h.get();
    if (errbuf) {
        // libcurl keeps this pointer, so the buffer must live as long as the handle is used. The
        // empty string lets InternetError see that no detail was written.
        errbuf[0] = '\0';
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    }
    const std::string& agent = options.userAgent.empty() ? ProgramName() : options.userAgent;
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    // Transfers run on worker threads, where libcurl must not use signals for its time-outs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stalls for a minute ends as a time-out instead of hanging.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOPROXY, NoProxyHosts().c_str());
    // libcurl calls the progress function only while NOPROGRESS is 0; without this line StopOnExit
    // would not run.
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
    // With flags 0 libcurl does not guess a scheme, so "host/file" is refused.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            std::string s = scheme ? scheme : "";
            ok = (s == "http" || s == "https") && host && *host;
        }
        // A part that was not fetched is still null here, which curl_free accepts.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return ok;
}

CInternetException InternetError(CURLcode code, const char* errbuf) {
    unsigned number;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: number = kErrorTimeout; break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: number = kErrorNameNotResolved; break;
        case CURLE_COULDNT_CONNECT: number = kErrorCannotConnect; break;
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR: number = kErrorConnectionAborted; break;
        case CURLE_RECV_ERROR: number = kErrorConnectionReset; break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: number = kErrorUnrecognizedScheme; break;
        case CURLE_TOO_MANY_REDIRECTS: number = kErrorRedirectFailed; break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR: number = kErrorSecureChannel; break;
        default: number = kErrorInternal; break;
    }
    std::string text;
    // Codes without a case of their own share kErrorInternal, whose text would say little:
    // CURLE_WRITE_ERROR becomes 12004 and takes the detail in errbuf, or libcurl's general
    // description when errbuf is null or empty.
    if (number != kErrorInternal) text = InternetErrorText(number);
    if (text.empty()) text = errbuf && *errbuf ? errbuf : curl_easy_strerror(code);
    return CInternetException(number, text);
}

long ResponseCode(CURL* h) {
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

CurlList NoCacheHeaders() {
    CurlList list(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    // Appending to a list that is not empty keeps its head, so the pointer owned by list stays
    // valid.
    if (list) curl_slist_append(list.get(), "Pragma: no-cache");
    return list;
}

std::string ShortMessage(const std::string& text) { return TruncateUtf16(text, 255); }

}  // namespace orvi::http

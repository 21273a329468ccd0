/*
 * Sends one HTTP or HTTPS request through libcurl and gathers the whole reply in memory. Request
 * splits the URL with ParseUrl, builds the body of a POST from the arguments added before, lets
 * the two write callbacks collect headers and body, and fills the client's buffers at the end,
 * once the transfer has succeeded with a body. Arguments stay in the client after a request, so a
 * second POST on the same object sends them again. The trusted roots are shared by the clients of
 * the process and are read at each request.
 */
#include "softphone/contacts/http_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/process_value.h"
#include "shared/http/curl_http.h"

namespace orvi::contacts {

namespace {

// What WriteBody collects; over tells Request that the size limit, not the network, ended the
// transfer.
struct Sink {
    std::string bytes;
    bool over = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->bytes.size() + n > GenericHTTPClient::kMaxBody) {
        sink->over = true;
        return 0;  // ends the transfer as a write error
    }
    sink->bytes.append(data, n);
    return n;
}

std::size_t WriteHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* headers = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    // Returning less than n makes libcurl stop with a write error; there is no flag here, so
    // Request reports the code that libcurl's result maps to.
    if (headers->size() + n > GenericHTTPClient::kMaxBody) return 0;
    headers->append(data, n);
    return n;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ProcessValue<std::string>& TrustedRoots() {
    static ProcessValue<std::string> roots;
    return roots;
}

}  // namespace

void GenericHTTPClient::SetTrustedRoots(const std::string& pemFile) { TrustedRoots().Set(pemFile); }

UrlParts GenericHTTPClient::ParseUrl(const std::string& url) {
    UrlParts parts;
    const std::size_t colon = std::min(url.find(':'), url.size());
    std::size_t hostBegin = 0;
    // A slash right after the colon marks a scheme; otherwise the colon may start a port.
    // "host:8080/a" has '8' there, so the scheme is "http" and the host starts at 0.
    if (colon + 1 < url.size() && url[colon + 1] == '/') {
        parts.scheme = url.substr(0, colon);
        hostBegin = std::min(colon + 3, url.size());
    } else {
        parts.scheme = "http";
    }
    const std::size_t pathBegin = std::min(url.find('/', hostBegin), url.size());
    const std::size_t portColon = url.find(':', hostBegin);
    if (portColon < pathBegin) {
        long port = 0;
        for (std::size_t i = portColon + 1; i < url.size() && url[i] >= '0' && url[i] <= '9'; ++i) {
            port = port * 10 + (url[i] - '0');
            // Testing after each digit keeps port from overflowing on a long run of digits;
            // "70000" ends as 0, which Request turns down.
            if (port > 65535) {
                port = 0;  // no such port: the request fails
                break;
            }
        }
        parts.port = static_cast<int>(port);
        parts.host = url.substr(hostBegin, portColon - hostBegin);
    } else {
        parts.port = parts.scheme == "https" ? 443 : 80;
        parts.host = url.substr(hostBegin, pathBegin - hostBegin);
    }
    parts.path = url.substr(pathBegin);
    return parts;
}

void GenericHTTPClient::AddArgument(const std::string& name, const std::string& value, bool isFile) {
    args_.push_back(Argument{name, value, isFile ? 2 : 1});
}

void GenericHTTPClient::AddIntArgument(const std::string& name, int value) {
    args_.push_back(Argument{name, std::to_string(value), 1});
}

std::string GenericHTTPClient::BuildFormBody() const {
    std::string body;
    for (const Argument& a : args_) {
        // An argument adds at least "=", so body is empty only before the first one.
        if (!body.empty()) body += '&';
        body += a.name + "=" + a.value;
    }
    return body;
}

std::string GenericHTTPClient::GetContentType(const std::string& path) {
    // Cutting the folders off first keeps a dot in a folder name from passing as the extension.
    const std::string name = FileNameOf(path);
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? name : name.substr(dot);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".gif") return "image/gif";
    if (ext == ".bmp") return "image/bmp";
    if (ext == ".txt") return "text/plain";
    return "application/octet-stream";
}

// Writes the parts in the order the arguments were added, then the closing boundary with its two
// extra dashes. The boundary constant itself begins with "--", so a part's first line starts with
// four. After false, body holds an incomplete form that must not be sent.
bool GenericHTTPClient::BuildMultipartBody(std::string& body) const {
    body.clear();
    for (const Argument& a : args_) {
        body += "--";
        body += kMultipartBoundary;
        body += "\r\nContent-Disposition: form-data; name=\"" + a.name + "\"";
        if (a.kind == 2) {
            std::string bytes;
            if (!ReadWholeFile(a.value, bytes)) return false;
            body += "; filename=\"" + FileNameOf(a.value) + "\"\r\nContent-Type: " + GetContentType(a.value) +
                    "\r\n\r\n" + bytes + "\r\n";
        } else {
            body += "\r\n\r\n" + a.value + "\r\n";
        }
    }
    body += "--";
    body += kMultipartBoundary;
    body += "--\r\n";
    return true;
}

bool GenericHTTPClient::Request(const std::string& url, int method, const std::string& agent) {
    const UrlParts parts = ParseUrl(url);
    if (parts.host.empty() || parts.port <= 0) {
        lastError_ = http::kErrorUnrecognizedScheme;
        return false;
    }
    const std::string target = parts.scheme + "://" + parts.host + ":" + std::to_string(parts.port) + parts.path;

    // Declared before the handle, so the buffer outlives it: libcurl may write its error text
    // there as long as the handle exists.
    char errbuf[CURL_ERROR_SIZE] = {};
    http::HandleOptions options;
    options.userAgent = agent;
    http::CurlHandle h = http::NewHandle(errbuf, options);
    if (!h) {
        lastError_ = http::kErrorInternal;
        return false;
    }
    CURL* c = h.get();
    Sink sink;
    std::string headers;
    // libcurl does not copy the bytes given as CURLOPT_POSTFIELDS, so body has to live and stay
    // unchanged until the transfer is over.
    std::string body;
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &WriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &headers);
    const std::string roots = TrustedRoots().Get();
    if (!roots.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, roots.c_str());
        // With a PEM file set, the directory of certificates is switched off too, so the file
        // alone decides.
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    http::CurlList list(curl_slist_append(nullptr, "Accept: */*"));
    if (method == kPostForm) {
        body = BuildFormBody();
        // curl_slist_append returns the head of the extended list, so ownership is released first
        // and taken back with the result.
        list.reset(curl_slist_append(list.release(), "Content-Type: application/x-www-form-urlencoded"));
    } else if (method == kPostMultipart) {
        if (!BuildMultipartBody(body)) {
            lastError_ = http::kErrorInternal;
            return false;
        }
        list.reset(curl_slist_append(list.release(),
                                     (std::string("Content-Type: multipart/form-data; boundary=") + kMultipartBoundary).c_str()));
    }
    if (method == kPostForm || method == kPostMultipart) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        lastError_ = sink.over ? http::kErrorInternal : http::InternetError(rc, errbuf).m_dwError;
        return false;
    }
    // Stored before the empty-body test, so a reply without a body fails but still leaves its
    // status to read.
    status_ = http::ResponseCode(c);
    if (sink.bytes.empty()) {
        lastError_ = http::kErrorConnectionAborted;
        return false;
    }
    raw_ = std::move(sink.bytes);
    headers_ = std::move(headers);
    const auto zero = raw_.find('\0');
    text_ = raw_.substr(0, zero);
    lastError_ = 0;
    return true;
}

}  // namespace orvi::contacts

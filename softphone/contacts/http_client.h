#pragma once
// The softphone's HTTP client: one request per call, the whole reply read into buffers the
// client owns. Every request of the contacts and call history web service goes through it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvi::contacts {

// The agent every web-service request names.
inline constexpr const char* kWebAgent = "RUZOVE(0.9/;p)";

// The pieces of a URL as the client splits it.
struct UrlParts {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string path;  // from the first "/" after the host, query included; may be empty
};

class GenericHTTPClient {
public:
    enum Method { kGet = 1, kPostForm = 2, kPostMultipart = 3 };
    // A reply body beyond this many bytes fails the request (nothing is cut).
    static constexpr std::size_t kMaxBody = 16u * 1024u * 1024u;
    static constexpr long kConnectTimeoutMs = 10000;
    static constexpr long kTotalTimeoutMs = 30000;

    GenericHTTPClient() = default;
    virtual ~GenericHTTPClient() = default;
    GenericHTTPClient(const GenericHTTPClient&) = delete;
    GenericHTTPClient& operator=(const GenericHTTPClient&) = delete;

    // Splits a URL: the scheme before "://" ("http" without one), the host, the port after
    // a ":" in the host part (443 for https, else 80 without one) and the path.
    static UrlParts ParseUrl(const std::string& url);

    // Sends one request (any method but 2 and 3 is a GET) and reads the reply. True when a
    // reply with a non-empty body came, whatever its status; the reply text then holds
    // the body up to its first zero byte. An https URL is spoken over TLS with the
    // server's certificate checked. On failure the reply text is left as it was.
    bool Request(const std::string& url, int method = kGet, const std::string& agent = kWebAgent);

    const std::string& GetResponseText() const { return text_; }  // UTF-8
    const std::string& GetRawResponse() const { return raw_; }
    const std::string& GetHeaderText() const { return headers_; }
    std::uint32_t GetLastErrorCode() const { return lastError_; }
    long GetStatusCode() const { return status_; }

    // Arguments of the two POST forms (UTF-8; a file argument's value is its path).
    void AddArgument(const std::string& name, const std::string& value, bool isFile = false);
    void AddIntArgument(const std::string& name, int value);

    // The bodies the POST forms send: "name=value&..." (values as given) and the
    // multipart form with kMultipartBoundary. False when a file cannot be read.
    std::string BuildFormBody() const;
    bool BuildMultipartBody(std::string& body) const;
    static constexpr const char* kMultipartBoundary = "--MULTI-PARTS-FORM-DATA-BOUNDARY";
    // The certificates https requests trust: the system's roots unless a PEM file is set
    // here ("" goes back to the system's). Nothing in the program sets it; tests point it
    // at the development server's certificate.
    static void SetTrustedRoots(const std::string& pemFile);

    // Content type of a file by its extension; "application/octet-stream" when unknown.
    static std::string GetContentType(const std::string& path);

private:
    struct Argument {
        std::string name;
        std::string value;
        int kind = 1;  // 1 text, 2 file
    };
    std::vector<Argument> args_;
    std::string raw_;
    std::string text_;
    std::string headers_;
    std::uint32_t lastError_ = 0;
    long status_ = 0;
};

}  // namespace orvi::contacts

#pragma once
// The package download over HTTP (libcurl), on the calling (worker) thread.
//
// Only http and https URLs are fetched; redirects are not followed. The body is written
// only after a 200 status (no local file exists for any other status), and a body whose
// length differs from the reply's Content-Length is a failure.

#include <cstdint>
#include <functional>
#include <string>

namespace orvi::updater {

// Progress of one download, reported on the downloading thread.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // Once, when a 200 reply arrives: the Content-Length (0 when missing).
    virtual void SetRange(std::int64_t total) = 0;
    // After each block written.
    virtual void Step(std::int64_t bytes) = 0;
};

struct DownloadResult {
    bool ok = false;
    bool cancelled = false;  // stopped by the caller
    int status = 0;          // the HTTP status, 0 when none arrived
    std::string message;     // the text to show for a failure
};

using StopCheck = std::function<bool()>;

// Downloads url into the file at localPath (created or emptied on the 200 reply).
DownloadResult HttpDownloadFile(const std::string& url, const std::string& localPath,
                                DownloadProgress* progress, const StopCheck& stop);

// Downloads url into memory; a body longer than maxBytes fails.
DownloadResult HttpDownloadToMemory(const std::string& url, std::string& body, std::size_t maxBytes,
                                    const StopCheck& stop);

// The text shown for a reply whose status is not 200.
std::string DownloadStatusErrorText(int status);

}  // namespace orvi::updater

#pragma once
// The picture upload step of the entry dialogs' save without a window: the checks before
// anything is sent, the form fields, and the reading of the upload page's reply. The
// transfer itself (the upload dialog with its worker) comes in through a runner, so the
// step is the same with the real dialog and in tests.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "softphone/contacts/web_service.h"

namespace orvi::contacts {

// The largest picture file sent: 100 MiB (a file of exactly this size goes).
inline constexpr std::int64_t kMaxProfileImageBytes = 104857600;

// What the transfer is handed.
struct UploadRequest {
    std::string path;                 // the picture file
    std::string url;                  // the upload page
    std::vector<std::string> names;   // the form fields before the file, in order
    std::vector<std::string> values;
};
// How the transfer ended.
struct UploadRun {
    bool refused = false;   // the transfer did not take the request (it showed its own message)
    bool finished = false;  // the server answered the upload with status 200
    std::string response;   // then: the reply's body
};
using UploadRunner = std::function<UploadRun(const UploadRequest&)>;

// The step's outcome.
struct UploadOutcome {
    bool ok = false;
    std::string message;  // the box to show ("" none)
    std::string subDir;   // ok: the reply's "ProfileSubDir", the new profile image value
    bool sent = false;    // the runner was called
};

// The upload page's reply: a JSON object whose "StatusCode", "ErrorMessage", "ProfileURL"
// and "ProfileSubDir" are texts (missing ones read as ""). Empty: "File Upload Fail! (No
// answer)"; not a JSON object, or one of the four not a text: "Information Analysis
// Fail!"; a status other than "200": "<status>) <message>", or "Error Code: <status>"
// without a message.
UploadOutcome ReadUploadReply(std::string_view response);

// The whole step: nothing without the identity (no message); the file must open
// ("[path]File Open Fail!\nError Code : errno") and be at most kMaxProfileImageBytes
// ("Can not transfer files over 100 M byte"); then the runner with the identity's three
// fields, and its reply read as above ("File Upload Fail!" when the transfer did not
// finish).
UploadOutcome RunProfileUpload(const WebIdentity& identity, const std::string& deviceType, const std::string& url,
                               const std::string& path, const UploadRunner& runner);

}  // namespace orvi::contacts

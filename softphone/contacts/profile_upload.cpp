/*
 * Checks a picture file, hands its upload to a runner and turns the page's answer into a message
 * or the new image value. RunProfileUpload stops at the first failed check, before the runner is
 * called, so sent stays false there. Once the runner has returned, sent is set in both branches,
 * whether or not the upload worked. ReadUploadReply judges the reply's body alone and keeps no
 * state.
 */
#include "softphone/contacts/profile_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/unique_fd.h"
#include "shared/text_util.h"

namespace orvi::contacts {

namespace {

const char* const kMembers[] = {"StatusCode", "ErrorMessage", "ProfileURL", "ProfileSubDir"};

UploadOutcome Failure(std::string message) {
    UploadOutcome out;
    out.message = std::move(message);
    return out;
}

}  // namespace

UploadOutcome ReadUploadReply(std::string_view response) {
    if (response.empty()) return Failure("File Upload Fail! (No answer)");
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string err;
    bool parsed = false;
    try {
        parsed = reader->parse(response.data(), response.data() + response.size(), &root, &err) && root.isObject();
    } catch (const std::exception&) {
        parsed = false;  // nested too deeply: the reader throws
    }
    if (!parsed) return Failure("Information Analysis Fail!");
    // Missing and null members pass and read as "" later. A number does not, so a StatusCode of
    // 200 without quotes fails here.
    for (const char* name : kMembers) {
        const Json::Value* v = root.find(name, name + std::char_traits<char>::length(name));
        if (v && !v->isString() && !v->isNull()) return Failure("Information Analysis Fail!");
    }
    const std::string status = JsonText(root, "StatusCode");
    const std::string message = JsonText(root, "ErrorMessage");
    if (status != "200") return Failure(message.empty() ? "Error Code: " + status : status + ") " + message);
    UploadOutcome out;
    out.ok = true;
    out.subDir = JsonText(root, "ProfileSubDir");
    return out;
}

UploadOutcome RunProfileUpload(const WebIdentity& identity, const std::string& deviceType, const std::string& url,
                               const std::string& path, const UploadRunner& runner) {
    if (!identity.Known()) return UploadOutcome{};
    std::int64_t length = 0;
    {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // A directory opens for reading and fstat succeeds on it, so errno names no error;
            // EISDIR is reported in its place.
            const int code = fd ? (S_ISREG(st.st_mode) ? errno : EISDIR) : errno;
            return Failure("[" + path + "]File Open Fail!\nError Code : " + std::to_string(code));
        }
        length = static_cast<std::int64_t>(st.st_size);
    }
    if (length > kMaxProfileImageBytes)
        return Failure("Can not transfer files over " + FormatByteSize(kMaxProfileImageBytes, false));
    UploadRequest request;
    request.path = path;
    request.url = url;
    request.names = {"p_user_seq", "p_device_type", "p_token"};
    // values pairs with names by position, so a change to one needs the same change to the other.
    request.values = {identity.userSeq, deviceType, identity.token};
    if (!runner) return Failure("File Upload Fail!");
    const UploadRun run = runner(request);
    // The transfer has shown its own message, so none is set here and ok stays false.
    if (run.refused) {
        UploadOutcome out;
        out.sent = true;
        return out;
    }
    UploadOutcome out = run.finished ? ReadUploadReply(run.response) : Failure("File Upload Fail!");
    // ReadUploadReply and Failure build fresh outcomes with sent false, so it is set after them.
    out.sent = true;
    return out;
}

}  // namespace orvi::contacts

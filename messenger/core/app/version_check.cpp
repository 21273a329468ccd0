/*
 * Asks the web server for its version record and compares the version in it with the program's
 * own. CheckServerVersionAt builds the address, downloads the reply to a temporary file, reads it
 * back and hands the bytes to ParseVersionReply, which fills the caller's record. Failures end as
 * -1 with a text added to errors, exceptions included.
 */
#include "messenger/core/app/version_check.h"

#include <json/json.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "messenger/core/app/app_messages.h"
#include "platform/paths.h"
#include "shared/http_download.h"
#include "shared/json_reply.h"
#include "shared/text_util.h"

namespace orvi {

std::string BuildVersionUrl(const std::string& webBase, const std::string& companyCode, const std::string& loginId) {
    return webBase + "/pub/verinfo.aspx?p_device_type=P&p_comp_group_type=C&p_comp_group_code=" +
           UrlEncodeUtf8(companyCode) + "&p_login_id=" + UrlEncodeUtf8(loginId);
}

bool ParseVersionReply(const std::string& bytes, CVersionInfo& info) {
    Json::Value root;
    if (!ParseJsonObject(bytes, root)) return false;
    // A member that is missing, null or not a text gives the empty text.
    auto text = [&](const char* name) -> std::string {
        const Json::Value& v = root[name];
        if (v.isString()) return v.asString();
        // Numbers and booleans are turned into text, so an AppVer of 5 is stored as "5". Objects,
        // arrays and null fall through to the empty text.
        if (v.isNumeric() || v.isBool()) return v.asString();
        return std::string();
    };
    info.ProtocolCD = text("ProtocolCD");
    info.AppVer = text("AppVer");
    info.InstallURL = text("InstallURL");
    std::string server = text("ServerIP");
    // The other fields are overwritten even with an empty text; this one keeps its old address.
    if (!server.empty()) info.ServerIP = server;
    info.UploadURL = text("UploadURL");
    info.DownloadURL = text("DownloadURL");
    info.ProfileRoot = text("ProfileRoot");
    return true;
}

int CheckServerVersionAt(const std::string& webBase, const std::string& updateDir, const std::string& companyCode,
                         const std::string& loginId, CVersionInfo& info, std::string& errors) {
    try {
        MakeDirs(updateDir);
        const std::string url = BuildVersionUrl(webBase, companyCode, loginId);
        const std::string file = PathJoin(updateDir, "verinfo.txt");
        std::string downloadErrors;
        if (DownloadFileFromURL("", url, file, true, downloadErrors) != HTTP_TRANS_OK) {
            if (!downloadErrors.empty()) AppendErrorText(errors, downloadErrors);
            AppendErrorText(errors, "업데이트 정보 획득을 실패했습니다 (1)");
            std::remove(file.c_str());
            return -1;
        }
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) {
            AppendErrorText(errors, "업데이트 정보 획득을 실패했습니다 (2)");
            return -1;
        }
        std::string bytes(kVersionReplyLimit, '\0');
        const std::size_t n = std::fread(&bytes[0], 1, kVersionReplyLimit, f);
        // Cut to what was read: a 300-byte reply leaves 300 bytes, and one of 9000 leaves the
        // first 8192.
        bytes.resize(n);
        std::fclose(f);
        std::remove(file.c_str());
        if (!ParseVersionReply(bytes, info)) {
            AppendErrorText(errors, "업데이트 정보 분석 실패");
            return -1;
        }
        // Tests for a difference, not for a newer version: an older AppVer on the server also
        // gives 1.
        return info.AppVer != kProgramVersion ? 1 : 0;
    } catch (...) {
        AppendErrorText(errors, "Ellipsis Exception Statement (version info)");
        return -1;
    }
}

}  // namespace orvi

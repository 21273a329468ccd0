/*
 * Fetches the company list into a cache file and turns that file into record lines for the company
 * store. A refresh worker downloads, swaps the file and posts a message; the receiver then calls
 * ReadCompanyListInto, which reads the bytes, parses them and applies the lines to the store. The
 * worker and the reader share nothing but the file, so the store is not touched from the worker.
 */
#include "messenger/core/app/company_list.h"

#include <json/json.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include "messenger/core/stores/directory_stores.h"
#include "platform/text.h"
#include "shared/file_util.h"
#include "shared/http_download.h"
#include "shared/json_reply.h"
#include "shared/text_util.h"

namespace orvi {

std::string BuildCompanyListUrl(const std::string& webBase, const std::string& groupCode) {
    return webBase + "/Extern/CompanyList.aspx?p_app_type=UC&p_device_type=P&p_comp_group_code=" +
           UrlEncodeUtf8(groupCode);
}

namespace {

// The lines of a parsed reply; Unexpected when "CompanyList" is neither an array nor
// absent (an absent one has no lines).
CompanyListLoad CompanyLines(const std::string& bytes, std::vector<std::string>& lines) {
    lines.clear();
    Json::Value root;
    if (!ParseJsonObject(bytes, root)) return CompanyListLoad::Unparsable;
    if (!root.isMember("CompanyList")) return CompanyListLoad::Loaded;
    const Json::Value& list = root["CompanyList"];
    if (!list.isArray()) return CompanyListLoad::Unexpected;
    // Numbers and booleans pass and become text, so a code of 12 is read as "12". A missing member
    // reads as null and makes the loop skip the company.
    auto text = [](const Json::Value& v, std::string& out) {
        if (v.isNull() || v.isObject() || v.isArray()) return false;
        out = v.asString();
        return true;
    };
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& item = list[i];
        if (!item.isObject()) continue;
        std::string code, name;
        if (!text(item["COMPANY_CODE"], code) || !text(item["COMPANY_NAME"], name)) continue;
        // A separator inside a value would shift the record's fields.
        for (char& c : code)
            if (c == '\b') c = ' ';
        for (char& c : name)
            if (c == '\b') c = ' ';
        name = TruncateUtf16(name, kCompanyNameUnits);
        // Code "A1" and name "Foo" become "A1\bFoo\bY", three fields split by the backspace
        // character, which is why it was replaced by a blank in both values.
        lines.push_back(code + '\b' + name + "\bY");
    }
    return CompanyListLoad::Loaded;
}

// The whole file, up to kCompanyListLimit; false when it cannot be read or is larger.
bool ReadListFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    std::size_t n;
    bool tooBig = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before appending, so the buffer stays within the limit; a file of exactly
        // kCompanyListLimit bytes is still accepted.
        if (bytes.size() + n > kCompanyListLimit) {
            tooBig = true;
            break;
        }
        bytes.append(buf, n);
    }
    std::fclose(f);
    return !tooBig;
}

}  // namespace

bool ParseCompanyListText(const std::string& bytes, std::vector<std::string>& lines) {
    const bool ok = CompanyLines(bytes, lines) == CompanyListLoad::Loaded;
    if (!ok) lines.clear();
    return ok;
}

bool ParseCompanyListFile(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::string bytes;
    if (!ReadListFile(path, bytes)) return false;
    return ParseCompanyListText(bytes, lines);
}

// The lines are gathered locally first, so a file that cannot be read or parsed leaves the store
// untouched. They are then queued one by one and applied in a single ApplyPending.
CompanyListLoad ReadCompanyListInto(const std::string& path, CCompManger& store) {
    std::string bytes;
    if (!ReadListFile(path, bytes)) return CompanyListLoad::Unreadable;
    std::vector<std::string> lines;
    const CompanyListLoad r = CompanyLines(bytes, lines);
    if (r != CompanyListLoad::Loaded) return r;
    for (auto& line : lines) store.AddPendingLine(std::move(line));
    store.ApplyPending();
    return r;
}

std::string CompanyListLoadMessage(CompanyListLoad result) {
    switch (result) {
        case CompanyListLoad::Unreadable: return "기관 정보 획득을 실패했습니다 (2)";
        case CompanyListLoad::Unparsable: return "회사목록 정보 분석 실패";
        default: return "";
    }
}

SafeThreadHandle StartCompanyListRefresh(const CompanyListRefresh& refresh) {
    static std::atomic<unsigned> serial{0};
    // The process id and a counter keep two refreshes, in one process or in two, from writing the
    // same temporary file, for example "CompanyList.jsn.4321.1.part". It lies in the cache's
    // folder, so the rename stays within one file system.
    const std::string part = refresh.cachePath + "." + std::to_string(::getpid()) + "." +
                             std::to_string(++serial) + ".part";
    // Copied for the worker, since the caller's structure may be a local that is gone before the
    // download ends.
    const CompanyListRefresh r = refresh;
    return CreateSafeThread([r, part]() -> std::uint32_t {
        const int result = DownloadFileFromURL(nullptr, true, CP_UTF8_CODEPAGE, r.silent ? WindowHandle() : r.target,
                                               0, "", r.url, part, r.silent);
        bool replaced = false;
        if (result == HTTP_TRANS_OK) replaced = std::rename(part.c_str(), r.cachePath.c_str()) == 0;
        if (!replaced) std::remove(part.c_str());
        // Posted after the rename, so a receiver that sees 1 finds the new file in place. It is
        // posted after a failure too, with 0.
        PostToWindow(r.target, r.doneMessage, replaced ? 1 : 0, r.lParam);
        return static_cast<std::uint32_t>(result);
    });
}

}  // namespace orvi

#include "messenger/core/app/company_list.h"

#include <json/json.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "platform/text.h"
#include "shared/json_reply.h"
#include "shared/text_util.h"

namespace orvi {

std::string BuildCompanyListUrl(const std::string& webBase, const std::string& groupCode) {
    return webBase + "/Extern/CompanyList.aspx?p_app_type=UC&p_device_type=P&p_comp_group_code=" +
           UrlEncodeUtf8(groupCode);
}

bool ParseCompanyListText(const std::string& bytes, std::vector<std::string>& lines) {
    lines.clear();
    Json::Value root;
    if (!ParseJsonObject(bytes, root)) return false;
    const Json::Value& list = root["CompanyList"];
    if (!list.isArray()) return false;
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
        lines.push_back(code + '\b' + name + "\bY");
    }
    return true;
}

bool ParseCompanyListFile(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string bytes;
    char buf[65536];
    std::size_t n;
    bool tooBig = false;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes.size() + n > kCompanyListLimit) {
            tooBig = true;
            break;
        }
        bytes.append(buf, n);
    }
    std::fclose(f);
    if (tooBig) return false;
    return ParseCompanyListText(bytes, lines);
}

}  // namespace orvi

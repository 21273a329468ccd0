// Web side of the directory: the version information the messenger fetches before it
// signs in, and the company list of the company group.

#include <httplib.h>
#include <json/json.h>

#include "tools/devserver/demo_org.h"
#include "tools/devserver/devserver.h"

namespace devserver {

namespace {

// The version the programs are built as; a reply with another one offers an update.
constexpr const char* kCurrentVersion = "1.0.2.1";
constexpr const char* kProtocolCode = "1";

// Where the other routes of this server live.
constexpr const char* kUpdatePackagePath = "/update/Orvi.zip";
constexpr const char* kUploadPath = "/upload/upload.aspx";
constexpr const char* kDownloadPath = "/download/";
constexpr const char* kProfilePath = "/profile/";

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, v);
}

std::string VersionReplyJson(const DevContext& ctx) {
    const std::string base = ctx.WebBase();
    Json::Value v(Json::objectValue);
    v["ProtocolCD"] = kProtocolCode;
    if (ctx.config.updateVersion.empty() || ctx.packagesDelivered.load() > 0) {
        v["AppVer"] = kCurrentVersion;
        v["InstallURL"] = "";
    } else {
        v["AppVer"] = ctx.config.updateVersion;
        v["InstallURL"] = base + kUpdatePackagePath;
    }
    v["ServerIP"] = ctx.config.bind;
    // Uploads go to the upload port, which reads the multipart bodies sent with GET.
    v["UploadURL"] = UploadBase(ctx) + kUploadPath;
    v["DownloadURL"] = base + kDownloadPath;
    v["ProfileRoot"] = base + kProfilePath;
    return Compact(v);
}

}  // namespace

void RegisterDirectoryRoutes(DevContext& ctx) {
    if (!ctx.web) return;
    DevContext* c = &ctx;

    ctx.web->Get("/pub/verinfo.aspx", [c](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("p_device_type").empty()) {
            res.status = 400;
            res.set_content("{\"error\":\"p_device_type missing\"}", "application/json");
            return;
        }
        res.set_content(VersionReplyJson(*c), "application/json; charset=utf-8");
    });

    ctx.web->Get("/Extern/CompanyList.aspx", [c](const httplib::Request& req, httplib::Response& res) {
        const std::string group = req.get_param_value("p_comp_group_code");
        if (!group.empty() && group != kDemoCompanyGroup) {
            res.set_content("{\"CompanyList\":[]}", "application/json; charset=utf-8");
            return;
        }
        DemoOrg& org = SharedDemoOrg(*c);
        std::string body;
        {
            std::lock_guard<std::mutex> lock(org.Mutex());
            body = org.CompanyListJson();
        }
        res.set_content(body, "application/json; charset=utf-8");
    });
}

}  // namespace devserver

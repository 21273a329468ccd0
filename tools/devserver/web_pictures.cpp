/*
 * Answers picture requests by turning the captured rest of the URL into a file name, checking it
 * and reading the whole file into memory before replying. The delayed route runs the same helper
 * after its wait, so both refuse the same paths. The handlers keep a pointer to the context, which
 * therefore has to outlive the web server, and that web server must exist at registration.
 */
#include "tools/devserver/web_pictures.h"

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "tools/devserver/devserver.h"

namespace devserver {

namespace {

// "a/b.png" passes; "a/../b" fails at its second part and "a/" at its empty last one.
bool SafeRelativePath(const std::string& rel) {
    if (rel.empty() || rel.front() == '/') return false;
    std::size_t pos = 0;
    while (pos <= rel.size()) {
        std::size_t sep = rel.find('/', pos);
        std::string part = rel.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos);
        if (part.empty() || part == "." || part == "..") return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
        if (sep == std::string::npos) break;
        pos = sep + 1;
    }
    return true;
}

const char* ContentTypeOf(const std::string& path) {
    auto ends = [&](const char* ext) {
        std::string e = ext;
        if (path.size() < e.size()) return false;
        for (std::size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i]) return false;
        return true;
    };
    if (ends(".png")) return "image/png";
    if (ends(".gif")) return "image/gif";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".bmp")) return "image/bmp";
    return "application/octet-stream";
}

void ServePicture(const DevContext& ctx, const std::string& rel, httplib::Response& res) {
    std::string body;
    if (!SafeRelativePath(rel) || !orvi::ReadFile(orvi::PathJoin(ctx.config.dataDir, "profile", rel), body)) {
        res.status = 404;
        return;
    }
    res.set_content(body, ContentTypeOf(rel));
}

}  // namespace

void RegisterPictureRoutes(DevContext& ctx) {
    DevContext* c = &ctx;
    // Registered first because the general pattern below also matches these addresses and handlers
    // are tried in order.
    ctx.web->Get(R"(/profile/slow/(\d{1,4})/(.+))", [c](const httplib::Request& req, httplib::Response& res) {
        // Four digits at most keep stoi in range; 9999 waits 5000 ms.
        int ms = std::min(5000, std::stoi(req.matches[1].str()));
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Short naps let a stopping server end the wait early.
        while (std::chrono::steady_clock::now() < end && !c->stopping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ServePicture(*c, req.matches[2].str(), res);
    });
    ctx.web->Get(R"(/profile/(.+))", [c](const httplib::Request& req, httplib::Response& res) {
        ServePicture(*c, req.matches[1].str(), res);
    });
}

}  // namespace devserver

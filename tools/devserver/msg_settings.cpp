// The user's own settings on the development server (see msg_settings.h).

#include "tools/devserver/msg_settings.h"
#include "tools/devserver/msg_voice.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "messenger/core/protocol/commands.h"
#include "messenger/ui/settings_rules.h"
#include "tools/devserver/demo_org.h"
#include "tools/devserver/msg_server.h"

namespace devserver {

using orvi::CNvPacket;
using namespace orvi;

namespace {

// Set before OnService is registered, because OnService dereferences it without a check.
DevContext* g_ctx = nullptr;
// A web route writes it and the packet handler reads it with no lock between them, so it is
// atomic.
std::atomic<bool> g_replyWithPassword{true};

// Appends the low bytes of v, lowest first: 54 in 4 bytes gives 36 00 00 00 in hex.
void PutLE(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void OnService(MsgSession& s, CNvPacket& p) {
    RelayServicePacket(s, p);  // collaboration requests and answers
    if (p.SubCode() != SUB_SERVICE_PASSWORD) return;
    const std::string login = p.GetString(service_password::kLoginId);
    const std::string current = p.GetString(service_password::kCurrent);
    const std::string fresh = p.GetString(service_password::kNew);
    const std::string company = p.GetString(service_password::kCompanyCode);
    bool changed = false;
    {
        // The lock covers both the comparison and the write, and is released before the answer
        // goes out. The session's account picks the user, so another user's login matches nothing.
        DemoOrg& org = SharedDemoOrg(*g_ctx);
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (auto& u : org.users)
            if (u.seq == s.Account().userSeq && u.loginId == login && u.password == current && !fresh.empty()) {
                u.password = fresh;
                changed = true;
            }
    }
    // A wrong login, a wrong current password and an empty new password all end in this same
    // refusal.
    if (!changed) {
        CNvPacket refusal(CMD_SERVICE, SUB_ERROR);
        refusal.AddInt(RESULT_REQUEST_FAILED);
        refusal.AddInt(0);
        refusal.AddString("현재 비밀번호가 일치하지 않습니다");
        s.Send(refusal);
        return;
    }
    CNvPacket reply(CMD_SERVICE, SUB_SERVICE_PASSWORD_RESULT);
    reply.AddString(login);
    reply.AddString(company);
    // Added last, so leaving it out does not shift login and company from fields 0 and 1.
    if (g_replyWithPassword.load()) reply.AddString(fresh);
    s.Send(reply);
}

bool ChatPicture(const std::string& name, std::string& body, const char*& type) {
    // The three pictures are built once, on the first call, whatever name it asks for; later calls
    // copy them.
    static const std::string square = MakeDemoBitmap(100, 100);
    static const std::string sample = MakeDemoBitmap(160, 120);
    static const std::string large = MakeDemoBitmap(1600, 1200);
    type = "image/bmp";
    if (name == "square.bmp") body = square;
    else if (name == "sample.bmp") body = sample;
    else if (name == "large.bmp") body = large;
    else if (name == "sample.bs1") {
        // The header bytes go through ViewOnlyByte along with the pixels, so the result is sent as
        // plain bytes and not as image/bmp.
        body = sample;
        for (char& c : body)
            c = static_cast<char>(ViewOnlyByte(static_cast<std::uint8_t>(c), kViewOnlyKeyDefault));
        type = "application/octet-stream";
    } else {
        return false;
    }
    return true;
}

void ServeChatPicture(const std::string& name, httplib::Response& res) {
    std::string body;
    const char* type = nullptr;
    if (!ChatPicture(name, body, type)) {
        res.status = 404;
        return;
    }
    res.set_content(body, type);
}

}  // namespace

std::string MakeDemoBitmap(int w, int h) {
    // BMP rows are padded to a multiple of 4 bytes: w = 35 needs 105, and (105 + 3) / 4 * 4 gives
    // 108.
    const int row = (w * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row) * h;
    std::string out = "BM";
    PutLE(out, size, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<std::uint32_t>(w), 4);
    PutLE(out, static_cast<std::uint32_t>(h), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, static_cast<std::uint32_t>(row) * h, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    out.reserve(size);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // max(1, ...) keeps a width or height of 1 from dividing by zero; with w = 100 the
            // last column gets 255 * 99 / 99 = 255.
            out.push_back(static_cast<char>(255 * x / std::max(1, w - 1)));  // blue
            out.push_back(static_cast<char>(255 * y / std::max(1, h - 1)));  // green
            out.push_back(static_cast<char>(((x / 20 + y / 20) % 2) ? 200 : 60));  // red checks
        }
        out.append(static_cast<std::size_t>(row - w * 3), '\0');
    }
    return out;
}

void InstallSettingsMessaging(DevContext& ctx) {
    g_ctx = &ctx;
    RegisterCommandHandler(CMD_SERVICE, OnService);
    DevContext* c = &ctx;
    // Registered before the general route, whose (.+) would also match "slow/..."; routes are
    // tried in the order they were added.
    ctx.web->Get(R"(/chatimage/slow/(\d{1,4})/(.+))", [c](const httplib::Request& req, httplib::Response& res) {
        // The pattern allows at most four digits, so stoi cannot overflow; 9999 is cut to 5000.
        const int ms = std::min(5000, std::stoi(req.matches[1].str()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Waiting in 10 ms steps lets a stopping server end the wait early.
        while (std::chrono::steady_clock::now() < end && !c->stopping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ServeChatPicture(req.matches[2].str(), res);
    });
    ctx.web->Get(R"(/chatimage/(.+))", [](const httplib::Request& req, httplib::Response& res) {
        ServeChatPicture(req.matches[1].str(), res);
    });
    ctx.web->Post("/_test/settings/password-reply", [](const httplib::Request& req, httplib::Response& res) {
        // Only the text "0" switches the password off; a missing field2 switches it on.
        g_replyWithPassword = req.get_param_value("field2") != "0";
        res.set_content("ok", "text/plain");
    });
}

}  // namespace devserver

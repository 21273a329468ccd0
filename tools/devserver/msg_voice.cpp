/*
 * Passes collaboration packets on to other users' sessions and keeps a text log of them and of
 * selected voice packets. Packet handlers elsewhere call RelayServicePacket and RecordVoicePacket;
 * both end in Record, which appends to a log shared under one mutex. The web routes read or clear
 * that log, or build CMD_VOICE packets from request parameters and push them to a user through
 * SendToUser.
 */
#include "tools/devserver/msg_voice.h"

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "messenger/core/protocol/commands.h"

namespace devserver {

using orvi::CNvPacket;

namespace {

std::mutex& LogMutex() {
    static std::mutex m;
    return m;
}
// Allocated once and never deleted, so no destructor runs for it at exit. Callers hold LogMutex
// while they use the reference.
std::vector<std::string>& Log() {
    static auto* log = new std::vector<std::string>();
    return *log;
}

// The fields as text: numbers in decimal, texts as they are.
std::string FieldsText(const CNvPacket& p) {
    std::string out;
    for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
        std::uint8_t type = 0;
        p.GetField(i, &type);
        if (i) out += '|';
        out += type == orvi::FIELD_TYPE_INT ? std::to_string(p.GetInt(i)) : p.GetString(i);
    }
    return out;
}

void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(LogMutex());
    Log().push_back(line);
}

std::string Word(const CNvPacket& p) { return std::to_string(p.Command()) + "/" + std::to_string(p.SubCode()); }

// Sends to every signed-in session of the user; the number reached.
int SendToUser(int user, CNvPacket& packet) {
    // A session counts only when its Send returns true, so 0 means that the packet reached nobody.
    int count = 0;
    ForEachSession([&](MsgSession& s) {
        if (s.LoggedIn() && s.Account().userSeq == user && s.Send(packet)) ++count;
    });
    return count;
}

// Rebuilds the first fieldCount fields with their types instead of forwarding p, so the acting
// user comes from the sender's session. The line is logged before sending, even if the receiver
// has no session.
void Relay(MsgSession& from, const CNvPacket& p, int fieldCount, int to) {
    CNvPacket q(p.Command(), p.SubCode());
    q.SetActingUser(from.Account().userSeq);
    for (int i = 0; i < fieldCount; ++i) {
        std::uint8_t type = 0;
        p.GetField(i, &type);
        if (type == orvi::FIELD_TYPE_INT) q.AddInt(p.GetInt(i));
        else q.AddString(p.GetString(i));
    }
    Record(std::to_string(from.Account().userSeq) + " " + Word(p) + ">" + std::to_string(to) + " " + FieldsText(q));
    SendToUser(to, q);
}

}  // namespace

void RelayServicePacket(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() == orvi::SUB_SERVICE_SHARE) {
        using namespace orvi::service_share;
        // kUsers is both the index of the first receiver and the number of fields copied, so the
        // receiver list itself is not passed on. A user listed twice gets the packet twice.
        for (int i = kUsers, n = p.GetFieldCount(); i < n; ++i) Relay(s, p, kUsers, p.GetInt(i));
    } else if (p.SubCode() == orvi::SUB_SERVICE_SHARE_ANSWER) {
        using namespace orvi::service_answer;
        Relay(s, p, kCount, p.GetInt(kRequester));
    }
}

namespace {

std::string Param(const httplib::Request& req, const char* name, const std::string& def = "") {
    return req.has_param(name) ? req.get_param_value(name) : def;
}

}  // namespace

// Other sub-codes leave no line. These lines have no ">" part, which tells them from relays.
void RecordVoicePacket(MsgSession& s, CNvPacket& p) {
    const auto sub = p.SubCode();
    if (sub == orvi::SUB_VOICE_REQUEST || sub == orvi::SUB_VOICE_GROUP || sub == orvi::SUB_VOICE_LINK)
        Record(std::to_string(s.Account().userSeq) + " " + Word(p) + " " + FieldsText(p));
}

void InstallVoiceMessaging(DevContext& ctx) {
    if (!ctx.web) return;
    ctx.web->Get("/_test/voice/log", [](const httplib::Request&, httplib::Response& res) {
        std::string out;
        {
            // The lock ends before the answer is set; it is needed while the lines are joined.
            std::lock_guard<std::mutex> lock(LogMutex());
            for (const auto& line : Log()) out += line + "\n";
        }
        res.set_content(out, "text/plain; charset=utf-8");
    });
    ctx.web->Post("/_test/voice/reset", [](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(LogMutex());
        Log().clear();
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/voice/event", [](const httplib::Request& req, httplib::Response& res) {
        CNvPacket p(orvi::CMD_VOICE, orvi::SUB_VOICE_EVENT);
        for (const char* name : {"kind", "sub", "line", "caller"}) p.AddString(Param(req, name));
        // A missing number becomes -1, while text that is not a number becomes 0 through atoi.
        p.AddInt(std::atoi(Param(req, "seq", "-1").c_str()));
        p.AddInt(std::atoi(Param(req, "other", "-1").c_str()));
        p.AddString(Param(req, "phone"));
        p.AddString(Param(req, "dial"));
        res.set_content(std::to_string(SendToUser(std::atoi(Param(req, "user", "0").c_str()), p)), "text/plain");
    });
    ctx.web->Post("/_test/voice/dial", [](const httplib::Request& req, httplib::Response& res) {
        CNvPacket p(orvi::CMD_VOICE, orvi::SUB_VOICE_DIAL);
        for (const char* name : {"t0", "t1", "t2", "t3"}) p.AddString(Param(req, name));
        p.AddInt(std::atoi(Param(req, "v4", "-1").c_str()));
        res.set_content(std::to_string(SendToUser(std::atoi(Param(req, "user", "0").c_str()), p)), "text/plain");
    });
}

}  // namespace devserver

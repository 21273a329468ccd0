/*
 * Serves contact books, call histories and a push page as JSON from memory, and stores uploaded
 * profile pictures under the data folder. The contact pages go through Serve, which holds the
 * state's mutex while it takes a test mode, checks the user and token, and runs a handler on the
 * user's Book; BookOf seeds that book on first use. Uploads enter through ServeProfileSave, and
 * the path it returns can then be named when a contact is saved. Identities must be issued before
 * a request is accepted, and RegisterContactRoutes must run before an upload can be stored. The
 * test routes change the same shared state.
 */
#include "tools/devserver/web_contacts.h"

#include <httplib.h>
#include <json/json.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "tools/devserver/demo_org.h"
#include "tools/devserver/devserver.h"

namespace devserver {

namespace {

// One entry of a book, kept as text just as the JSON carries it. seq identifies it within its
// book.
struct WebContact {
    std::string seq, profile, name, tag;
    // The seeded entries put one letter before the number, such as "C02-555-0147"; saved contacts
    // keep whatever text the request sends.
    std::string numbers[5];
    std::string email, memo;
};

// One call with both ends spelled out. In the seeded calls the other party's name and picture sit
// on the called side when sendYn is "Y", otherwise on the calling side.
struct CallLog {
    std::string callId, callingDn, callingName, calledDn, calledName, callingImage, calledImage, callState,
        startDate, callTime, callResult, sendYn, seq;
};

struct Book {
    std::vector<WebContact> contacts;
    std::vector<CallLog> calls;
    // It only goes up, so the number of a deleted contact is not given out again while the book
    // exists.
    int nextSeq = 100;
};

// The mutex guards all the other members. BookOf and TakeMode use them without locking, so their
// callers must hold it already; it is not recursive, so locking it again on the same thread must
// be avoided.
struct State {
    std::mutex mutex;
    std::map<int, Book> books;
    // Pairs of user number and token, compared as text: "7" and "07" are different users here.
    std::set<std::pair<std::string, std::string>> identities;
    std::string mode;
    int modeCount = -1;  // replies left in the mode; -1 every reply
    std::string lastTarget;
};

// Built on first use, so it does not depend on the order in which globals are initialised.
State& S() {
    static State s;
    return s;
}


std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, v);
}

// The portrait route accepts one to six digits, so a longer number would give an address that
// nothing answers.
std::string PortraitUrl(const DevContext& ctx, int seq) {
    return ctx.WebBase() + "/Contact/portrait/" + std::to_string(seq) + ".bmp";
}

// A 34 by 34 24-bit picture in a colour of its own per number.
std::string Portrait(int seq) {
    // A row takes 34 * 3 = 102 bytes, rounded up to 104 by (102 + 3) & ~3, which makes size 54 +
    // 104 * 34 = 3590.
    const int w = 34, h = 34, row = (w * 3 + 3) & ~3, size = 54 + row * h;
    // Starts as zeros, so header fields that are not written below, the high bytes of the two-byte
    // fields and the row padding need no code of their own.
    std::string b(static_cast<std::size_t>(size), '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<std::uint32_t>(row * h));
    // Each channel lies between 60 and 239. For seq 1 they are 113, 157 and 91; the colours repeat
    // after 180 numbers.
    const unsigned char r = static_cast<unsigned char>(60 + seq * 53 % 180), g = static_cast<unsigned char>(60 + seq * 97 % 180),
                        bl = static_cast<unsigned char>(60 + seq * 31 % 180);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A filled white disc: the pixels less than 7 away from (17, 13). Rows run bottom to
            // top in the file, so it appears a little below the middle.
            const bool ring = (x - 17) * (x - 17) + (y - 13) * (y - 13) < 49;
            const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
            b[at] = static_cast<char>(ring ? 255 : bl);
            b[at + 1] = static_cast<char>(ring ? 255 : g);
            b[at + 2] = static_cast<char>(ring ? 255 : r);
        }
    return b;
}

// The demo book of a user the first time the service meets them.
Book& BookOf(const DevContext& ctx, int user) {
    // The caller holds the state's mutex. The reference stays valid when other books are added,
    // since a map does not move its entries, but not past a reset, which clears the map.
    State& s = S();
    auto it = s.books.find(user);
    if (it != s.books.end()) return it->second;
    Book& book = s.books[user];
    DemoOrg& org = SharedDemoOrg(ctx);
    // The other users are copied so that the organisation's lock is held just for this loop and
    // not while the book is filled. The lock order is the state's mutex first, then the
    // organisation's.
    std::vector<DemoUser> people;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (const DemoUser& u : org.users)
            if (u.seq != user) people.push_back(u);
    }
    int n = 0;
    for (const DemoUser& u : people) {
        // At most four colleagues become contacts, while people keeps them all for the calls
        // below.
        if (n == 4) break;
        WebContact c;
        c.seq = std::to_string(book.nextSeq++);
        c.profile = PortraitUrl(ctx, u.seq);
        c.name = u.name;
        c.tag = u.grade;
        c.numbers[0] = "M" + u.mobile;
        c.numbers[1] = "C" + u.ext;
        c.email = u.email;
        c.memo = n == 0 ? "분기 회의 담당" : "";
        book.contacts.push_back(c);
        ++n;
    }
    WebContact outside;
    outside.seq = std::to_string(book.nextSeq++);
    outside.name = "한결 인테리어";
    outside.tag = "거래처";
    outside.numbers[0] = "C02-555-0147";
    outside.numbers[1] = "F02-555-0148";
    book.contacts.push_back(outside);

    // Calls of every kind: outgoing, incoming, missed, hidden codes, an empty direction.
    struct Seed {
        const char* result;
        const char* sendYn;
        int peer;  // index into people, -1 an unknown number
        const char* date;
    };
    // The peer index counts people, not contacts. In an organisation too small for an index the
    // call falls back to the unknown number, as with -1.
    const Seed seeds[] = {
        {"0", "Y", 0, "2026-12-24 09:12:03"}, {"0", "N", 1, "2026-12-24 10:40:51"},
        {"1", "N", 2, "2026-12-24 13:05:17"}, {"3", "N", 0, "2026-12-23 18:22:40"},
        {"0", "", 3, "2026-12-23 11:00:09"},  {"2", "Y", 1, "2026-12-22 08:30:00"},
        {"0", "Y", -1, "2026-12-22 16:45:12"}, {"7", "Y", 2, "2026-12-21 14:14:14"},
    };
    int id = 1;
    for (const Seed& sd : seeds) {
        CallLog c;
        // id goes up on the next line, so seq 5001 belongs to "call-1".
        c.seq = std::to_string(5000 + id);
        c.callId = "call-" + std::to_string(id++);
        std::string name, dn, image;
        if (sd.peer >= 0 && static_cast<std::size_t>(sd.peer) < people.size()) {
            const DemoUser& u = people[static_cast<std::size_t>(sd.peer)];
            name = u.name;
            dn = u.mobile;
            image = PortraitUrl(ctx, u.seq);
        } else {
            dn = "+821055501234";
        }
        // The user's own number on the other end of the call: user 3 gets 2003.
        const std::string self = std::to_string(2000 + user);
        // An empty direction takes the else branch and is laid out like an incoming call, though
        // sendYn itself stays empty.
        if (std::string(sd.sendYn) == "Y") {
            c.calledDn = dn, c.calledName = name, c.calledImage = image, c.callingDn = self;
        } else {
            c.callingDn = dn, c.callingName = name, c.callingImage = image, c.calledDn = self;
        }
        c.callState = "0";
        c.startDate = sd.date;
        c.callTime = "42";
        c.callResult = sd.result;
        c.sendYn = sd.sendYn;
        book.calls.push_back(c);
    }
    return book;
}

Json::Value ContactJson(const WebContact& c) {
    Json::Value v(Json::objectValue);
    v["CONTACT_SEQ"] = c.seq;
    v["PROFILE_IMAGE"] = c.profile;
    v["NAME"] = c.name;
    v["TAG"] = c.tag;
    // The array counts from 0 and the JSON names from 1, so numbers[0] goes out as NUMBER1. Unused
    // slots are sent as empty text.
    for (int i = 0; i < 5; ++i) v["NUMBER" + std::to_string(i + 1)] = c.numbers[i];
    v["EMAIL"] = c.email;
    v["MEMO"] = c.memo;
    return v;
}

Json::Value CallJson(const CallLog& c) {
    Json::Value v(Json::objectValue);
    v["CALL_ID"] = c.callId;
    v["CALLING_DN"] = c.callingDn;
    v["CALLING_NAME"] = c.callingName;
    v["CALLED_DN"] = c.calledDn;
    v["CALLED_NAME"] = c.calledName;
    v["CALLING_IMAGE"] = c.callingImage;
    v["CALLED_IMAGE"] = c.calledImage;
    v["CALL_STATE"] = c.callState;
    v["START_DATE"] = c.startDate;
    v["CALL_TIME"] = c.callTime;
    v["CALL_RESULT"] = c.callResult;
    v["SEND_YN"] = c.sendYn;
    v["CALL_LOG_SEQ"] = c.seq;
    return v;
}

// The code is JSON text, not a number, and says nothing to HTTP: a refusal built here leaves the
// response's own status alone.
Json::Value Status(const char* code, const char* message = "") {
    Json::Value v(Json::objectValue);
    v["StatusCode"] = code;
    v["ErrorMessage"] = message;
    return v;
}

// An empty part is found in any text, so a search with an empty keyword lists the whole book.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

DevContext* g_ctx = nullptr;

// Where uploaded pictures are kept: <data>/profileimage/<user>/<name>.
std::string ProfileFolder(int user) {
    return orvi::PathJoin(orvi::PathJoin(g_ctx->config.dataDir, "profileimage"), std::to_string(user));
}

// Accepts 1 to 40 letters, digits and dots with no leading dot: "p12.jpg" passes, ".jpg" and "a/b"
// do not. With no separator allowed, a name stays inside the folder it is joined to.
bool SafeProfileName(const std::string& name) {
    if (name.empty() || name.size() > 40 || name[0] == '.') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

// The picture a save names as its PROFILE_IMAGE: a web address stands as it is (an
// update sends an address without "profileimage" unchanged); a sub-folder path the
// picture page handed out ("/<user>/<name>", the user's own) becomes the address of the
// stored picture. False for any other text.
bool ProfileImageUrl(const std::string& value, int user, std::string& url) {
    // An empty value passes too and means a contact without a picture.
    if (value.empty() || value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0) {
        url = value;
        return true;
    }
    // For user 7, "/7/p3.jpg" gives the name "p3.jpg" and "/8/p3.jpg" is refused. The name must
    // also belong to a readable file, so a path that was never handed out fails.
    const std::string prefix = "/" + std::to_string(user) + "/";
    if (value.rfind(prefix, 0) != 0) return false;
    const std::string name = value.substr(prefix.size());
    if (!SafeProfileName(name) || ::access(orvi::PathJoin(ProfileFolder(user), name).c_str(), R_OK) != 0) return false;
    url = g_ctx->WebBase() + "/Contact/profileimage" + value;
    return true;
}

// On false c is unchanged, as the picture is checked before anything is written. A parameter
// missing from the request becomes empty text, so an update has to send all the fields, not just
// the changed ones.
bool FillContact(const httplib::Request& req, WebContact& c, int user) {
    if (!ProfileImageUrl(req.get_param_value("p_profile_image"), user, c.profile)) return false;
    c.name = req.get_param_value("p_name");
    c.tag = req.get_param_value("p_tag");
    for (int i = 0; i < 5; ++i) c.numbers[i] = req.get_param_value(("p_number" + std::to_string(i + 1)).c_str());
    c.email = req.get_param_value("p_email");
    c.memo = req.get_param_value("p_memo");
    return true;
}

const char* kBadPicture = "사진 경로가 올바르지 않습니다";

using Handler = Json::Value (*)(const DevContext&, const httplib::Request&, Book&, int user);

Json::Value List(const DevContext&, const httplib::Request&, Book& book, int) {
    Json::Value v = Status("200");
    v["ContactList"] = Json::Value(Json::arrayValue);
    for (const WebContact& c : book.contacts) v["ContactList"].append(ContactJson(c));
    return v;
}

Json::Value Search(const DevContext& ctx, const httplib::Request& req, Book& book, int) {
    const std::string type = req.get_param_value("p_search_type");
    const std::string key = req.get_param_value("p_search_keyword");
    // "C" looks through the user's own book, "O" through the organisation.
    if (type != "C" && type != "O") return Status("400", "검색 종류가 올바르지 않습니다");
    Json::Value v = Status("200");
    v["ContactList"] = Json::Value(Json::arrayValue);
    if (type == "C") {
        for (const WebContact& c : book.contacts) {
            bool hit = Contains(c.name, key) || Contains(c.tag, key);
            // Numbers are matched with their leading letter, so a key of "C02" finds
            // "C02-555-0147".
            for (const std::string& n : c.numbers) hit = hit || (!key.empty() && Contains(n, key));
            if (hit) v["ContactList"].append(ContactJson(c));
        }
        return v;
    }
    DemoOrg& org = SharedDemoOrg(ctx);
    // The results are pointers to the organisation's users, so the lock is kept until they have
    // been copied into the reply.
    std::lock_guard<std::mutex> lock(org.Mutex());
    for (const DemoUser* u : org.Search(key, 200)) {
        WebContact c;
        // The "O" keeps these apart from the numbers of the book. They are not stored there, so
        // Update and DeleteContact answer 404 for them.
        c.seq = "O" + std::to_string(u->seq);
        c.profile = PortraitUrl(ctx, u->seq);
        c.name = u->name;
        c.tag = org.DeptName(u->deptSeq);
        c.numbers[0] = u->mobile;
        c.numbers[1] = u->ext;
        c.email = u->email;
        v["ContactList"].append(ContactJson(c));
    }
    return v;
}

Json::Value Create(const DevContext&, const httplib::Request& req, Book& book, int user) {
    WebContact c;
    if (!FillContact(req, c, user)) return Status("400", kBadPicture);
    if (c.name.empty()) return Status("400", "이름을 입력하세요");
    // The number is taken after both checks, so a refused contact does not use one up.
    c.seq = std::to_string(book.nextSeq++);
    book.contacts.push_back(c);
    Json::Value v = Status("200");
    v["ContactSeq"] = c.seq;
    return v;
}

Json::Value Update(const DevContext&, const httplib::Request& req, Book& book, int user) {
    const std::string seq = req.get_param_value("p_contact_seq");
    for (WebContact& c : book.contacts) {
        if (c.seq != seq) continue;
        // Filled apart from the stored contact, so a refusal leaves the old one whole. On success
        // the contact keeps its number and its place in the list.
        WebContact n;
        if (!FillContact(req, n, user)) return Status("400", kBadPicture);
        if (n.name.empty()) return Status("400", "이름을 입력하세요");
        n.seq = seq;
        c = n;
        return Status("200");
    }
    return Status("404", "연락처가 없습니다");
}

Json::Value DeleteContact(const DevContext&, const httplib::Request& req, Book& book, int) {
    const std::string seq = req.get_param_value("p_contact_seq");
    for (auto it = book.contacts.begin(); it != book.contacts.end(); ++it)
        if (it->seq == seq) {
            // Erasing invalidates the iterator, so the loop must be left at once.
            book.contacts.erase(it);
            return Status("200");
        }
    return Status("404", "연락처가 없습니다");
}

Json::Value History(const DevContext&, const httplib::Request& req, Book& book, int) {
    // A missing, unreadable, zero or negative count means no limit.
    const int count = std::atoi(req.get_param_value("p_count").c_str());
    Json::Value v = Status("200");
    v["CallLog"] = Json::Value(Json::arrayValue);
    for (const CallLog& c : book.calls) {
        // Checked before appending: with a count of 3 the loop stops at the fourth call.
        if (count > 0 && static_cast<int>(v["CallLog"].size()) >= count) break;
        v["CallLog"].append(CallJson(c));
    }
    return v;
}

Json::Value DeleteCall(const DevContext&, const httplib::Request& req, Book& book, int) {
    const std::string seq = req.get_param_value("p_call_log_seq");
    for (auto it = book.calls.begin(); it != book.calls.end(); ++it)
        if (it->seq == seq) {
            book.calls.erase(it);
            return Status("200");
        }
    return Status("404", "통화 기록이 없습니다");
}

// Checks the request and answers; nothing is pushed and the book is not touched.
Json::Value Push(const DevContext&, const httplib::Request& req, Book&, int) {
    const std::string type = req.get_param_value("p_send_type");
    if ((type != "C" && type != "R") || req.get_param_value("p_receiver_dn").empty())
        return Status("400", "요청이 올바르지 않습니다");
    return Status("200");
}

// The reply a test switch puts in place of the service's own; false for none.
bool SwitchedReply(const std::string& mode, UploadPageReply& out) {
    // Modes not named here, "slow" and the empty one among them, return false and leave out as it
    // was. Fields a branch does not set keep their defaults.
    if (mode == "nonjson") {
        out.contentType = "text/html";
        out.body = "<html><body>Server Error</body></html>";
    } else if (mode == "empty") {
        out.body.clear();
    } else if (mode == "500") {
        out.status = 500;
        out.contentType = "text/plain";
        out.body = "Internal Server Error";
    } else if (mode == "numeric") {
        // StatusCode is a number here where Status writes text, to try a client's handling of both
        // types.
        out.body = "{\"StatusCode\":200,\"ErrorMessage\":\"숫자 상태\"}";
    } else if (mode == "oversized") {
        out.body = "{\"StatusCode\":\"200\",\"ContactList\":[],\"Pad\":\"";
        // 17 MiB of padding inside well-formed JSON, so that size is the one unusual thing about
        // the reply.
        out.body.append(17u * 1024u * 1024u, 'x');
        out.body += "\"}";
    } else {
        return false;
    }
    return true;
}

// Takes the mode for one reply (a counted mode runs out).
std::string TakeMode() {
    // The caller holds the state's mutex, which makes reading the mode and counting it down one
    // step.
    State& s = S();
    const std::string mode = s.mode;
    // With a count of 2 the first call leaves 1 and the second clears the mode, yet still returns
    // it because the copy was made before. A count of -1 is never changed.
    if (s.modeCount > 0 && --s.modeCount == 0) s.mode.clear(), s.modeCount = -1;
    return mode;
}

void Serve(DevContext* ctx, const httplib::Request& req, httplib::Response& res, Handler handler) {
    State& s = S();
    std::string mode;
    Json::Value reply;
    {
        // Held while the handler runs, because the handler works on the Book reference directly.
        // Requests to these pages therefore run one after another.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.lastTarget = req.target;
        // Taken before the identity check, so a refused request also uses up one reply of a
        // counted mode.
        mode = TakeMode();
        const std::string userText = req.get_param_value("p_user_seq");
        const std::string token = req.get_param_value("p_token");
        const int user = std::atoi(userText.c_str());
        if (userText.empty() || token.empty() || req.get_param_value("p_device_type") != "P") {
            reply = Status("400", "요청이 올바르지 않습니다");
        } else if (!s.identities.count({userText, token})) {
            reply = Status("401", "인증 정보가 올바르지 않습니다");
        } else if (mode.empty() || mode == "slow") {
            // A switched reply stands for a server that failed: nothing changes.
            reply = handler(*ctx, req, BookOf(*ctx, user), user);
        }
    }
    // The pause comes after the lock is released, so one slow reply does not hold up the others.
    if (mode == "slow") std::this_thread::sleep_for(std::chrono::seconds(2));
    UploadPageReply out;
    // The switch wins over the identity check as well: in mode "500" even a request with a wrong
    // token gets the 500 reply.
    if (!SwitchedReply(mode, out)) out.body = Compact(reply);
    res.status = out.status;
    res.set_content(out.body, out.contentType.c_str());
}


// ---- the picture page ----

constexpr const char* kProfileSavePath = "/Contact/ContactProfileSave.aspx";

struct FormPart {
    std::string name, filename, contentType, data;
    // Tells a part with an empty filename from a plain field, which has none at all.
    bool hasFilename = false;
};

std::string Lower(std::string v) {
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
}

// The value of key="..." or key=value in a header line.
std::string HeaderValue(const std::string& line, const std::string& key, bool& found) {
    // found separates a value that is present but empty from a missing key. The key is looked up
    // in the lowered copy, but the value is cut from the original line to keep its case; both have
    // the same length, so positions agree.
    found = false;
    const std::string lower = Lower(line);
    std::size_t at = 0;
    while ((at = lower.find(key + "=", at)) != std::string::npos) {
        // The key must start the line or follow a space or semicolon. Without this, looking for
        // "name" would stop inside "filename=".
        if (at > 0 && lower[at - 1] != ' ' && lower[at - 1] != ';') {
            at += key.size();
            continue;
        }
        found = true;
        std::size_t v = at + key.size() + 1;
        if (v < line.size() && line[v] == '"') {
            // If the closing quote is missing, the rest of the line is taken.
            const std::size_t end = line.find('"', v + 1);
            return line.substr(v + 1, end == std::string::npos ? std::string::npos : end - v - 1);
        }
        const std::size_t end = line.find(';', v);
        return line.substr(v, end == std::string::npos ? std::string::npos : end - v);
    }
    return std::string();
}

// The parts of a body framed exactly by the boundary: "--B\r\n" first, "\r\n--B\r\n"
// between parts, "\r\n--B--\r\n" last. False (with the reason) for anything else.
bool SplitForm(const std::string& body, const std::string& boundary, std::vector<FormPart>& parts, std::string& why) {
    const std::string open = "--" + boundary + "\r\n", between = "\r\n--" + boundary + "\r\n",
                      close = "\r\n--" + boundary + "--\r\n";
    if (body.compare(0, open.size(), open) != 0) return why = "the body does not begin with the boundary", false;
    // The size test comes first so that compare does not start before the body, and so that the
    // opening and closing boundary cannot share bytes.
    if (body.size() < open.size() + close.size() ||
        body.compare(body.size() - close.size(), close.size(), close) != 0)
        return why = "the body does not end with the closing boundary", false;
    const std::size_t end = body.size() - close.size();
    std::size_t pos = open.size();
    while (pos <= end) {
        std::size_t next = body.find(between, pos);
        // No further separator means that this is the last part, which runs up to the closing
        // boundary.
        if (next == std::string::npos || next > end) next = end;
        const std::size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos || headEnd + 4 > next + 2)
            return why = "a part without its header", false;
        FormPart part;
        std::size_t line = pos;
        bool disposition = false;
        while (line < headEnd) {
            std::size_t eol = body.find("\r\n", line);
            // The last header line ends at the blank line, so its end is held to headEnd; line
            // then moves past headEnd and the loop stops.
            if (eol == std::string::npos || eol > headEnd) eol = headEnd;
            const std::string header = body.substr(line, eol - line);
            const std::string lower = Lower(header);
            bool found = false;
            // Matched on the lowered copy, so the case of the header does not matter, while the
            // values are read from the original.
            if (lower.rfind("content-disposition: form-data;", 0) == 0) {
                disposition = true;
                part.name = HeaderValue(header, "name", found);
                part.filename = HeaderValue(header, "filename", part.hasFilename);
            } else if (lower.rfind("content-type:", 0) == 0) {
                std::size_t v = header.find(':') + 1;
                while (v < header.size() && header[v] == ' ') ++v;
                part.contentType = header.substr(v);
            }
            line = eol + 2;
        }
        if (!disposition) return why = "a part without its form-data disposition", false;
        part.data = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(std::move(part));
        if (next == end) break;
        pos = next + between.size();
    }
    return true;
}

// Takes a form sent as the body of a GET. The shape of the form is checked in full before the
// identity, and the file is written last, so a refused upload leaves nothing on disk.
Json::Value ProfileSave(const std::string& method, const std::string& contentType, const std::string& body) {
    if (method != "GET") return Status("400", "the picture goes with GET");
    if (Lower(contentType).rfind("multipart/form-data", 0) != 0) return Status("400", "not a multipart form");
    bool found = false;
    const std::string boundary = HeaderValue(contentType, "boundary", found);
    if (boundary.empty()) return Status("400", "no boundary");
    std::vector<FormPart> parts;
    std::string why;
    if (!SplitForm(body, boundary, parts, why)) return Status("400", why.c_str());
    static const char* const kFields[] = {"p_user_seq", "p_device_type", "p_token"};
    if (parts.size() != 4) return Status("400", "three fields and one file expected");
    // The order of the fields is fixed here, which is why parts[0], [1] and [2] can be read by
    // position below.
    for (int i = 0; i < 3; ++i)
        if (parts[static_cast<std::size_t>(i)].name != kFields[i] || parts[static_cast<std::size_t>(i)].hasFilename)
            return Status("400", (std::string("field ") + std::to_string(i + 1) + " is not " + kFields[i]).c_str());
    const FormPart& file = parts[3];
    if (file.name != "file" || !file.hasFilename || file.filename.empty())
        return Status("400", "the last part is not the file part");
    if (file.contentType != "image/pjpeg") return Status("400", "the file part is not image/pjpeg");
    if (file.data.empty()) return Status("400", "an empty file");
    const std::string& userText = parts[0].data;
    const std::string& token = parts[2].data;
    if (parts[1].data != "P") return Status("400", "요청이 올바르지 않습니다");
    const int user = std::atoi(userText.c_str());
    {
        // Locked just for the lookup, so that writing the file does not hold up other requests.
        std::lock_guard<std::mutex> lock(S().mutex);
        if (!S().identities.count({userText, token})) return Status("401", "인증 정보가 올바르지 않습니다");
    }
    std::string ext;
    const std::size_t dot = file.filename.rfind('.');
    // Only the extension of the sent name is kept: "photo.JPG" gives ".jpg". The "x" stands in
    // front because SafeProfileName refuses a leading dot; an extension longer than 6 characters
    // with its dot is dropped.
    if (dot != std::string::npos) {
        ext = Lower(file.filename.substr(dot));
        if (ext.size() > 6 || !SafeProfileName("x" + ext)) ext.clear();
    }
    // Shared by all users and atomic because no lock is held here. It begins again at 1 in each
    // run of the server.
    static std::atomic<int> counter{0};
    const std::string name = "p" + std::to_string(++counter) + ext;
    const std::string dir = ProfileFolder(user);
    orvi::MakeDirs(dir);
    if (!orvi::WriteFileAtomic(orvi::PathJoin(dir, name), file.data)) return Status("500", "cannot store the picture");
    Json::Value v = Status("200");
    // The form ProfileImageUrl accepts from the same user, for example "/7/p3.jpg".
    const std::string subDir = "/" + std::to_string(user) + "/" + name;
    v["ProfileURL"] = g_ctx->WebBase() + "/Contact/profileimage" + subDir;
    v["ProfileSubDir"] = subDir;
    return v;
}

}  // namespace

// The path must end the target or be followed by a query: "...Save.aspx?a=1" matches,
// "...Save.aspx2" does not. The character is read only when the target is longer than the path.
bool IsProfileSaveTarget(const std::string& target) {
    return target.compare(0, std::strlen(kProfileSavePath), kProfileSavePath) == 0 &&
           (target.size() == std::strlen(kProfileSavePath) || target[std::strlen(kProfileSavePath)] == '?');
}

UploadPageReply ServeProfileSave(const std::string& method, const std::string& target, const std::string& contentType,
                                 const std::string& body) {
    UploadPageReply out;
    // Returns before a mode is taken, so this first request neither uses up a counted mode nor
    // replaces the last target.
    if (body.empty()) {
        // The upload's first request comes without the form (it opens the connection).
        out.body = Compact(Status("400", "no form data"));
        return out;
    }
    std::string mode;
    {
        // The block must end before ProfileSave is called, which locks the same mutex itself.
        std::lock_guard<std::mutex> lock(S().mutex);
        S().lastTarget = target;
        mode = TakeMode();
    }
    // Still null until RegisterContactRoutes has run; ProfileFolder and the picture's address both
    // need it.
    if (!g_ctx) {
        out.status = 503;
        return out;
    }
    // A switched reply stands for a failed server: nothing is stored.
    if (!SwitchedReply(mode, out)) out.body = Compact(ProfileSave(method, contentType, body));
    return out;
}

// The numbers are stored as decimal text, the form in which request parameters arrive. A user may
// hold several tokens, as older ones are not removed.
void IssueWebIdentity(int userSeq, long long token) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().identities.insert({std::to_string(userSeq), std::to_string(token)});
}

bool IsWebIdentity(const std::string& userSeq, const std::string& token) {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().identities.count({userSeq, token}) > 0;
}

void RegisterContactRoutes(DevContext& ctx) {
    // Set before the test for a web server, so ServeProfileSave has its context even when no
    // routes are added here.
    g_ctx = &ctx;
    if (!ctx.web) return;
    DevContext* c = &ctx;
    const std::pair<const char*, Handler> routes[] = {
        {"/Contact/RetrieveContactList.aspx", &List},  {"/Contact/SearchContactList.aspx", &Search},
        {"/Contact/CreateContact.aspx", &Create},      {"/Contact/UpdateContact.aspx", &Update},
        {"/Contact/DeleteContact.aspx", &DeleteContact}, {"/Contact/RetrieveCallHistory.aspx", &History},
        {"/Contact/DeleteCallHistory.aspx", &DeleteCall}, {"/Extern/FmcPush.aspx", &Push},
    };
    for (const auto& r : routes) {
        // Copied out and captured by value, because the routes array is gone once this function
        // returns while the route lives on.
        Handler h = r.second;
        ctx.web->Get(r.first, [c, h](const httplib::Request& req, httplib::Response& res) { Serve(c, req, res, h); });
    }
    // Six digits keep the number well within int, including the multiplications in Portrait.
    ctx.web->Get(R"(/Contact/portrait/(\d{1,6})\.bmp)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(Portrait(std::atoi(req.matches[1].str().c_str())), "image/bmp");
    });
    ctx.web->Get(R"(/Contact/profileimage/(\d{1,9})/([A-Za-z0-9.]{1,40}))",
                 [](const httplib::Request& req, httplib::Response& res) {
                     const std::string name = req.matches[2].str();
                     std::string data;
                     // The pattern lets a leading dot through, and this check does not. A refused
                     // name and an unreadable file both answer 404.
                     if (!SafeProfileName(name) ||
                         !orvi::ReadFile(orvi::PathJoin(ProfileFolder(std::atoi(req.matches[1].str().c_str())), name),
                                         data)) {
                         res.status = 404;
                         return;
                     }
                     res.set_content(data, "application/octet-stream");
                 });
    ctx.web->Post("/_test/contacts/identity", [](const httplib::Request& req, httplib::Response& res) {
        const std::string user = req.get_param_value("user"), token = req.get_param_value("token");
        if (user.empty() || token.empty()) {
            res.status = 400;
            return;
        }
        std::lock_guard<std::mutex> lock(S().mutex);
        // Adds a pair just as IssueWebIdentity does, but with the texts as given, so user and
        // token need not be numbers.
        S().identities.insert({user, token});
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/contacts/mode", [](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().mode = req.get_param_value("reply");
        const std::string count = req.get_param_value("count");
        // No count means the mode stays until it is changed; "0" or text that is not a number is
        // raised to 1.
        S().modeCount = count.empty() ? -1 : std::max(1, std::atoi(count.c_str()));
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/contacts/history", [c](const httplib::Request& req, httplib::Response& res) {
        // The user's call history becomes `count` answered calls, each with a portrait of its own.
        const int user = std::atoi(req.get_param_value("user").c_str());
        const int count = std::atoi(req.get_param_value("count").c_str());
        // With at most 1000 calls, 1000 + i stays within four digits, so the made-up phone numbers
        // below all have the same length.
        if (user <= 0 || count < 0 || count > 1000) {
            res.status = 400;
            return;
        }
        std::lock_guard<std::mutex> lock(S().mutex);
        // A user met for the first time gets the seeded contacts here; only the calls are then
        // replaced.
        Book& book = BookOf(*c, user);
        book.calls.clear();
        for (int i = 0; i < count; ++i) {
            CallLog call;
            call.seq = std::to_string(7000 + i);
            call.callId = "seeded-" + std::to_string(i);
            call.sendYn = i % 2 ? "N" : "Y";
            const std::string name = "통화 상대 " + std::to_string(i + 1);
            const std::string dn = "0105550" + std::to_string(1000 + i);
            const std::string image = PortraitUrl(*c, 1000 + i);
            if (call.sendYn == "Y")
                call.calledDn = dn, call.calledName = name, call.calledImage = image, call.callingDn = "2001";
            else
                call.callingDn = dn, call.callingName = name, call.callingImage = image, call.calledDn = "2001";
            call.callState = "0";
            // The minute is padded to two digits and wraps after an hour: calls 5 and 65 both
            // start at 09:05.
            call.startDate = "2026-12-20 09:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + ":00";
            call.callTime = "30";
            call.callResult = "0";
            book.calls.push_back(call);
        }
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/contacts/reset", [](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(S().mutex);
        // The books are seeded afresh at the next request, but identities are not, so they must be
        // issued again before the pages answer.
        S().books.clear();
        S().identities.clear();
        S().mode.clear();
        S().modeCount = -1;
        S().lastTarget.clear();
        res.set_content("ok", "text/plain");
    });
    ctx.web->Get("/_test/contacts/last", [](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(S().mutex);
        res.set_content(S().lastTarget, "text/plain");
    });
    ctx.web->Get("/_test/web/body", [](const httplib::Request& req, httplib::Response& res) {
        const int status = std::atoi(req.get_param_value("status").c_str());
        const long size = std::atol(req.get_param_value("size").c_str());
        // A missing or non-positive status becomes 200.
        res.status = status > 0 ? status : 200;
        // A size that is missing, negative or above 32 MiB gives an empty body, still with the
        // chosen status.
        if (size > 0 && size <= 32L * 1024 * 1024)
            res.set_content(std::string(static_cast<std::size_t>(size), 'a'), "text/plain");
        else
            res.set_content("", "text/plain");
    });
}

}  // namespace devserver

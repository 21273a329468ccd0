// The demo organisation on the messaging side (see msg_demo.h).
//
// Locks: the organisation's mutex guards its data; the server's own lock guards the
// sessions. Handlers read what they need under the organisation's mutex, release it, and
// only then send, so the two locks are never taken in the opposite order.

#include "tools/devserver/msg_demo.h"

#include <httplib.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "messenger/core/protocol/commands.h"
#include "tools/devserver/demo_org.h"
#include "tools/devserver/msg_server.h"

namespace devserver {

using orvi::CNvPacket;

namespace {

DevContext* g_ctx = nullptr;

DemoOrg& Org() { return SharedDemoOrg(*g_ctx); }

// Presence subscriptions of the sessions (CMD_PRESENCE 31 / 34).
std::mutex g_watchMutex;
std::map<int, std::set<int>> g_watches;  // session id -> watched users

struct SessInfo {
    int id = 0;
    int user = 0;
    std::string status;
};

std::vector<SessInfo> SignedInSessions() {
    std::vector<SessInfo> out;
    ForEachSession([&](MsgSession& s) {
        if (s.LoggedIn() && s.IsOpen()) out.push_back({s.Id(), s.Account().userSeq, s.Status()});
    });
    return out;
}

std::string PresenceOf(int user, const std::vector<SessInfo>& sessions, int exceptSession = 0) {
    for (const auto& s : sessions)
        if (s.user == user && s.id != exceptSession) return s.status.empty() ? std::string("O") : s.status;
    return "X";
}


int UserOf(MsgSession& s) { return s.Account().userSeq; }

// Sends the lines in as many packets as they need; every packet starts with the prefix
// fields. A line too long for any packet is left out.
void SendLines(MsgSession& s, std::uint16_t command, std::uint16_t sub, const std::vector<std::string>& prefix,
               const std::vector<std::string>& lines, bool sendEmpty = true) {
    auto fresh = [&]() {
        auto p = std::make_unique<CNvPacket>(command, sub);
        for (const auto& f : prefix) p->AddString(f);
        return p;
    };
    auto p = fresh();
    int count = 0;
    for (const auto& line : lines) {
        if (p->AddString(line)) {
            ++count;
            continue;
        }
        if (count == 0) continue;  // does not fit even an empty packet
        s.Send(*p);
        p = fresh();
        count = 0;
        if (p->AddString(line)) ++count;
    }
    if (count > 0 || sendEmpty) s.Send(*p);
}

void SendFields(MsgSession& s, std::uint16_t command, std::uint16_t sub, const std::vector<std::string>& fields,
                int actingUser = 0) {
    CNvPacket p(command, sub);
    if (actingUser) p.SetActingUser(actingUser);
    for (const auto& f : fields) p.AddString(f);
    s.Send(p);
}

// Sessions of the listed users (signed in), by id.
std::set<int> SessionsOfUsers(const std::set<int>& users) {
    std::set<int> ids;
    for (const auto& s : SignedInSessions())
        if (users.count(s.user)) ids.insert(s.id);
    return ids;
}

// Runs fn on every signed-in session whose id is listed.
void ForSessions(const std::set<int>& ids, const std::function<void(MsgSession&)>& fn) {
    if (ids.empty()) return;
    ForEachSession([&](MsgSession& s) {
        if (s.LoggedIn() && ids.count(s.Id())) fn(s);
    });
}

// Everyone who follows the user's presence: the owners of the user as a buddy and the
// sessions that subscribed to it.
std::set<int> PresenceFollowers(int user) {
    std::set<int> owners;
    {
        DemoOrg& org = Org();
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (int o : org.BuddyOwnersOf(user)) owners.insert(o);
    }
    std::set<int> ids = SessionsOfUsers(owners);
    std::lock_guard<std::mutex> lock(g_watchMutex);
    for (const auto& [sid, users] : g_watches)
        if (users.count(user)) ids.insert(sid);
    return ids;
}

void NotifyPresence(int user, const std::string& device, const std::string& letter, int exceptSession) {
    std::set<int> ids = PresenceFollowers(user);
    ids.erase(exceptSession);
    ForSessions(ids, [&](MsgSession& s) {
        if (UserOf(s) == user) return;
        SendFields(s, orvi::CMD_PRESENCE, 3, {device, letter}, user);
    });
}

// ---- login and the download chain ----

bool LookupAccount(const MsgLoginRequest& req, MsgAccount* account) {
    DemoOrg& org = Org();
    std::lock_guard<std::mutex> lock(org.Mutex());
    const DemoUser* u = org.FindLogin(req.companyCode, req.loginId);
    if (!u && req.companyCode.empty()) {
        for (const auto& c : org.companies)
            if ((u = org.FindLogin(c.code, req.loginId))) break;
    }
    if (!u) return false;
    account->password = u->password;
    account->userSeq = u->seq;
    account->userRecord = org.UserFullLine(*u, "O");
    account->companyCode = u->compCode;
    account->deptSeq = u->deptSeq;
    account->token = 0;
    account->cipherId = 1;
    account->restriction = 0;
    return true;
}

void OnLogin(MsgSession& s) {
    const int user = UserOf(s);
    std::string ext, mobile;
    {
        DemoOrg& org = Org();
        std::lock_guard<std::mutex> lock(org.Mutex());
        if (const DemoUser* u = org.FindUser(user)) {
            ext = u->ext;
            mobile = u->mobile;
        }
    }
    SendFields(s, orvi::CMD_LOGIN, 100, {ext, mobile, "127.0.0.1", "5060", ext, "", ""});
    NotifyPresence(user, "M", "O", s.Id());
}

void OnClose(MsgSession& s) {
    const int user = UserOf(s);
    {
        std::lock_guard<std::mutex> lock(g_watchMutex);
        g_watches.erase(s.Id());
    }
    if (PresenceOf(user, SignedInSessions(), s.Id()) == "X") NotifyPresence(user, "M", "X", s.Id());
}

void OnProfile(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    switch (p.SubCode()) {
        case 21: {
            std::string device = "L";
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                if (const DemoUser* u = org.FindUser(user)) device = u->receiveDevice;
            }
            SendFields(s, orvi::CMD_PROFILE, 22, {device});
            break;
        }
        case 1: {
            const std::string kind = p.GetString(0), value = p.GetString(1);
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                for (auto& u : org.users)
                    if (u.seq == user) {
                        if (kind == "R") u.intro = value;
                        if (kind == "I") u.photo = value;
                    }
            }
            SendFields(s, orvi::CMD_PROFILE, 2, {kind, value});
            std::set<int> ids = PresenceFollowers(user);
            ids.erase(s.Id());
            ForSessions(ids, [&](MsgSession& o) { SendFields(o, orvi::CMD_PROFILE, 3, {kind, value}, user); });
            break;
        }
        case 23: {
            const std::string device = p.GetString(0);
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                for (auto& u : org.users)
                    if (u.seq == user) u.receiveDevice = device;
            }
            SendFields(s, orvi::CMD_PROFILE, 2, {"D", device});
            break;
        }
        default: break;
    }
}

void OnCallSetting(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    std::vector<std::string> texts;
    if (p.SubCode() == 21) {
        std::lock_guard<std::mutex> lock(org.Mutex());
        texts = org.callSettings[user];
    } else if (p.SubCode() == 23) {
        for (int i = 0; i < 7; ++i) texts.push_back(p.GetString(i));
        std::lock_guard<std::mutex> lock(org.Mutex());
        org.callSettings[user] = texts;
    } else {
        return;
    }
    texts.resize(7);
    SendFields(s, orvi::CMD_CALL_SETTING, p.SubCode() == 21 ? 22 : 24, texts);
}

void OnOrgList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != 1) return;
    const std::string clientVersion = p.GetString(0);
    DemoOrg& org = Org();
    std::vector<std::string> users, depts, links;
    std::string version;
    {
        const std::vector<SessInfo> sessions = SignedInSessions();
        std::lock_guard<std::mutex> lock(org.Mutex());
        version = org.orgVersion;
        if (clientVersion != version) {
            users.reserve(org.users.size());
            for (const auto& u : org.users) users.push_back(org.UserOrgLine(u, "X"));
            for (const auto& d : org.depts) depts.push_back(org.DeptLine(d));
            for (const auto& u : org.users) links.push_back(org.LinkLine(u));
        }
    }
    if (clientVersion != version) {
        SendLines(s, orvi::CMD_ORG_LIST, 2, {}, users, false);
        SendLines(s, orvi::CMD_ORG_LIST, 3, {}, depts, false);
        SendLines(s, orvi::CMD_ORG_LIST, 4, {}, links, false);
    }
    SendFields(s, orvi::CMD_ORG_LIST, 5, {version});
}

void OnBuddyList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != 11 && p.SubCode() != 1) return;
    const int user = UserOf(s);
    const std::vector<SessInfo> sessions = SignedInSessions();
    DemoOrg& org = Org();
    std::vector<std::string> buddyLines, userLines;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (const auto& b : org.BuddiesOf(user)) {
            const DemoUser* u = org.FindUser(b.userSeq);
            if (!u) continue;
            buddyLines.push_back(org.BuddyLine(b));
            userLines.push_back(org.UserBuddyLine(*u, b, "X"));
        }
    }
    SendLines(s, orvi::CMD_BUDDY_LIST, 2, {}, buddyLines, false);
    SendLines(s, orvi::CMD_BUDDY_LIST, 12, {}, userLines, false);
    SendFields(s, orvi::CMD_BUDDY_LIST, 13, {"B" + std::to_string(buddyLines.size())});
}

void OnContactList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != 1) return;
    const int user = UserOf(s);
    DemoOrg& org = Org();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        auto it = org.contacts.find(user);
        if (it != org.contacts.end())
            for (const auto& c : it->second) lines.push_back(org.ContactLine(c));
    }
    SendLines(s, orvi::CMD_CONTACT_LIST, 2, {}, lines, false);
    SendFields(s, orvi::CMD_CONTACT_LIST, 3, {"C" + std::to_string(lines.size())});
}

void OnRoomList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != 1) return;
    const int user = UserOf(s);
    DemoOrg& org = Org();
    std::vector<std::string> roomLines;
    std::vector<std::pair<std::string, std::vector<std::string>>> members;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (const auto& r : org.rooms) {
            bool member = false;
            for (const auto& m : r.members) member = member || m.userSeq == user;
            if (!member) continue;
            roomLines.push_back(org.RoomLine(r));
            std::vector<std::string> lines;
            for (const auto& m : r.members)
                if (const DemoUser* u = org.FindUser(m.userSeq)) lines.push_back(org.MemberLine(*u, m));
            members.emplace_back(std::to_string(r.id), std::move(lines));
        }
    }
    SendLines(s, orvi::CMD_ROOM_LIST, 2, {}, roomLines, false);
    for (const auto& [id, lines] : members) SendLines(s, orvi::CMD_ROOM_LIST, 3, {id}, lines);
    SendFields(s, orvi::CMD_ROOM_LIST, 4, {"R" + std::to_string(roomLines.size())});
}

// ---- presence, buddies, search ----

void OnPresence(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    switch (p.SubCode()) {
        case 1: {
            const std::string device = p.GetString(0), letter = p.GetString(1);
            if (letter.empty()) break;
            s.SetStatus(letter);
            NotifyPresence(user, device.empty() ? std::string("M") : device, letter, s.Id());
            break;
        }
        case 11: {
            std::vector<int> seqs;
            {
                DemoOrg& org = Org();
                std::lock_guard<std::mutex> lock(org.Mutex());
                for (const auto& b : org.BuddiesOf(user)) seqs.push_back(b.userSeq);
            }
            const auto sessions = SignedInSessions();
            std::vector<std::string> lines;
            for (int seq : seqs) lines.push_back(JoinRecord({std::to_string(seq), PresenceOf(seq, sessions), "X"}));
            SendLines(s, orvi::CMD_PRESENCE, 12, {}, lines);
            break;
        }
        case 31:
        case 34: {
            std::vector<int> seqs;
            for (int i = 0, n = p.GetFieldCount(); i < n; ++i) seqs.push_back(p.GetInt(i));
            {
                std::lock_guard<std::mutex> lock(g_watchMutex);
                auto& w = g_watches[s.Id()];
                for (int seq : seqs) {
                    if (p.SubCode() == 31) w.insert(seq);
                    else w.erase(seq);
                }
            }
            if (p.SubCode() == 31) {
                const auto sessions = SignedInSessions();
                std::vector<std::string> lines;
                for (int seq : seqs)
                    lines.push_back(JoinRecord({std::to_string(seq), PresenceOf(seq, sessions), "X", "X"}));
                SendLines(s, orvi::CMD_PRESENCE, 32, {}, lines);
            }
            break;
        }
        default: break;
    }
}

void OnBuddy(MsgSession& s, CNvPacket& p) {
    const int owner = UserOf(s);
    const int seq = p.GetInt(0);
    DemoOrg& org = Org();
    switch (p.SubCode()) {
        case 1: {
            std::string line;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                const DemoUser* u = org.FindUser(seq);
                if (!u || seq == owner) break;
                DemoBuddy* b = org.FindBuddy(owner, seq);
                if (!b) {
                    org.BuddiesOf(owner).push_back({seq, false, true, ""});
                    b = &org.BuddiesOf(owner).back();
                }
                b->isBuddy = true;
                line = org.UserBuddyLine(*u, *b, "X");
            }
            if (line.empty()) {
                SendFields(s, orvi::CMD_BUDDY, orvi::SUB_ERROR, {});
                break;
            }
            SendFields(s, orvi::CMD_BUDDY, 2, {line});
            break;
        }
        case 11: {
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                if (DemoBuddy* b = org.FindBuddy(owner, seq)) {
                    b->isBuddy = false;
                    b->favourite = false;
                }
            }
            CNvPacket r(orvi::CMD_BUDDY, 12);
            r.AddInt(seq);
            s.Send(r);
            break;
        }
        case 21: {
            const bool fav = p.GetString(1) == "Y";
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                if (DemoBuddy* b = org.FindBuddy(owner, seq)) b->favourite = fav;
            }
            CNvPacket r(orvi::CMD_BUDDY, 22);
            r.AddInt(seq);
            r.AddString(fav ? "Y" : "N");
            s.Send(r);
            break;
        }
        default: break;
    }
}

void OnUserSearch(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != 14) return;
    const std::string echo = p.GetString(0);
    const std::string text = p.GetString(1);
    std::vector<std::string> lines;
    {
        const auto sessions = SignedInSessions();
        DemoOrg& org = Org();
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (const DemoUser* u : org.Search(text, 100)) lines.push_back(org.UserFullLine(*u, PresenceOf(u->seq, sessions)));
    }
    SendLines(s, orvi::CMD_USER_SEARCH, 15, {echo}, lines);
    SendFields(s, orvi::CMD_USER_SEARCH, 16, {echo});
}

// ---- rooms and chat ----

std::set<int> ActiveMembersOf(const DemoRoom& r) {
    std::set<int> users;
    for (const auto& m : r.members)
        if (m.active) users.insert(m.userSeq);
    return users;
}

void SendRoomDetail(MsgSession& s, std::int64_t id) {
    DemoOrg& org = Org();
    std::string roomLine;
    std::vector<std::string> memberLines;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        DemoRoom* r = org.FindRoom(id);
        if (!r) return;
        roomLine = org.RoomLine(*r);
        for (const auto& m : r->members)
            if (const DemoUser* u = org.FindUser(m.userSeq)) memberLines.push_back(org.MemberLine(*u, m));
    }
    SendFields(s, orvi::CMD_ROOM, 22, {std::to_string(id), roomLine});
    SendLines(s, orvi::CMD_ROOM, 23, {std::to_string(id)}, memberLines);
}

void OnRoom(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    const std::uint16_t sub = p.SubCode();
    if (sub == 1 || sub == 11) {
        std::int64_t id = 0;
        std::string tag;
        std::vector<int> invited;
        int first = 0;
        if (sub == 1) {
            tag = p.GetString(0);
            first = 1;
        } else {
            id = std::atoll(p.GetString(0).c_str());
            first = 1;
        }
        for (int i = first, n = p.GetFieldCount(); i < n; ++i) invited.push_back(p.GetInt(i));
        std::vector<std::string> lines;
        std::set<int> notify;
        {
            std::lock_guard<std::mutex> lock(org.Mutex());
            DemoRoom* r = nullptr;
            if (sub == 1) {
                DemoRoom room;
                room.id = org.nextRoomId++;
                std::set<int> members(invited.begin(), invited.end());
                members.insert(user);
                room.kind = members.size() > 2 ? "M" : "S";
                for (int m : members)
                    if (org.FindUser(m)) room.members.push_back({m, true, 0});
                org.rooms.push_back(std::move(room));
                r = &org.rooms.back();
                id = r->id;
            } else {
                r = org.FindRoom(id);
                if (!r) return;
                for (int m : invited) {
                    if (!org.FindUser(m)) continue;
                    if (DemoRoomMember* mm = r->FindMember(m)) mm->active = true;
                    else r->members.push_back({m, true, 0});
                }
                if (r->kind == "S" && r->ActiveCount() > 2) r->kind = "M";
            }
            for (const auto& m : r->members)
                if (const DemoUser* u = org.FindUser(m.userSeq)) lines.push_back(org.MemberLine(*u, m));
            notify = ActiveMembersOf(*r);
        }
        notify.erase(user);
        if (sub == 1) SendFields(s, orvi::CMD_ROOM, 2, {tag, std::to_string(id)});
        else SendLines(s, orvi::CMD_ROOM, 12, {std::to_string(id)}, lines);
        ForSessions(SessionsOfUsers(notify),
                    [&](MsgSession& o) { SendLines(o, orvi::CMD_ROOM, 13, {std::to_string(id)}, lines); });
        return;
    }
    const std::string idText = p.GetString(0);
    const std::int64_t id = std::atoll(idText.c_str());
    switch (sub) {
        case 21:
            SendRoomDetail(s, id);
            break;
        case 31: {
            const std::string title = p.GetString(1);
            std::set<int> members;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r) return;
                r->title = title;
                r->titleFlag = true;
                members = ActiveMembersOf(*r);
            }
            ForSessions(SessionsOfUsers(members),
                        [&](MsgSession& o) { SendFields(o, orvi::CMD_ROOM, 32, {idText, title, "Y"}, user); });
            break;
        }
        case 51: {
            std::set<int> members;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r) return;
                if (DemoRoomMember* m = r->FindMember(user)) m->active = false;
                members = ActiveMembersOf(*r);
            }
            SendFields(s, orvi::CMD_ROOM, 52, {idText}, user);
            members.erase(user);
            ForSessions(SessionsOfUsers(members),
                        [&](MsgSession& o) { SendFields(o, orvi::CMD_ROOM, 53, {idText}, user); });
            break;
        }
        default: break;
    }
}

void OnChat(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    const std::string idText = p.GetString(0);
    const std::int64_t id = std::atoll(idText.c_str());
    switch (p.SubCode()) {
        case 1: {
            std::vector<std::string> lines;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r || !r->FindMember(user)) return;
                for (const auto& e : r->events) lines.push_back(org.EventLine(e));
            }
            SendLines(s, orvi::CMD_CHAT, 2, {idText}, lines);
            SendFields(s, orvi::CMD_CHAT, 3, {idText});
            break;
        }
        case 11: {
            DemoEvent e;
            std::set<int> members;
            int count = 0;
            bool reopened = false;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r || !r->HasActiveMember(user)) return;
                e.seq = org.nextEventSeq++;
                e.kind = p.GetString(1);
                e.sender = user;
                e.time = NowStamp();
                e.message = p.GetString(2);
                r->events.push_back(e);
                if (DemoRoomMember* m = r->FindMember(user)) m->readMark = e.seq;
                // A one-to-one room comes back for a member who had left it.
                if (r->kind == "S")
                    for (auto& m : r->members)
                        if (!m.active) {
                            m.active = true;
                            reopened = true;
                        }
                members = ActiveMembersOf(*r);
                count = r->ActiveCount();
            }
            (void)reopened;
            auto make = [&](std::uint16_t sub) {
                auto q = std::make_unique<CNvPacket>(orvi::CMD_CHAT, sub);
                q->SetActingUser(user);
                q->AddString(idText);
                q->AddInt(e.seq);
                q->AddString(e.kind);
                q->AddString(e.time);
                q->AddString(e.message);
                q->AddInt(count);
                q->AddString("N");
                return q;
            };
            s.Send(*make(12));
            members.erase(user);
            ForSessions(SessionsOfUsers(members), [&](MsgSession& o) { o.Send(*make(13)); });
            break;
        }
        case 21: {
            const int mark = p.GetInt(1);
            std::set<int> members;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r) return;
                if (DemoRoomMember* m = r->FindMember(user)) m->readMark = std::max(m->readMark, mark);
                members = ActiveMembersOf(*r);
            }
            CNvPacket reply(orvi::CMD_CHAT, 22);
            reply.SetActingUser(user);
            reply.AddString(idText);
            reply.AddInt(mark);
            s.Send(reply);
            members.erase(user);
            ForSessions(SessionsOfUsers(members), [&](MsgSession& o) {
                CNvPacket q(orvi::CMD_CHAT, 23);
                q.SetActingUser(user);
                q.AddString(idText);
                q.AddInt(mark);
                o.Send(q);
            });
            break;
        }
        case 31: {
            const int seq = p.GetInt(1);
            std::set<int> members;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r) return;
                for (auto it = r->events.begin(); it != r->events.end(); ++it)
                    if (it->seq == seq && it->sender == user) {
                        r->events.erase(it);
                        break;
                    }
                members = ActiveMembersOf(*r);
            }
            ForSessions(SessionsOfUsers(members), [&](MsgSession& o) {
                CNvPacket q(orvi::CMD_CHAT, 32);
                q.SetActingUser(user);
                q.AddString(idText);
                q.AddInt(seq);
                o.Send(q);
            });
            break;
        }
        default: break;
    }
}

void OnVoice(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() == 1) {
        CNvPacket r(orvi::CMD_VOICE, 2);
        r.AddString(p.GetString(0));
        r.AddString(p.GetString(1));
        r.AddInt(0);
        s.Send(r);
    } else if (p.SubCode() == 3) {
        SendFields(s, orvi::CMD_VOICE, 4, {p.GetString(0)});
    }
}

// ---- test routes ----

int IntParam(const httplib::Request& req, const char* name, int def = 0) {
    const std::string v = req.get_param_value(name);
    return v.empty() ? def : std::atoi(v.c_str());
}

void RegisterDemoTestRoutes(DevContext& ctx) {
    if (!ctx.web) return;
    ctx.web->Post("/_test/demo/presence", [](const httplib::Request& req, httplib::Response& res) {
        const int user = IntParam(req, "user");
        std::string status = req.get_param_value("status");
        std::string device = req.get_param_value("device");
        if (user <= 0 || status.empty()) {
            res.status = 400;
            return;
        }
        if (device.empty()) device = "M";
        NotifyPresence(user, device, status, 0);
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/demo/buddy", [](const httplib::Request& req, httplib::Response& res) {
        const int owner = IntParam(req, "owner"), user = IntParam(req, "user");
        const std::string op = req.get_param_value("op");
        DemoOrg& org = Org();
        std::string line;
        {
            std::lock_guard<std::mutex> lock(org.Mutex());
            const DemoUser* u = org.FindUser(user);
            if (!u || !org.FindUser(owner)) {
                res.status = 404;
                return;
            }
            DemoBuddy* b = org.FindBuddy(owner, user);
            if (!b) {
                org.BuddiesOf(owner).push_back({user, false, false, ""});
                b = &org.BuddiesOf(owner).back();
            }
            if (op == "add") b->isBuddy = true;
            else if (op == "remove") b->isBuddy = b->favourite = false;
            else if (op == "favourite") b->favourite = true;
            else if (op == "unfavourite") b->favourite = false;
            line = org.UserBuddyLine(*u, *b, "X");
        }
        ForSessions(SessionsOfUsers({owner}), [&](MsgSession& s) {
            CNvPacket q(orvi::CMD_BUDDY, op == "add" ? 2 : op == "remove" ? 12 : 22);
            if (op == "add") {
                q.AddString(line);
            } else {
                q.AddInt(user);
                if (op != "remove") q.AddString(op == "favourite" ? "Y" : "N");
            }
            s.Send(q);
        });
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/demo/logout", [](const httplib::Request& req, httplib::Response& res) {
        const int user = IntParam(req, "user"), code = IntParam(req, "code");
        ForSessions(SessionsOfUsers({user}), [&](MsgSession& s) {
            CNvPacket q(orvi::CMD_LOGOUT, 2);
            q.AddInt(code);
            s.Send(q);
        });
        res.set_content("ok", "text/plain");
    });
}

}  // namespace

void InstallDemoMessaging(DevContext& ctx) {
    g_ctx = &ctx;
    SharedDemoOrg(ctx);  // build it now, not during the first login
    SetAccountLookup(LookupAccount);
    SetLoginHook(OnLogin);
    SetCloseHook(OnClose);
    RegisterCommandHandler(orvi::CMD_PROFILE, OnProfile);
    RegisterCommandHandler(orvi::CMD_CALL_SETTING, OnCallSetting);
    RegisterCommandHandler(orvi::CMD_ORG_LIST, OnOrgList);
    RegisterCommandHandler(orvi::CMD_BUDDY_LIST, OnBuddyList);
    RegisterCommandHandler(orvi::CMD_CONTACT_LIST, OnContactList);
    RegisterCommandHandler(orvi::CMD_ROOM_LIST, OnRoomList);
    RegisterCommandHandler(orvi::CMD_PRESENCE, OnPresence);
    RegisterCommandHandler(orvi::CMD_BUDDY, OnBuddy);
    RegisterCommandHandler(orvi::CMD_USER_SEARCH, OnUserSearch);
    RegisterCommandHandler(orvi::CMD_ROOM, OnRoom);
    RegisterCommandHandler(orvi::CMD_CHAT, OnChat);
    RegisterCommandHandler(orvi::CMD_VOICE, OnVoice);
    RegisterDemoTestRoutes(ctx);
}

}  // namespace devserver

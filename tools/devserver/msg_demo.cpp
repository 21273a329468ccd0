// The demo organisation on the messaging side (see msg_demo.h).
//
// Locks: the organisation's mutex guards its data; the server's own lock guards the
// sessions. Handlers read what they need under the organisation's mutex, release it, and
// only then send, so the two locks are never taken in the opposite order.

#include "tools/devserver/msg_demo.h"
#include "tools/devserver/msg_voice.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "messenger/core/protocol/commands.h"
#include "tools/devserver/demo_org.h"
#include "tools/devserver/msg_server.h"
#include "tools/devserver/msg_settings.h"

namespace devserver {

using orvi::CNvPacket;
using namespace orvi;  // the command table: commands, sub-codes and field positions

namespace {

// InstallDemoMessaging sets this before it registers any hook, handler or route. Org()
// dereferences it without a check, so nothing that uses the organisation may run earlier.
DevContext* g_ctx = nullptr;

DemoOrg& Org() { return SharedDemoOrg(*g_ctx); }

// Presence subscriptions of the sessions (SUB_PRESENCE_WATCH / SUB_PRESENCE_UNWATCH).
std::mutex g_watchMutex;
// The key is the session, not the user, so two sessions of one user subscribe separately.
// OnPresence fills the sets and OnClose drops them, both under g_watchMutex.
std::map<int, std::set<int>> g_watches;  // session id -> watched users

// A copy of what the presence lookups need from a session, so that they can work after
// ForEachSession has returned.
struct SessInfo {
    int id = 0;
    int user = 0;
    std::string status;
};

// A snapshot that can be out of date as soon as it is returned. Handlers take it before they lock
// the organisation's mutex, which keeps the lock order described at the top.
std::vector<SessInfo> SignedInSessions() {
    std::vector<SessInfo> out;
    ForEachSession([&](MsgSession& s) {
        if (s.LoggedIn() && s.IsOpen()) out.push_back({s.Id(), s.Account().userSeq, s.Status()});
    });
    return out;
}

// The first matching session in the snapshot decides the letter, so for a user with two sessions
// the order of the snapshot counts. A session without a status reads as "O" and a user without a
// session as "X". exceptSession hides a session that is just closing.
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
    // Continuation packets repeat the prefix, so a packet with room members or search results can
    // be matched to its room or request by itself.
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
        // The line that did not fit opens the next packet. With room for two lines in each, five
        // lines go out as 2, 2 and 1.
        s.Send(*p);
        p = fresh();
        count = 0;
        // If the line does not fit the fresh packet either, it is dropped and count stays 0, so
        // the next line goes into this same packet.
        if (p->AddString(line)) ++count;
    }
    // With no lines at all, sendEmpty decides whether a packet with just the prefix is sent. The
    // organisation, buddy and contact lists pass false, as their end packet tells the client that
    // the list is complete.
    if (count > 0 || sendEmpty) s.Send(*p);
}

// actingUser 0 leaves the packet's acting user unset. Notices about somebody else must pass it
// where the fields do not name the user, as in a presence change, which carries only device and
// letter.
void SendFields(MsgSession& s, std::uint16_t command, std::uint16_t sub, const std::vector<std::string>& fields,
                int actingUser = 0) {
    CNvPacket p(command, sub);
    if (actingUser) p.SetActingUser(actingUser);
    for (const auto& f : fields) p.AddString(f);
    s.Send(p);
}

// Sessions of the listed users (signed in), by id.
std::set<int> SessionsOfUsers(const std::set<int>& users) {
    // A user who is signed in twice contributes both sessions. Ids are kept rather than pointers,
    // so a session that goes away before ForSessions runs is just not found there.
    std::set<int> ids;
    for (const auto& s : SignedInSessions())
        if (users.count(s.user)) ids.insert(s.id);
    return ids;
}

// Runs fn on every signed-in session whose id is listed.
void ForSessions(const std::set<int>& ids, const std::function<void(MsgSession&)>& fn) {
    // An empty list is common, for example when no follower is online, and saves the walk over the
    // sessions.
    if (ids.empty()) return;
    // The ids come from an earlier walk, so the login state is tested again here.
    ForEachSession([&](MsgSession& s) {
        if (s.LoggedIn() && ids.count(s.Id())) fn(s);
    });
}

// Everyone who follows the user's presence: the owners of the user as a buddy and the
// sessions that subscribed to it.
std::set<int> PresenceFollowers(int user) {
    // Both sources end up in one set of session ids, so a session that has the user as a buddy and
    // also watches them is notified once.
    std::set<int> owners;
    {
        DemoOrg& org = Org();
        std::lock_guard<std::mutex> lock(org.Mutex());
        // Only user numbers are collected here. The organisation's mutex is released before
        // SessionsOfUsers walks the sessions; calling it inside this block would take the two
        // locks in the opposite order.
        for (int o : org.BuddyOwnersOf(user)) owners.insert(o);
    }
    std::set<int> ids = SessionsOfUsers(owners);
    std::lock_guard<std::mutex> lock(g_watchMutex);
    for (const auto& [sid, users] : g_watches)
        if (users.count(user)) ids.insert(sid);
    return ids;
}

// Neither exceptSession nor any session of the user gets the notice, even if such a session
// watches its own user. Callers without a session to leave out pass 0. The fields do not name the
// user, who travels as the packet's acting user.
void NotifyPresence(int user, const std::string& device, const std::string& letter, int exceptSession) {
    std::set<int> ids = PresenceFollowers(user);
    ids.erase(exceptSession);
    ForSessions(ids, [&](MsgSession& s) {
        if (UserOf(s) == user) return;
        SendFields(s, CMD_PRESENCE, SUB_PRESENCE_CHANGED, {device, letter}, user);
    });
}

// ---- login and the download chain ----

bool LookupAccount(const MsgLoginRequest& req, MsgAccount* account) {
    DemoOrg& org = Org();
    std::lock_guard<std::mutex> lock(org.Mutex());
    const DemoUser* u = org.FindLogin(req.companyCode, req.loginId);
    // Without a company code the companies are tried in list order and the first match wins, so a
    // login that exists in two companies resolves to the earlier one. A code that was given but
    // does not match is not retried elsewhere.
    if (!u && req.companyCode.empty()) {
        for (const auto& c : org.companies)
            if ((u = org.FindLogin(c.code, req.loginId))) break;
    }
    if (!u) return false;
    // The values are copied into the account because u points into the organisation, which is
    // guarded only until this function returns.
    account->password = u->password;
    account->userSeq = u->seq;
    // The presence letter is given directly. Looking it up with PresenceOf would need a walk over
    // the sessions while the organisation's mutex is held.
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
        // The numbers are copied out so that the mutex is free again before anything is sent. For
        // a user who is not in the organisation both stay empty and the record still goes out.
        if (const DemoUser* u = org.FindUser(user)) {
            ext = u->ext;
            mobile = u->mobile;
        }
    }
    // The own phone record: the extension first.
    SendFields(s, CMD_LOGIN, SUB_LOGIN_PHONE_INFO, {ext, mobile, "127.0.0.1", "5060", ext, "", ""});
    // "O" agrees with what PresenceOf reports for a session that has not set a status yet.
    NotifyPresence(user, "M", "O", s.Id());
}

void OnClose(MsgSession& s) {
    const int user = UserOf(s);
    {
        // The subscriptions go first, so the closing session is no longer among the watchers when
        // followers are collected below, and its entry does not stay behind in the map.
        std::lock_guard<std::mutex> lock(g_watchMutex);
        g_watches.erase(s.Id());
    }
    // Followers are told "X" only when no other session of the user is left: with two sessions
    // open, closing one changes nothing for them. The closing session is excluded by id because it
    // may still be in the snapshot.
    if (PresenceOf(user, SignedInSessions(), s.Id()) == "X") NotifyPresence(user, "M", "X", s.Id());
}

void OnProfile(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    switch (p.SubCode()) {
        case SUB_PROFILE_SETTINGS: {
            // Used when the user is not in the organisation; it is the same default that DemoUser
            // has.
            std::string device = "L";
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                if (const DemoUser* u = org.FindUser(user)) device = u->receiveDevice;
            }
            SendFields(s, CMD_PROFILE, SUB_PROFILE_SETTINGS_REPLY, {device});
            break;
        }
        case SUB_PROFILE_CHANGE: {
            const std::string kind = p.GetString(profile_change::kKind);
            const std::string value = p.GetString(profile_change::kValue);
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                // FindUser returns a const record, so the writable one is found by walking the
                // list.
                for (auto& u : org.users)
                    if (u.seq == user) {
                        // Only the kinds "R" and "I" have a place in the organisation. The reply
                        // and the notices below carry kind and value just as they were received.
                        if (kind == "R") u.intro = value;
                        if (kind == "I") u.photo = value;
                    }
            }
            SendFields(s, CMD_PROFILE, SUB_PROFILE_CHANGED, {kind, value});
            // The audience is the same as for presence changes, less the session that made the
            // change. The own user is not filtered out as in NotifyPresence, so another session
            // that watches its own user is told as well.
            std::set<int> ids = PresenceFollowers(user);
            ids.erase(s.Id());
            ForSessions(ids, [&](MsgSession& o) {
                SendFields(o, CMD_PROFILE, SUB_PROFILE_CHANGED_OTHER, {kind, value}, user);
            });
            break;
        }
        // The value is kept for the next SUB_PROFILE_SETTINGS and confirmed to this session as a
        // change of kind "D". No other session hears of it.
        case SUB_PROFILE_DEVICE: {
            const std::string device = p.GetString(profile_device::kDevice);
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                for (auto& u : org.users)
                    if (u.seq == user) u.receiveDevice = device;
            }
            SendFields(s, CMD_PROFILE, SUB_PROFILE_CHANGED, {"D", device});
            break;
        }
        default: break;
    }
}

void OnCallSetting(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    std::vector<std::string> texts;
    if (p.SubCode() == SUB_CALL_SETTING_GET) {
        std::lock_guard<std::mutex> lock(org.Mutex());
        // For a user who has not saved anything, operator[] creates an empty entry, which the
        // resize below turns into empty texts.
        texts = org.callSettings[user];
    } else if (p.SubCode() == SUB_CALL_SETTING_SAVE) {
        for (int i = 0; i < call_settings::kCount; ++i) texts.push_back(p.GetString(i));
        std::lock_guard<std::mutex> lock(org.Mutex());
        org.callSettings[user] = texts;
    } else {
        return;
    }
    // The reply has call_settings::kCount fields whatever was stored, because a shorter list is
    // filled up with empty texts.
    texts.resize(call_settings::kCount);
    SendFields(s, CMD_CALL_SETTING,
               p.SubCode() == SUB_CALL_SETTING_GET ? SUB_CALL_SETTING_REPLY : SUB_CALL_SETTING_SAVED, texts);
}

void OnOrgList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != SUB_ORG_LIST_REQUEST) return;
    const std::string clientVersion = p.GetString(org_list_request::kVersion);
    DemoOrg& org = Org();
    std::vector<std::string> users, depts, links;
    std::string version;
    {
        const std::vector<SessInfo> sessions = SignedInSessions();
        std::lock_guard<std::mutex> lock(org.Mutex());
        version = org.orgVersion;
        // A client that already has the current version skips the three lists and gets only the
        // end packet. The lines are built under the mutex and sent after it is released.
        if (clientVersion != version) {
            users.reserve(org.users.size());
            // The list gives everybody as "X". Current letters come from the replies to
            // SUB_PRESENCE_BUDDIES and SUB_PRESENCE_WATCH.
            for (const auto& u : org.users) users.push_back(org.UserOrgLine(u, "X"));
            for (const auto& d : org.depts) depts.push_back(org.DeptLine(d));
            for (const auto& u : org.users) links.push_back(org.LinkLine(u));
        }
    }
    // version is the copy taken under the mutex, so this test agrees with the one above even if
    // the organisation's version changes in between.
    if (clientVersion != version) {
        SendLines(s, CMD_ORG_LIST, SUB_ORG_LIST_USERS, {}, users, false);
        SendLines(s, CMD_ORG_LIST, SUB_ORG_LIST_DEPTS, {}, depts, false);
        SendLines(s, CMD_ORG_LIST, SUB_ORG_LIST_LINKS, {}, links, false);
    }
    SendFields(s, CMD_ORG_LIST, SUB_ORG_LIST_END, {version});
}

void OnBuddyList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != SUB_BUDDY_LIST_REQUEST && p.SubCode() != SUB_BUDDY_LIST_REQUEST_ALL) return;
    const int user = UserOf(s);
    const std::vector<SessInfo> sessions = SignedInSessions();
    DemoOrg& org = Org();
    std::vector<std::string> buddyLines, userLines;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        // Deleted buddies stay in this list with isBuddy off, so their records are sent too.
        for (const auto& b : org.BuddiesOf(user)) {
            const DemoUser* u = org.FindUser(b.userSeq);
            // A buddy whose user does not exist is left out of both lists, which keeps them the
            // same length, and is not counted in the end packet.
            if (!u) continue;
            buddyLines.push_back(org.BuddyLine(b));
            userLines.push_back(org.UserBuddyLine(*u, b, "X"));
        }
    }
    SendLines(s, CMD_BUDDY_LIST, SUB_BUDDY_LIST_BUDDIES, {}, buddyLines, false);
    SendLines(s, CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS, {}, userLines, false);
    // The end packet carries a letter and the number of buddies: three buddies give "B3".
    SendFields(s, CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS_END, {"B" + std::to_string(buddyLines.size())});
}

void OnContactList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != SUB_CONTACT_LIST_REQUEST) return;
    const int user = UserOf(s);
    DemoOrg& org = Org();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        // find is used instead of operator[] so that asking does not create an entry. A user
        // without contacts gets just the end packet with "C0".
        auto it = org.contacts.find(user);
        if (it != org.contacts.end())
            for (const auto& c : it->second) lines.push_back(org.ContactLine(c));
    }
    SendLines(s, CMD_CONTACT_LIST, SUB_CONTACT_LIST_CONTACTS, {}, lines, false);
    SendFields(s, CMD_CONTACT_LIST, SUB_CONTACT_LIST_END, {"C" + std::to_string(lines.size())});
}

void OnRoomList(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != SUB_ROOM_LIST_REQUEST) return;
    const int user = UserOf(s);
    DemoOrg& org = Org();
    std::vector<std::string> roomLines;
    std::vector<std::pair<std::string, std::vector<std::string>>> members;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        for (const auto& r : org.rooms) {
            bool member = false;
            // Inactive members count as well, so a room the user has left is still in the list.
            // The member lines below also include members who have left.
            for (const auto& m : r.members) member = member || m.userSeq == user;
            if (!member) continue;
            roomLines.push_back(org.RoomLine(r));
            std::vector<std::string> lines;
            for (const auto& m : r.members)
                if (const DemoUser* u = org.FindUser(m.userSeq)) lines.push_back(org.MemberLine(*u, m));
            // The room id is kept as text with its lines, because it becomes the prefix of that
            // room's packets.
            members.emplace_back(std::to_string(r.id), std::move(lines));
        }
    }
    SendLines(s, CMD_ROOM_LIST, SUB_ROOM_LIST_ROOMS, {}, roomLines, false);
    // Each room gets packets of its own that start with its id, after all room records are out. A
    // room without member lines still gets one packet with the id alone.
    for (const auto& [id, lines] : members) SendLines(s, CMD_ROOM_LIST, SUB_ROOM_LIST_MEMBERS, {id}, lines);
    SendFields(s, CMD_ROOM_LIST, SUB_ROOM_LIST_END, {"R" + std::to_string(roomLines.size())});
}

// ---- presence, buddies, search ----

void OnPresence(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    switch (p.SubCode()) {
        case SUB_PRESENCE_SET: {
            const std::string device = p.GetString(presence_status::kDevice);
            const std::string letter = p.GetString(presence_status::kStatus);
            // An empty letter is ignored. If it were stored, PresenceOf would read it as "O".
            if (letter.empty()) break;
            // The letter is stored before followers are told, so a lookup made after the notice
            // finds the new letter.
            s.SetStatus(letter);
            NotifyPresence(user, device.empty() ? std::string("M") : device, letter, s.Id());
            break;
        }
        case SUB_PRESENCE_BUDDIES: {
            std::vector<int> seqs;
            {
                DemoOrg& org = Org();
                std::lock_guard<std::mutex> lock(org.Mutex());
                // Only the numbers are copied under the mutex; the session snapshot is taken after
                // it is released.
                for (const auto& b : org.BuddiesOf(user)) seqs.push_back(b.userSeq);
            }
            const auto sessions = SignedInSessions();
            std::vector<std::string> lines;
            // Buddy 5 without a session becomes the record 5, "X", "X". Buddies are listed in
            // stored order, deleted ones included.
            for (int seq : seqs) lines.push_back(JoinRecord({std::to_string(seq), PresenceOf(seq, sessions), "X"}));
            SendLines(s, CMD_PRESENCE, SUB_PRESENCE_BUDDIES_REPLY, {}, lines);
            break;
        }
        case SUB_PRESENCE_WATCH:
        case SUB_PRESENCE_UNWATCH: {
            std::vector<int> seqs;
            // Each field of the request is one user number.
            for (int i = 0, n = p.GetFieldCount(); i < n; ++i) seqs.push_back(p.GetInt(i));
            {
                std::lock_guard<std::mutex> lock(g_watchMutex);
                // operator[] makes the set on the session's first request. Watches add up over
                // several requests, and a number sent twice is kept once.
                auto& w = g_watches[s.Id()];
                for (int seq : seqs) {
                    if (p.SubCode() == SUB_PRESENCE_WATCH) w.insert(seq);
                    else w.erase(seq);
                }
            }
            // Only a watch is answered. The numbers are registered before this snapshot is taken,
            // so a change that falls in between still reaches the session as a notice; in the
            // other order it could be lost.
            if (p.SubCode() == SUB_PRESENCE_WATCH) {
                const auto sessions = SignedInSessions();
                std::vector<std::string> lines;
                for (int seq : seqs)
                    lines.push_back(JoinRecord({std::to_string(seq), PresenceOf(seq, sessions), "X", "X"}));
                SendLines(s, CMD_PRESENCE, SUB_PRESENCE_WATCH_REPLY, {}, lines);
            }
            break;
        }
        default: break;
    }
}

void OnBuddy(MsgSession& s, CNvPacket& p) {
    const int owner = UserOf(s);
    const int seq = p.GetInt(buddy_user::kUserSeq);  // every buddy request starts with the user
    DemoOrg& org = Org();
    switch (p.SubCode()) {
        case SUB_BUDDY_ADD: {
            std::string line;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                const DemoUser* u = org.FindUser(seq);
                if (!u || seq == owner) break;
                DemoBuddy* b = org.FindBuddy(owner, seq);
                // A buddy deleted earlier still has an entry, which is switched on again below, so
                // adding the same user twice makes no duplicate.
                if (!b) {
                    org.BuddiesOf(owner).push_back({seq, false, true, ""});
                    // The pointer is taken after push_back, because growing the vector can move
                    // its elements.
                    b = &org.BuddiesOf(owner).back();
                }
                b->isBuddy = true;
                line = org.UserBuddyLine(*u, *b, "X");
            }
            if (line.empty()) {
                SendFields(s, CMD_BUDDY, SUB_ERROR, {});
                break;
            }
            SendFields(s, CMD_BUDDY, SUB_BUDDY_ADDED, {line});
            break;
        }
        case SUB_BUDDY_DELETE: {
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                if (DemoBuddy* b = org.FindBuddy(owner, seq)) {
                    // The entry is kept with both flags off instead of being erased, so the buddy
                    // group name is still there if the user is added again.
                    b->isBuddy = false;
                    b->favourite = false;
                }
            }
            CNvPacket r(CMD_BUDDY, SUB_BUDDY_DELETED);
            r.AddInt(seq);
            s.Send(r);
            break;
        }
        case SUB_BUDDY_FAVOURITE: {
            // Anything other than "Y" means not a favourite, and the reply carries the resulting
            // "Y" or "N" rather than the text received.
            const bool fav = p.GetString(buddy_favourite::kFavourite) == "Y";
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                if (DemoBuddy* b = org.FindBuddy(owner, seq)) b->favourite = fav;
            }
            CNvPacket r(CMD_BUDDY, SUB_BUDDY_FAVOURITE_SET);
            r.AddInt(seq);
            r.AddString(fav ? "Y" : "N");
            s.Send(r);
            break;
        }
        default: break;
    }
}

void OnUserSearch(MsgSession& s, CNvPacket& p) {
    if (p.SubCode() != SUB_USER_SEARCH_REQUEST) return;
    // Field 0 is echoed; a tag above 0 asks for that department's users, else field 1 is
    // the company code (empty: every company) and field 3 the word.
    const std::string echo = p.GetString(user_search_request::kEcho);
    const std::string company = p.GetString(user_search_request::kText);
    const int dept = p.GetInt(user_search_request::kTag);
    const std::string word = p.GetString(user_search_request::kSecond);
    std::vector<std::string> lines;
    {
        // The snapshot comes before the lock, since PresenceOf is needed below while the
        // organisation's mutex is held.
        const auto sessions = SignedInSessions();
        DemoOrg& org = Org();
        std::lock_guard<std::mutex> lock(org.Mutex());
        std::vector<const DemoUser*> found;
        // A department request ignores the company and the word and returns users of exactly that
        // department, not of the departments below it.
        if (dept > 0) {
            for (const auto& u : org.users)
                if (u.deptSeq == dept) found.push_back(&u);
        } else {
            // The limit is the number of users, so the company filter sees each match. A limit of
            // 100 at this point could be used up by other companies' users and hide the wanted
            // ones.
            for (const DemoUser* u : org.Search(word, org.users.size()))
                if (company.empty() || u->compCode == company) found.push_back(u);
        }
        // The cap applies after filtering. The pointers refer into org.users, so the lines must be
        // built before the mutex is released.
        if (found.size() > 100) found.resize(100);
        for (const DemoUser* u : found) lines.push_back(org.UserFullLine(*u, PresenceOf(u->seq, sessions)));
    }
    // When nothing was found, one packet with just the echo still goes out ahead of the end
    // packet.
    SendLines(s, CMD_USER_SEARCH, SUB_USER_SEARCH_RESULTS, {echo}, lines);
    SendFields(s, CMD_USER_SEARCH, SUB_USER_SEARCH_END, {echo});
}

// ---- rooms and chat ----

std::set<int> ActiveMembersOf(const DemoRoom& r) {
    // This reads the room in place, so the caller must hold the organisation's mutex. The set it
    // returns is a copy that can be used after unlocking.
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
        // A room that does not exist gets no reply.
        if (!r) return;
        roomLine = org.RoomLine(*r);
        for (const auto& m : r->members)
            if (const DemoUser* u = org.FindUser(m.userSeq)) memberLines.push_back(org.MemberLine(*u, m));
    }
    SendFields(s, CMD_ROOM, SUB_ROOM_RECORD, {std::to_string(id), roomLine});
    SendLines(s, CMD_ROOM, SUB_ROOM_MEMBER_LINES, {std::to_string(id)}, memberLines);
}

void OnRoom(MsgSession& s, CNvPacket& p) {
    const int user = UserOf(s);
    DemoOrg& org = Org();
    const std::uint16_t sub = p.SubCode();
    // Create and invite share one path, since both change the members and then announce the same
    // member lines. They differ in the leading field, a tag or a room id, and in where the user
    // numbers start.
    if (sub == SUB_ROOM_CREATE || sub == SUB_ROOM_INVITE) {
        std::int64_t id = 0;
        std::string tag;
        std::vector<int> invited;
        int first = 0;
        if (sub == SUB_ROOM_CREATE) {
            tag = p.GetString(room_create::kTag);
            first = room_create::kMembers;
        } else {
            id = std::atoll(p.GetString(room_invite::kRoomId).c_str());
            first = room_invite::kUsers;
        }
        for (int i = first, n = p.GetFieldCount(); i < n; ++i) invited.push_back(p.GetInt(i));
        std::vector<std::string> lines;
        std::set<int> notify;
        {
            std::lock_guard<std::mutex> lock(org.Mutex());
            DemoRoom* r = nullptr;
            if (sub == SUB_ROOM_CREATE) {
                DemoRoom room;
                room.id = org.nextRoomId++;
                // The set drops repeated numbers, and the creator is added to it. User 1 inviting
                // 2 and 2 again gives {1, 2}, kind "S"; inviting 2 and 3 gives {1, 2, 3}, kind
                // "M".
                std::set<int> members(invited.begin(), invited.end());
                members.insert(user);
                room.kind = members.size() > 2 ? "M" : "S";
                for (int m : members)
                    if (org.FindUser(m)) room.members.push_back({m, true, 0});
                org.rooms.push_back(std::move(room));
                // The local room has been moved from, so work goes on with the stored one. The
                // pointer is valid only under this lock, as another new room can move the vector's
                // elements.
                r = &org.rooms.back();
                id = r->id;
            } else {
                r = org.FindRoom(id);
                if (!r) return;
                for (int m : invited) {
                    if (!org.FindUser(m)) continue;
                    // A member who had left is switched on again and keeps the old read mark, and
                    // nobody is listed twice.
                    if (DemoRoomMember* mm = r->FindMember(m)) mm->active = true;
                    else r->members.push_back({m, true, 0});
                }
                // A third active member turns a one-to-one room into a group. Leaving does not
                // turn it back.
                if (r->kind == "S" && r->ActiveCount() > 2) r->kind = "M";
            }
            for (const auto& m : r->members)
                if (const DemoUser* u = org.FindUser(m.userSeq)) lines.push_back(org.MemberLine(*u, m));
            notify = ActiveMembersOf(*r);
        }
        // The acting user gets a direct reply on the requesting session instead of the notice.
        notify.erase(user);
        if (sub == SUB_ROOM_CREATE) SendFields(s, CMD_ROOM, SUB_ROOM_CREATED, {tag, std::to_string(id)});
        else SendLines(s, CMD_ROOM, SUB_ROOM_INVITE_REPLY, {std::to_string(id)}, lines);
        // After an invite the members who were already there are notified too, with the full list
        // of members rather than just the new ones.
        ForSessions(SessionsOfUsers(notify), [&](MsgSession& o) {
            SendLines(o, CMD_ROOM, SUB_ROOM_INVITE_NOTICE, {std::to_string(id)}, lines);
        });
        return;
    }
    // The other room requests start with the room id.
    const std::string idText = p.GetString(room_id::kRoomId);
    // The number is for finding the room, while replies repeat the id text as it was received.
    const std::int64_t id = std::atoll(idText.c_str());
    switch (sub) {
        case SUB_ROOM_INFO:
            SendRoomDetail(s, id);
            break;
        case SUB_ROOM_TITLE: {
            const std::string title = p.GetString(room_title::kTitle);
            std::set<int> members;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r) return;
                r->title = title;
                // The flag records that the title was set by hand, and the notice below carries it
                // as "Y".
                r->titleFlag = true;
                members = ActiveMembersOf(*r);
            }
            // The sender is not removed from the set: an active member who changes the title
            // learns of it through this same packet, and there is no separate reply.
            ForSessions(SessionsOfUsers(members), [&](MsgSession& o) {
                SendFields(o, CMD_ROOM, SUB_ROOM_TITLE_SET, {idText, title, "Y"}, user);
            });
            break;
        }
        case SUB_ROOM_LEAVE: {
            std::set<int> members;
            {
                std::lock_guard<std::mutex> lock(org.Mutex());
                DemoRoom* r = org.FindRoom(id);
                if (!r) return;
                // The member stays in the room's list as inactive, so an invitation or, in a
                // one-to-one room, a new message can bring them back with their read mark kept.
                if (DemoRoomMember* m = r->FindMember(user)) m->active = false;
                members = ActiveMembersOf(*r);
            }
            SendFields(s, CMD_ROOM, SUB_ROOM_LEFT, {idText}, user);
            members.erase(user);
            ForSessions(SessionsOfUsers(members),
                        [&](MsgSession& o) { SendFields(o, CMD_ROOM, SUB_ROOM_LEFT_NOTICE, {idText}, user); });
            break;
        }
        default: break;
    }
}

// One page of the room's events for a member: the 50 newest below the bound (bound 0:
// the newest), oldest first.
constexpr std::size_t kEventPage = 50;
void SendChatEvents(MsgSession& s, CNvPacket& p, const std::string& idText, std::int64_t id) {
    const int user = UserOf(s);
    const int bound = p.GetInt(chat_events::kBound);
    DemoOrg& org = Org();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        DemoRoom* r = org.FindRoom(id);
        // An inactive member may still read the events; somebody who was never in the room gets no
        // reply.
        if (!r || !r->FindMember(user)) return;
        // The pointers refer to the room's own events, so they must be turned into lines before
        // the mutex is released.
        std::vector<const DemoEvent*> below;
        for (const auto& e : r->events)
            if (bound <= 0 || e.seq < bound) below.push_back(&e);
        // With 120 events below the bound, from is 70 and the events at 70 to 119 are sent; with
        // 30 it is 0. The size test is needed because the subtraction is unsigned and would wrap.
        // Passing the lowest number of one page as the next bound gives the page before it, as the
        // bound itself is excluded.
        const std::size_t from = below.size() > kEventPage ? below.size() - kEventPage : 0;
        for (std::size_t i = from; i < below.size(); ++i) lines.push_back(org.EventLine(*below[i]));
    }
    SendLines(s, CMD_CHAT, SUB_CHAT_EVENT_LIST, {idText}, lines);
    SendFields(s, CMD_CHAT, SUB_CHAT_EVENT_LIST_END, {idText});
}

// Stores a new event of an active member; a one-to-one room comes back for a member who
// had left it. False when the room or the membership is not there.
bool StoreChatEvent(int user, std::int64_t id, CNvPacket& p, DemoEvent* e, std::set<int>* members,
                    int* count) {
    // p must have the fields of a SUB_CHAT_SEND request, so callers without a client's packet
    // build one. The three outputs are filled only when the result is true.
    DemoOrg& org = Org();
    std::lock_guard<std::mutex> lock(org.Mutex());
    DemoRoom* r = org.FindRoom(id);
    if (!r || !r->HasActiveMember(user)) return false;
    // One counter serves all rooms, so numbers within a room rise but can have gaps. Number and
    // append happen under the same lock, which keeps the new events in rising order, as the paging
    // in SendChatEvents expects.
    e->seq = org.nextEventSeq++;
    e->kind = p.GetString(chat_send::kKind);
    e->sender = user;
    e->time = NowStamp();
    e->message = p.GetString(chat_send::kContent);
    r->events.push_back(*e);
    // The sender has read their own message.
    if (DemoRoomMember* m = r->FindMember(user)) m->readMark = e->seq;
    // This must come before the members are collected, so that a returning member also gets this
    // message and is counted. If user 2 had left and user 1 writes, both are active again and the
    // count is 2.
    if (r->kind == "S")
        for (auto& m : r->members) m.active = true;
    *members = ActiveMembersOf(*r);
    *count = r->ActiveCount();
    return true;
}

// The confirmation to the sender and the notice to the others share this layout and differ only in
// the sub-code. The order in which the fields are added is their position, so it must not change.
std::unique_ptr<CNvPacket> ChatEventPacket(std::uint16_t sub, int user, const std::string& idText, const DemoEvent& e,
                                           int count) {
    auto q = std::make_unique<CNvPacket>(CMD_CHAT, sub);
    q->SetActingUser(user);
    q->AddString(idText);     // chat_event::kRoomId
    q->AddInt(e.seq);         // kEventSeq
    q->AddString(e.kind);     // kKind
    q->AddString(e.time);     // kTime
    q->AddString(e.message);  // kMessage
    q->AddInt(count);         // kExtra
    q->AddString("N");        // kRelayFlag
    return q;
}

// The demo buddy: while not signed in, it answers every text and sticker that reaches
// it in a one-to-one room.
constexpr int kAnsweringBuddy = 2;

std::string BuddyAnswer(const std::string& kind, const std::string& message) {
    if (kind == "S") return "스티커 고마워요! 😊";
    // The limit is 60 bytes, not characters, so a cut can fall inside a UTF-8 character. The loop
    // looks at the first byte cut off and shortens while that is a continuation byte. For one
    // ASCII letter followed by three-byte characters, byte 60 lies in the character that starts at
    // 58, so 58 bytes remain.
    std::string quoted = message.size() > 60 ? message.substr(0, 60) : message;
    // Not inside a character.
    while (!quoted.empty() && quoted.size() < message.size() && (static_cast<unsigned char>(message[quoted.size()]) & 0xC0) == 0x80)
        quoted.pop_back();
    return "\"" + quoted + "\" 잘 받았어요.";
}

void MaybeAnswer(int sender, const std::string& idText, std::int64_t id, const DemoEvent& asked) {
    // The buddy does not answer itself, and files get no answer.
    if (sender == kAnsweringBuddy || (asked.kind != "C" && asked.kind != "S")) return;
    // Once somebody is signed in as this user, the automatic answers stop. The test is done before
    // the organisation's mutex is taken because it walks the sessions.
    if (!SessionsOfUsers({kAnsweringBuddy}).empty()) return;
    {
        DemoOrg& org = Org();
        std::lock_guard<std::mutex> lock(org.Mutex());
        DemoRoom* r = org.FindRoom(id);
        if (!r || r->kind != "S" || !r->HasActiveMember(kAnsweringBuddy)) return;
    }
    // StoreChatEvent reads kind and text from a packet, so the answer is put into the same form as
    // a client's request. Finish comes after the last field and before the packet is read.
    CNvPacket q(CMD_CHAT, SUB_CHAT_SEND);
    q.AddString(idText);
    q.AddString("C");
    q.AddString(BuddyAnswer(asked.kind, asked.message));
    q.Finish();
    DemoEvent e;
    std::set<int> members;
    int count = 0;
    // The lock was released after the check above, so the room or the membership may have changed;
    // StoreChatEvent tests both again under its own lock.
    if (!StoreChatEvent(kAnsweringBuddy, id, q, &e, &members, &count)) return;
    members.erase(kAnsweringBuddy);
    ForSessions(SessionsOfUsers(members),
                [&](MsgSession& o) { o.Send(*ChatEventPacket(SUB_CHAT_NEW, kAnsweringBuddy, idText, e, count)); });
}

void SendChatMessage(MsgSession& s, CNvPacket& p, const std::string& idText, std::int64_t id) {
    const int user = UserOf(s);
    DemoEvent e;
    std::set<int> members;
    int count = 0;
    // Storing comes first because it assigns the number and time that the packets carry. If it
    // fails, nothing is sent.
    if (!StoreChatEvent(user, id, p, &e, &members, &count)) return;
    s.Send(*ChatEventPacket(SUB_CHAT_SENT, user, idText, e, count));
    // Removing the user leaves out all their sessions, so a second session of the sender does not
    // get the message as new.
    members.erase(user);
    ForSessions(SessionsOfUsers(members),
                [&](MsgSession& o) { o.Send(*ChatEventPacket(SUB_CHAT_NEW, user, idText, e, count)); });
    // The answer comes last, so the sender has the confirmation of the question before the reply
    // to it arrives.
    MaybeAnswer(user, idText, id, e);
}

// A room id and a number (read mark, event number) from the acting user.
void SendRoomNumber(MsgSession& o, std::uint16_t sub, int user, const std::string& idText, int number) {
    CNvPacket q(CMD_CHAT, sub);
    q.SetActingUser(user);
    q.AddString(idText);
    q.AddInt(number);
    o.Send(q);
}

void MarkChatRead(MsgSession& s, CNvPacket& p, const std::string& idText, std::int64_t id) {
    const int user = UserOf(s);
    const int mark = p.GetInt(chat_read::kMark);
    DemoOrg& org = Org();
    std::set<int> members;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        DemoRoom* r = org.FindRoom(id);
        if (!r) return;
        // The stored mark only moves forward: at 40, a late request with 35 leaves it at 40.
        if (DemoRoomMember* m = r->FindMember(user)) m->readMark = std::max(m->readMark, mark);
        members = ActiveMembersOf(*r);
    }
    SendRoomNumber(s, SUB_CHAT_READ_REPLY, user, idText, mark);
    // The requesting session already has its reply, and the user's other sessions are not
    // notified.
    members.erase(user);
    ForSessions(SessionsOfUsers(members),
                [&](MsgSession& o) { SendRoomNumber(o, SUB_CHAT_READ_NOTICE, user, idText, mark); });
}

// Deletes one of the user's own events; every active member hears of it.
void DeleteChatEvent(MsgSession& s, CNvPacket& p, const std::string& idText, std::int64_t id) {
    const int user = UserOf(s);
    const int seq = p.GetInt(chat_delete::kEventSeq);
    DemoOrg& org = Org();
    std::set<int> members;
    {
        std::lock_guard<std::mutex> lock(org.Mutex());
        DemoRoom* r = org.FindRoom(id);
        if (!r) return;
        // Number and sender must both match, so another member's event is not erased. The loop has
        // to stop right after erase, which invalidates the iterator.
        for (auto it = r->events.begin(); it != r->events.end(); ++it)
            if (it->seq == seq && it->sender == user) {
                r->events.erase(it);
                break;
            }
        members = ActiveMembersOf(*r);
    }
    // The sender stays in the set and has no separate reply, so an active member's own sessions
    // learn of the deletion here.
    ForSessions(SessionsOfUsers(members),
                [&](MsgSession& o) { SendRoomNumber(o, SUB_CHAT_DELETED, user, idText, seq); });
}

void OnChat(MsgSession& s, CNvPacket& p) {
    // Every chat request starts with the room id.
    const std::string idText = p.GetString(chat_events::kRoomId);
    const std::int64_t id = std::atoll(idText.c_str());
    // The handlers get the id in both forms, the number to find the room and the text to repeat in
    // replies.
    switch (p.SubCode()) {
        case SUB_CHAT_EVENTS: SendChatEvents(s, p, idText, id); break;
        case SUB_CHAT_SEND: SendChatMessage(s, p, idText, id); break;
        case SUB_CHAT_READ: MarkChatRead(s, p, idText, id); break;
        case SUB_CHAT_DELETE: DeleteChatEvent(s, p, idText, id); break;
        default: break;
    }
}

void OnVoice(MsgSession& s, CNvPacket& p) {
    // Recording comes before the sub-code is looked at, so packets that get no answer here are
    // recorded as well.
    RecordVoicePacket(s, p);
    if (p.SubCode() == SUB_VOICE_REQUEST) {
        // The reply repeats both texts of the request, followed by the number 0.
        CNvPacket r(CMD_VOICE, SUB_VOICE_REPLY);
        r.AddString(p.GetString(voice_request::kText1));
        r.AddString(p.GetString(voice_request::kText2));
        r.AddInt(0);
        s.Send(r);
    } else if (p.SubCode() == SUB_VOICE_GROUP) {
        SendFields(s, CMD_VOICE, SUB_VOICE_GROUP_REPLY, {p.GetString(voice_group::kText1)});
    }
}

// ---- test routes ----

int IntParam(const httplib::Request& req, const char* name, int def = 0) {
    // A missing or empty parameter gives def. Text that is not a number gives 0, which the
    // presence and chat routes refuse as a user.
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
        // This only sends the notice. No session's status changes, so later lookups through
        // PresenceOf still give the old letter.
        NotifyPresence(user, device, status, 0);
        res.set_content("ok", "text/plain");
    });
    // Sends up to count presence changes to one user, going round their active buddies and three
    // letters, and answers with the number of changes that reached at least one session.
    ctx.web->Post("/_test/demo/presence-burst", [](const httplib::Request& req, httplib::Response& res) {
        const int to = IntParam(req, "to"), count = IntParam(req, "count"), rate = IntParam(req, "rate");
        std::vector<int> from;
        {
            DemoOrg& org = Org();
            std::lock_guard<std::mutex> lock(org.Mutex());
            for (const auto& b : org.BuddiesOf(to))
                if (b.isBuddy) from.push_back(b.userSeq);
        }
        if (to <= 0 || count <= 0 || from.empty()) {
            res.status = 400;
            return;
        }
        static const char* const kLetters[] = {"O", "A", "X"};
        // The sessions are fixed before the loop; one that signs in during the burst gets nothing
        // from it.
        const std::set<int> sessions = SessionsOfUsers({to});
        const auto t0 = std::chrono::steady_clock::now();
        int sent = 0;
        for (int i = 0; i < count; ++i) {
            // Due times are measured from the start, so the delays of single sends do not add up.
            // At rate 200, change 50 is due after 1000000 * 50 / 200 = 250000 microseconds. Rate 0
            // sends without pauses, and LL keeps the product in 64 bits.
            if (rate > 0) std::this_thread::sleep_until(t0 + std::chrono::microseconds(1000000LL * i / rate));
            const int user = from[static_cast<std::size_t>(i) % from.size()];
            bool ok = false;
            ForSessions(sessions, [&](MsgSession& s) {
                CNvPacket q(CMD_PRESENCE, SUB_PRESENCE_CHANGED);
                q.SetActingUser(user);
                q.AddString("M");
                q.AddString(kLetters[i % 3]);
                // Send stands on the left so that it runs for each session. With the operands
                // swapped, the first success would skip the remaining sessions.
                ok = s.Send(q) || ok;
            });
            // When no session took the packet, the rest of the burst is pointless, and sent keeps
            // the number reached so far.
            if (!ok) break;
            ++sent;
        }
        res.set_content(std::to_string(sent), "text/plain");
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
                // The new entry starts with isBuddy off, so that op alone decides what it becomes.
                org.BuddiesOf(owner).push_back({user, false, false, ""});
                b = &org.BuddiesOf(owner).back();
            }
            if (op == "add") b->isBuddy = true;
            else if (op == "remove") b->isBuddy = b->favourite = false;
            else if (op == "favourite") b->favourite = true;
            else if (op == "unfavourite") b->favourite = false;
            // The line is built after the change and under the mutex, so the packet below shows
            // the new state.
            line = org.UserBuddyLine(*u, *b, "X");
        }
        ForSessions(SessionsOfUsers({owner}), [&](MsgSession& s) {
            // The owner's sessions get the sub-codes that OnBuddy uses for its replies: an added
            // buddy comes as a record line, a deleted one as the number, and a favourite as number
            // and flag.
            CNvPacket q(CMD_BUDDY, op == "add"      ? SUB_BUDDY_ADDED
                                   : op == "remove" ? SUB_BUDDY_DELETED
                                                    : SUB_BUDDY_FAVOURITE_SET);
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
    // Another member writes into a room: the others get the new message.
    ctx.web->Post("/_test/demo/chat", [](const httplib::Request& req, httplib::Response& res) {
        const int user = IntParam(req, "user");
        const std::string idText = req.get_param_value("room");
        std::string kind = req.get_param_value("kind");
        if (kind.empty()) kind = "C";
        // The request is put into the form a client would send, because StoreChatEvent takes its
        // fields from a packet. MaybeAnswer is not called on this path, so the demo buddy does not
        // react.
        CNvPacket p(CMD_CHAT, SUB_CHAT_SEND);
        p.AddString(idText);
        p.AddString(kind);
        p.AddString(req.get_param_value("text"));
        p.Finish();
        DemoEvent e;
        std::set<int> members;
        int count = 0;
        // The user is tested first, so nothing is stored for a missing one. An unknown room and a
        // user who is not an active member both give 404 too.
        if (user <= 0 || !StoreChatEvent(user, std::atoll(idText.c_str()), p, &e, &members, &count)) {
            res.status = 404;
            return;
        }
        members.erase(user);
        ForSessions(SessionsOfUsers(members),
                    [&](MsgSession& o) { o.Send(*ChatEventPacket(SUB_CHAT_NEW, user, idText, e, count)); });
        res.set_content("ok", "text/plain");
    });
    ctx.web->Post("/_test/demo/logout", [](const httplib::Request& req, httplib::Response& res) {
        const int user = IntParam(req, "user"), code = IntParam(req, "code");
        // Each session of the user gets the notice with the given code. The sessions are not
        // closed here.
        ForSessions(SessionsOfUsers({user}), [&](MsgSession& s) {
            CNvPacket q(CMD_LOGOUT, SUB_LOGOUT_FORCED);
            q.AddInt(code);
            s.Send(q);
        });
        res.set_content("ok", "text/plain");
    });
}

}  // namespace

// Only the address of ctx is kept, so it must outlive the messaging side. The context is set
// before anything that can reach Org() is registered.
void InstallDemoMessaging(DevContext& ctx) {
    g_ctx = &ctx;
    SharedDemoOrg(ctx);  // build it now, not during the first login
    SetAccountLookup(LookupAccount);
    SetLoginHook(OnLogin);
    SetCloseHook(OnClose);
    // There is one handler for each command. It chooses by sub-code, and the handlers above leave
    // sub-codes they do not know unanswered.
    RegisterCommandHandler(CMD_PROFILE, OnProfile);
    RegisterCommandHandler(CMD_CALL_SETTING, OnCallSetting);
    RegisterCommandHandler(CMD_ORG_LIST, OnOrgList);
    RegisterCommandHandler(CMD_BUDDY_LIST, OnBuddyList);
    RegisterCommandHandler(CMD_CONTACT_LIST, OnContactList);
    RegisterCommandHandler(CMD_ROOM_LIST, OnRoomList);
    RegisterCommandHandler(CMD_PRESENCE, OnPresence);
    RegisterCommandHandler(CMD_BUDDY, OnBuddy);
    RegisterCommandHandler(CMD_USER_SEARCH, OnUserSearch);
    RegisterCommandHandler(CMD_ROOM, OnRoom);
    RegisterCommandHandler(CMD_CHAT, OnChat);
    RegisterCommandHandler(CMD_VOICE, OnVoice);
    RegisterDemoTestRoutes(ctx);
    InstallSettingsMessaging(ctx);
    InstallVoiceMessaging(ctx);
}

}  // namespace devserver

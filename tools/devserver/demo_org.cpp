/*
 * Builds an organisation in memory (companies, departments, users, buddies, contacts, chat rooms)
 * for the development server and turns its records into text lines. DemoOrg::Build chooses between
 * a hand-written data set and one generated from two counts, then adds call settings and calls
 * Index, without which the lookups by user, login and department find nothing. The line methods
 * put their fields in a fixed order and pass them to JoinRecord, so a field is known by its
 * position alone. SharedDemoOrg builds one organisation on first use and hands the same object to
 * later callers.
 */
#include "tools/devserver/demo_org.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace devserver {

namespace {

// A control character, so ordinary names and messages can hold commas, tabs or line breaks.
// JoinRecord does not escape it: a value that contained it would shift the fields behind it.
const char kSep = '\b';

// Fills with zeros on the left but does not cut: Pad(7, 2) gives "07", Pad(123, 2) stays "123".
std::string Pad(int n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return s;
}

const char* const kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임",
                                 "한", "오", "서", "신", "권", "황", "안", "송", "류", "홍"};
const char* const kGivenNames[] = {"민준", "서연", "지훈", "수아", "우진", "하은", "현우", "지민", "서준", "예린",
                                   "도윤", "지우", "시우", "하윤", "주원", "서윤", "건우", "채원", "유준", "지아",
                                   "은우", "다은", "준서", "소율", "태윤"};
const char* const kGrades[] = {"사원", "주임", "대리", "과장", "차장", "부장", "이사"};

void AddUser(DemoOrg& org, int seq, const std::string& login, const std::string& name, const std::string& grade,
             const std::string& comp, int dept, const std::string& intro) {
    DemoUser u;
    u.seq = seq;
    u.loginId = login;
    u.password = kDemoPassword;
    u.name = name;
    u.grade = grade;
    u.intro = intro;
    u.compCode = comp;
    u.deptSeq = dept;
    u.ext = std::to_string(2000 + seq);
    // The remainders keep both blocks at four digits, whatever the number. User 16 gets 1000 + 16
    // = 1016 and 16 * 37 = 592, padded to "0592", which makes "010-1016-0592".
    u.mobile = "010-" + Pad(1000 + seq % 9000, 4) + "-" + Pad(seq * 37 % 10000, 4);
    u.email = login + "@" + (comp == kDemoCompany ? std::string("varto.example") : std::string("sys.varto.example"));
    org.users.push_back(u);
}

void AddDept(DemoOrg& org, int seq, const std::string& name, const std::string& comp, const std::string& kind,
             int head, int parent, int depth) {
    DemoDept d;
    d.seq = seq;
    d.name = name;
    d.compCode = comp;
    d.kind = kind;
    d.headSeq = head;
    d.parentSeq = parent;
    // Padding lets the numbers sort correctly as text, "0002" before "0010"; this holds up to
    // 9999.
    d.order = Pad(seq, 4);
    d.depth = depth;
    org.depts.push_back(d);
}

// The phone slots start with a letter of their own, and a slot without a number holds the letter
// alone. An empty office number therefore gives "O", not an empty string. The second line is
// stored twice, also as extraA.
DemoContact MakeContact(int seq, const std::string& name, const std::string& second, const std::string& mobile,
                        const std::string& office) {
    DemoContact c;
    c.seq = seq;
    c.name = name;
    c.secondLine = second;
    c.phones[0] = "M" + mobile;
    c.phones[1] = "O" + office;
    c.phones[2] = "H";
    c.phones[3] = "F";
    c.phones[4] = "E";
    c.extraA = second;
    c.extraB = " ";
    return c;
}

// "YYYYMMDD" as the pages' date form "YYYY-MM-DD".
std::string DayStamp(const std::string& day) { return day.substr(0, 4) + "-" + day.substr(4, 2) + "-" + day.substr(6, 2); }

// The number comes from a counter of the whole organisation, so event numbers are unique across
// rooms and rise in the order of creation. The caller still has to append the event to a room.
DemoEvent MakeEvent(DemoOrg& org, int sender, const std::string& time, const std::string& text) {
    DemoEvent e;
    e.seq = org.nextEventSeq++;
    e.kind = "C";
    e.sender = sender;
    e.time = time;
    e.message = text;
    return e;
}

// Members go in before the chat, because the loop looks up the sender among them to move the read
// mark to that sender's latest event. In the first demo room user 2 writes, then user 1 answers:
// user 2's mark stays one event behind. Members who write nothing keep 0. Messages are seven
// minutes apart from 09:00, so nine fit before the minutes would pass 59.
void AddRoom(DemoOrg& org, const std::string& kind, const std::string& title, const std::vector<int>& members,
             const std::vector<std::pair<int, std::string>>& chat, const std::string& day) {
    DemoRoom r;
    r.id = org.nextRoomId++;
    r.kind = kind;
    r.title = title;
    for (int m : members) r.members.push_back({m, true, 0});
    int minute = 0;
    for (const auto& [sender, text] : chat) {
        r.events.push_back(MakeEvent(org, sender, DayStamp(day) + " 09:" + Pad(minute, 2) + ":00", text));
        minute += 7;
        if (auto* m = r.FindMember(sender)) m->readMark = r.events.back().seq;
    }
    org.rooms.push_back(std::move(r));
}

std::vector<std::string> DefaultCallSettings() { return {"O", "N", "", "", "", "", ""}; }

// The numbers refer to each other by hand: heads, parents, departments of users, buddies and room
// members. Nothing here checks them, so a changed number must be followed through all these lists.
// Rooms and events are numbered in the order of the calls.
std::unique_ptr<DemoOrg> BuildDemo() {
    auto org = std::make_unique<DemoOrg>();
    org->companies = {{kDemoCompany, "바르토"}, {"VARTOSYS", "바르토시스템"}, {"VARTONET", "바르토네트웍스"}};

    AddDept(*org, 1, "바르토", kDemoCompany, "R", 1, 0, 0);
    AddDept(*org, 2, "경영지원본부", kDemoCompany, "D", 1, 1, 1);
    AddDept(*org, 3, "인사팀", kDemoCompany, "D", 1, 2, 2);
    AddDept(*org, 4, "재무팀", kDemoCompany, "D", 1, 2, 2);
    AddDept(*org, 5, "개발본부", kDemoCompany, "D", 1, 1, 1);
    AddDept(*org, 6, "플랫폼개발팀", kDemoCompany, "D", 1, 5, 2);
    AddDept(*org, 7, "모바일개발팀", kDemoCompany, "D", 1, 5, 2);
    AddDept(*org, 8, "영업본부", kDemoCompany, "D", 1, 1, 1);
    AddDept(*org, 9, "국내영업팀", kDemoCompany, "D", 1, 8, 2);
    // The second company has a root of its own, but its numbers continue those of the first,
    // because departments and users are looked up by number without the company.
    AddDept(*org, 10, "바르토시스템", "VARTOSYS", "R", 10, 0, 0);
    AddDept(*org, 11, "기술지원팀", "VARTOSYS", "D", 10, 10, 1);
    AddDept(*org, 12, "품질관리팀", "VARTOSYS", "D", 10, 10, 1);

    AddUser(*org, 1, kDemoLogin, "김민준", "과장", kDemoCompany, 6, "오늘도 화이팅");
    AddUser(*org, 2, "seoyeon", "이서연", "대리", kDemoCompany, 6, "");
    AddUser(*org, 3, "jihoon", "박지훈", "부장", kDemoCompany, 5, "회의 중에는 메시지로 주세요");
    AddUser(*org, 4, "sua", "최수아", "사원", kDemoCompany, 7, "");
    AddUser(*org, 5, "woojin", "정우진", "차장", kDemoCompany, 7, "");
    AddUser(*org, 6, "haeun", "강하은", "대리", kDemoCompany, 3, "");
    AddUser(*org, 7, "hyunwoo", "조현우", "과장", kDemoCompany, 4, "");
    AddUser(*org, 8, "jimin", "윤지민", "사원", kDemoCompany, 9, "외근 중");
    AddUser(*org, 9, "seojun", "장서준", "이사", kDemoCompany, 8, "");
    AddUser(*org, 10, "yerin", "임예린", "주임", kDemoCompany, 9, "");
    AddUser(*org, 11, "doyoon", "한도윤", "대표이사", kDemoCompany, 1, "");
    AddUser(*org, 12, "jiwoo", "오지우", "과장", "VARTOSYS", 11, "");
    AddUser(*org, 13, "siwoo", "서시우", "대리", "VARTOSYS", 11, "");
    AddUser(*org, 14, "hayoon", "신하윤", "사원", "VARTOSYS", 12, "");
    AddUser(*org, 15, "juwon", "권주원", "부장", "VARTOSYS", 10, "");
    AddUser(*org, 16, "tester", "황테스트", "사원", kDemoCompany, 6, "");

    // Buddies with their groups; the demo account has two groups and a favourite.
    org->buddies[1] = {{2, true, true, "우리 팀"}, {3, false, true, "우리 팀"}, {5, false, true, "우리 팀"},
                       {8, false, true, "영업"},   {12, false, true, "협력사"}};
    org->buddies[2] = {{1, true, true, "우리 팀"}, {3, false, true, "우리 팀"}, {16, false, true, "우리 팀"}};
    org->buddies[3] = {{1, false, true, "개발본부"}, {2, false, true, "개발본부"}};
    org->buddies[16] = {{1, false, true, "동료"}, {2, false, true, "동료"}};

    org->contacts[1] = {MakeContact(1, "홍길동", "거래처 (주)한빛상사", "010-2345-6789", "02-555-0101"),
                        MakeContact(2, "유재석", "협력사 담당", "010-8765-4321", "031-777-0202"),
                        MakeContact(3, "송지아", "고객지원 센터", "010-1111-2222", "1588-0000")};
    org->contacts[2] = {MakeContact(1, "안준서", "택배 기사", "010-3333-4444", "")};

    AddRoom(*org, "S", "", {1, 2}, {{2, "민준 과장님, 회의 자료 보내드렸어요."}, {1, "네, 확인했습니다. 감사합니다!"}},
            "20261201");
    AddRoom(*org, "M", "플랫폼개발팀", {1, 2, 3, 16},
            {{3, "이번 주 배포 일정 공유합니다."}, {2, "목요일 오후 괜찮습니다."}, {16, "테스트는 수요일까지 끝내겠습니다."}},
            "20261202");
    AddRoom(*org, "S", "", {1, 8}, {{8, "고객사 미팅 끝나고 연락드릴게요."}}, "20261130");
    // User 1 is left out here, which gives the data a room that the demo account does not belong
    // to.
    AddRoom(*org, "M", "", {2, 4, 5}, {{4, "점심 뭐 드실래요?"}}, "20261203");
    // A long history: 320 events over eight days, for paging back.
    {
        DemoRoom r;
        r.id = org->nextRoomId++;
        r.kind = "M";
        r.title = "프로젝트 일지";
        for (int m : {1, 3, 5}) r.members.push_back({m, true, 0});
        const int senders[] = {3, 5, 1};
        const char* notes[] = {"진행 상황 공유합니다.", "검토 부탁드립니다.", "확인했습니다."};
        for (int i = 0; i < 320; ++i) {
            // Forty events make a day and five an hour, ten minutes apart, so the times rise with
            // the event numbers. The last one, i = 319, falls on day 20 + 7 = 27, hour 9 + 39 / 5
            // = 16, minute 4 * 10 = 40.
            const std::string time = "2026-11-" + Pad(20 + i / 40, 2) + " " + Pad(9 + (i % 40) / 5, 2) + ":" + Pad((i % 5) * 10, 2) + ":00";
            r.events.push_back(MakeEvent(*org, senders[i % 3], time, "일지 " + std::to_string(i + 1) + ": " + notes[i % 3]));
        }
        // Must follow the loop, as back() needs at least one event. All three members have read to
        // the end.
        for (auto& m : r.members) m.readMark = r.events.back().seq;
        org->rooms.push_back(std::move(r));
    }
    // A receive-only notice room.
    AddRoom(*org, "N", "전사 공지", {1, 2, 3, 11}, {{11, "12월 전사 워크숍은 12일(금)에 진행됩니다."}}, "20261118");
    return org;
}

std::unique_ptr<DemoOrg> BuildGenerated(int userCount, int deptCount) {
    auto org = std::make_unique<DemoOrg>();
    org->companies = {{kDemoCompany, "바르토"}};
    org->orgVersion = "G" + std::to_string(userCount) + "_" + std::to_string(deptCount);
    AddDept(*org, 1, "바르토", kDemoCompany, "R", 1, 0, 0);
    // Departments below the company: ten divisions, the rest spread below them.
    const int divisions = std::min(10, std::max(1, deptCount - 1));
    for (int i = 2; i <= deptCount; ++i) {
        const bool division = i <= divisions + 1;
        // Divisions hang below department 1, teams go round the divisions in turn. With 10
        // divisions these are 2 to 11, so department 12 gets parent 2, 21 gets 11 and 22 gets 2
        // again.
        const int parent = division ? 1 : 2 + (i - divisions - 2) % divisions;
        const std::string name = division ? "본부" + std::to_string(i - 1) : "팀" + std::to_string(i);
        AddDept(*org, i, name, kDemoCompany, "D", 1, parent, division ? 1 : 2);
    }
    const int nSur = sizeof kSurnames / sizeof *kSurnames;
    const int nGiven = sizeof kGivenNames / sizeof *kGivenNames;
    const int nGrades = sizeof kGrades / sizeof *kGrades;
    for (int seq = 1; seq <= userCount; ++seq) {
        const std::string login = seq == 1 ? std::string(kDemoLogin) : "user" + std::to_string(seq);
        // The surname changes with each user and the given name after 20 users, so with 20 and 25
        // entries the full names repeat after 500. No randomness is involved: equal counts give
        // equal data.
        const std::string name = std::string(kSurnames[seq % nSur]) + kGivenNames[(seq / nSur) % nGiven];
        // Spreads the users over the departments below the root; the root takes them only when it
        // is the sole department.
        const int dept = deptCount > 1 ? 2 + (seq - 1) % (deptCount - 1) : 1;
        AddUser(*org, seq, login, name, kGrades[seq % nGrades], kDemoCompany, dept, "");
    }
    // The first user has fifty buddies, a few contacts and a few rooms.
    for (int b = 2; b <= std::min(userCount, 51); ++b)
        org->buddies[1].push_back({b, b % 10 == 0, true, b % 2 ? "동료" : "팀"});
    for (int c = 1; c <= 20; ++c)
        org->contacts[1].push_back(MakeContact(c, "연락처" + std::to_string(c), "거래처", "010-0000-" + Pad(c, 4), ""));
    for (int r = 0; r < 20 && userCount > 2; ++r) {
        std::vector<int> members = {1, 2 + r % (userCount - 1)};
        if (r % 2 && userCount > 3) members.push_back(2 + (r + 5) % (userCount - 1));
        // The kind follows the number of members. The one greeting comes from the second member,
        // so user 1's read mark stays at 0.
        AddRoom(*org, members.size() > 2 ? "M" : "S", "", members, {{members[1], "안녕하세요"}},
                "202612" + Pad(1 + r % 28, 2));
    }
    return org;
}

}  // namespace

// Finds inactive members as well, unlike HasActiveMember. The pointer leads into the vector and is
// lost when members are added or removed.
DemoRoomMember* DemoRoom::FindMember(int userSeq) {
    for (auto& m : members)
        if (m.userSeq == userSeq) return &m;
    return nullptr;
}

int DemoRoom::ActiveCount() const {
    int n = 0;
    for (const auto& m : members) n += m.active ? 1 : 0;
    return n;
}

bool DemoRoom::HasActiveMember(int userSeq) const {
    for (const auto& m : members)
        if (m.userSeq == userSeq && m.active) return true;
    return false;
}

std::unique_ptr<DemoOrg> DemoOrg::Build(const std::string& spec) {
    std::unique_ptr<DemoOrg> org;
    if (spec.empty() || spec == "demo") {
        org = BuildDemo();
    } else if (spec.rfind("generated:", 0) == 0) {
        const std::string rest = spec.substr(10);
        const auto colon = rest.find(':');
        // atoi gives 0 for text without digits, which the range check below refuses.
        // "generated:500:20" means 500 users in 20 departments; without the second colon there is
        // one department.
        const int users = std::atoi(rest.substr(0, colon).c_str());
        const int depts = colon == std::string::npos ? 1 : std::atoi(rest.substr(colon + 1).c_str());
        if (users < 1 || users > 1000000 || depts < 1 || depts > 100000) return nullptr;
        org = BuildGenerated(users, depts);
    } else {
        return nullptr;
    }
    for (const auto& u : org->users) org->callSettings[u.seq] = DefaultCallSettings();
    org->Index();
    return org;
}

// Stores positions, not pointers, so a growing vector does no harm by itself, but added, removed
// or reordered records need a new call. With duplicate numbers the later record wins.
void DemoOrg::Index() {
    userIndex_.clear();
    loginIndex_.clear();
    deptIndex_.clear();
    for (std::size_t i = 0; i < users.size(); ++i) {
        userIndex_[users[i].seq] = i;
        // The separator keeps "AB" + "C" apart from "A" + "BC". FindLogin must build the key in
        // the same way. One login may exist in several companies.
        loginIndex_[users[i].compCode + '\x1f' + users[i].loginId] = i;
    }
    for (std::size_t i = 0; i < depts.size(); ++i) deptIndex_[depts[i].seq] = i;
}

const DemoUser* DemoOrg::FindUser(int seq) const {
    auto it = userIndex_.find(seq);
    return it == userIndex_.end() ? nullptr : &users[it->second];
}

const DemoUser* DemoOrg::FindLogin(const std::string& companyCode, const std::string& loginId) const {
    auto it = loginIndex_.find(companyCode + '\x1f' + loginId);
    return it == loginIndex_.end() ? nullptr : &users[it->second];
}

const DemoDept* DemoOrg::FindDept(int seq) const {
    auto it = deptIndex_.find(seq);
    return it == deptIndex_.end() ? nullptr : &depts[it->second];
}

const DemoCompany* DemoOrg::FindCompany(const std::string& code) const {
    for (const auto& c : companies)
        if (c.code == code) return &c;
    return nullptr;
}

DemoRoom* DemoOrg::FindRoom(std::int64_t id) {
    for (auto& r : rooms)
        if (r.id == id) return &r;
    return nullptr;
}

// Uses find, since operator[] would create an empty list for an unknown owner. Entries whose
// isBuddy is false are returned too.
DemoBuddy* DemoOrg::FindBuddy(int owner, int userSeq) {
    auto it = buddies.find(owner);
    if (it == buddies.end()) return nullptr;
    for (auto& b : it->second)
        if (b.userSeq == userSeq) return &b;
    return nullptr;
}

// Answers the reverse question, whose list contains this user. In the demo data user 2 gives the
// owners 1, 3 and 16. The break keeps an owner from being listed twice.
std::vector<int> DemoOrg::BuddyOwnersOf(int userSeq) const {
    std::vector<int> owners;
    for (const auto& [owner, list] : buddies)
        for (const auto& b : list)
            if (b.userSeq == userSeq && b.isBuddy) {
                owners.push_back(owner);
                break;
            }
    return owners;
}

// Matches a part of any listed field, with upper and lower case kept apart. Empty text is caught
// first because it would match everyone. Results follow the order of users, up to the limit.
std::vector<const DemoUser*> DemoOrg::Search(const std::string& text, std::size_t limit) const {
    std::vector<const DemoUser*> found;
    if (text.empty()) return found;
    for (const auto& u : users) {
        if (found.size() >= limit) break;
        const std::string dept = DeptName(u.deptSeq);
        for (const std::string* s : {&u.name, &u.loginId, &dept, &u.grade, &u.ext, &u.mobile}) {
            if (s->find(text) != std::string::npos) {
                found.push_back(&u);
                break;
            }
        }
    }
    return found;
}

std::string DemoOrg::DeptName(int deptSeq) const {
    const DemoDept* d = FindDept(deptSeq);
    return d ? d->name : std::string();
}

std::string DemoOrg::CompanyName(const std::string& code) const {
    const DemoCompany* c = FindCompany(code);
    return c ? c->name : std::string();
}

// Empty parts still get their separator, so {"a", "", "c"} keeps "c" in the third place.
std::string JoinRecord(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += kSep;
        out += parts[i];
    }
    return out;
}

std::string NowStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string DemoOrg::DeptLine(const DemoDept& d) const {
    return JoinRecord({std::to_string(d.seq), d.name, d.compCode, d.kind, std::to_string(d.headSeq),
                       std::to_string(d.parentSeq), d.order, std::to_string(d.depth), "Y"});
}

std::string DemoOrg::LinkLine(const DemoUser& u) const {
    return JoinRecord({std::to_string(u.deptSeq), std::to_string(u.seq), "Y", "Y", u.grade});
}

// Fields 0 to 9, shared by every user layout.
static std::vector<std::string> UserCommon(const DemoUser& u, const std::string& presence) {
    // Ten values, so whatever a caller appends starts at field 10. An empty presence becomes "X".
    // A change here moves the fields of four line formats at once.
    return {std::to_string(u.seq), u.name, u.photo, u.grade, u.intro, u.compCode, u.mobile, u.ext, u.email,
            presence.empty() ? std::string("X") : presence};
}

std::string DemoOrg::UserOrgLine(const DemoUser& u, const std::string& presence) const {
    auto p = UserCommon(u, presence);
    p.push_back(u.loginId);
    p.push_back("Y");
    return JoinRecord(p);
}

std::string DemoOrg::UserFullLine(const DemoUser& u, const std::string& presence) const {
    auto p = UserCommon(u, presence);
    p.push_back(DeptName(u.deptSeq));
    p.push_back(u.loginId);
    p.push_back("Y");
    p.push_back(u.grade);
    p.push_back(CompanyName(u.compCode));
    return JoinRecord(p);
}

// Field 10 is the department here and in UserFullLine, but the login in UserOrgLine, so a reader
// must know which layout it gets. A missing group is sent as a space, not as an empty field.
std::string DemoOrg::UserBuddyLine(const DemoUser& u, const DemoBuddy& b, const std::string& presence) const {
    auto p = UserCommon(u, presence);
    p.push_back(DeptName(u.deptSeq));
    p.push_back(b.favourite ? "Y" : "N");
    p.push_back(b.isBuddy ? "Y" : "N");
    p.push_back("Y");
    p.push_back(b.group.empty() ? std::string(" ") : b.group);
    p.push_back(CompanyName(u.compCode));
    return JoinRecord(p);
}

std::string DemoOrg::MemberLine(const DemoUser& u, const DemoRoomMember& m) const {
    // Short on purpose: a member line refreshes a known user's name and photo only.
    return JoinRecord({std::to_string(u.seq), u.name, u.photo, m.active ? "Y" : "N", std::to_string(m.readMark)});
}

std::string DemoOrg::MemberDetailLine(const DemoUser& u, const DemoRoomMember& m, const std::string& presence) const {
    auto p = UserCommon(u, presence);
    p.push_back(DeptName(u.deptSeq));
    p.push_back(m.active ? "Y" : "N");
    p.push_back(std::to_string(m.readMark));
    p.push_back("Y");
    p.push_back(u.grade);
    p.push_back(CompanyName(u.compCode));
    return JoinRecord(p);
}

std::string DemoOrg::BuddyLine(const DemoBuddy& b) const {
    return JoinRecord({std::to_string(b.userSeq), b.favourite ? "Y" : "N", b.isBuddy ? "Y" : "N"});
}

std::string DemoOrg::ContactLine(const DemoContact& c) const {
    return JoinRecord({std::to_string(c.seq), c.photo.empty() ? std::string(" ") : c.photo, c.name, c.secondLine,
                       c.phones[0], c.phones[1], c.phones[2], c.phones[3], c.phones[4], c.extraA, c.extraB});
}

// The preview comes from the last event. A room without events sends kind "C" with empty text and
// time, which keeps the number of fields at ten.
std::string DemoOrg::RoomLine(const DemoRoom& r) const {
    const DemoEvent* last = r.events.empty() ? nullptr : &r.events.back();
    return JoinRecord({std::to_string(r.id), r.kind, r.title, last ? last->kind : std::string("C"),
                       last ? last->message : std::string(), last ? last->time : std::string(),
                       std::to_string(r.ActiveCount()), "0", r.titleFlag ? "Y" : "N", r.active ? "Y" : "N"});
}

std::string DemoOrg::EventLine(const DemoEvent& e) const {
    return JoinRecord({std::to_string(e.seq), e.kind, std::to_string(e.sender), e.time, e.message,
                       std::to_string(e.extra)});
}

std::string DemoOrg::CompanyListJson() const {
    Json::Value root(Json::objectValue);
    Json::Value list(Json::arrayValue);
    for (const auto& c : companies) {
        Json::Value item(Json::objectValue);
        item["COMPANY_CODE"] = c.code;
        item["COMPANY_NAME"] = c.name;
        list.append(item);
    }
    root["CompanyList"] = list;
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, root);
}

}  // namespace devserver

#include "tools/devserver/devserver.h"

namespace devserver {

// The first caller's configuration decides; a different context passed later has no effect.
// call_once makes concurrent first calls wait for the building, but it gives no lock for later
// changes to the shared object.
DemoOrg& SharedDemoOrg(const DevContext& ctx) {
    static std::once_flag once;
    static std::unique_ptr<DemoOrg> org;
    std::call_once(once, [&] {
        org = DemoOrg::Build(ctx.config.organisation);
        if (!org) {
            std::fprintf(stderr, "orvi-devserver: unknown organisation \"%s\"; serving the demo one\n",
                         ctx.config.organisation.c_str());
            // "demo" is a name that Build knows, so this second call returns an organisation and
            // the dereference below has an object.
            org = DemoOrg::Build("demo");
        }
    });
    return *org;
}

}  // namespace devserver

#pragma once
// The development server's organisation: companies, departments, users with their
// positions, buddies and buddy groups, address-book contacts and chat rooms, and the
// record lines and replies the messenger reads from them.
//
//   "demo"                   a small organisation with Korean names (every demo user's
//                            password is kDemoPassword; the demo account is kDemoLogin)
//   "generated:USERS:DEPTS"  one company with USERS users spread over DEPTS departments
//                            (logins "user1" ... "userN", the same password), for benchmarks

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devserver {

inline constexpr const char* kDemoCompanyGroup = "Quen";
inline constexpr const char* kDemoCompany = "VARTO";
inline constexpr const char* kDemoLogin = "demo";
inline constexpr const char* kDemoPassword = "demo1234";

struct DemoCompany {
    std::string code;
    std::string name;
};

struct DemoDept {
    int seq = 0;
    std::string name;
    std::string compCode;
    std::string kind;  // "R" the company itself (the tree's root), "D" a department
    int headSeq = 0;   // the company's own department
    int parentSeq = 0;
    std::string order;
    int depth = 0;
};

struct DemoUser {
    int seq = 0;
    std::string loginId;
    std::string password;
    std::string name;
    std::string photo;
    std::string grade;
    std::string intro;
    std::string compCode;
    std::string mobile;
    std::string ext;
    std::string email;
    int deptSeq = 0;
    std::string receiveDevice = "L";
};

struct DemoBuddy {
    int userSeq = 0;
    bool favourite = false;
    bool isBuddy = true;
    std::string group;  // buddy group name (kept in the buddy record's text part)
};

struct DemoContact {
    int seq = 0;
    std::string photo;
    std::string name;
    std::string secondLine;
    std::string phones[5];  // each with its kind mark first ("M" mobile, "O" office, "H" home ...)
    std::string extraA;
    std::string extraB;
};

struct DemoEvent {
    int seq = 0;
    std::string kind;  // "C" chat text, "F" file, "S" sticker
    int sender = 0;
    std::string time;  // "YYYY-MM-DD hh:mm:ss", as the pages read it
    std::string message;
    int extra = 0;
};

struct DemoRoomMember {
    int userSeq = 0;
    bool active = true;
    int readMark = 0;
};

struct DemoRoom {
    std::int64_t id = 0;
    std::string kind;  // "S" one-to-one, "M" group
    std::string title;
    bool titleFlag = false;
    std::vector<DemoRoomMember> members;
    std::vector<DemoEvent> events;
    bool active = true;

    DemoRoomMember* FindMember(int userSeq);
    int ActiveCount() const;
    bool HasActiveMember(int userSeq) const;
};

class DemoOrg {
public:
    // "demo" or "generated:USERS:DEPTS"; null for a spec it does not understand.
    static std::unique_ptr<DemoOrg> Build(const std::string& spec);

    // Everything below is guarded by Mutex() where the messaging side changes it.
    std::mutex& Mutex() { return mutex_; }

    std::vector<DemoCompany> companies;
    std::vector<DemoDept> depts;
    std::vector<DemoUser> users;
    std::map<int, std::vector<DemoBuddy>> buddies;    // owner -> buddies
    std::map<int, std::vector<DemoContact>> contacts;  // owner -> contacts
    std::vector<DemoRoom> rooms;
    std::map<int, std::vector<std::string>> callSettings;  // owner -> seven texts
    std::string orgVersion = "1";
    std::int64_t nextRoomId = 1000;
    int nextEventSeq = 1;

    const DemoUser* FindUser(int seq) const;
    const DemoUser* FindLogin(const std::string& companyCode, const std::string& loginId) const;
    const DemoDept* FindDept(int seq) const;
    const DemoCompany* FindCompany(const std::string& code) const;
    DemoRoom* FindRoom(std::int64_t id);
    std::vector<DemoBuddy>& BuddiesOf(int owner) { return buddies[owner]; }
    DemoBuddy* FindBuddy(int owner, int userSeq);
    // Every user who has userSeq among their active buddies.
    std::vector<int> BuddyOwnersOf(int userSeq) const;
    // Searches names, logins, departments, grades and numbers.
    std::vector<const DemoUser*> Search(const std::string& text, std::size_t limit) const;

    // Record lines (fields separated by U+0008).
    std::string DeptLine(const DemoDept& d) const;
    std::string LinkLine(const DemoUser& u) const;
    std::string UserOrgLine(const DemoUser& u, const std::string& presence) const;    // organisation list
    std::string UserFullLine(const DemoUser& u, const std::string& presence) const;   // own record, search
    std::string UserBuddyLine(const DemoUser& u, const DemoBuddy& b, const std::string& presence) const;
    std::string MemberLine(const DemoUser& u, const DemoRoomMember& m) const;         // room lists
    std::string MemberDetailLine(const DemoUser& u, const DemoRoomMember& m, const std::string& presence) const;
    std::string BuddyLine(const DemoBuddy& b) const;
    std::string ContactLine(const DemoContact& c) const;
    std::string RoomLine(const DemoRoom& r) const;
    std::string EventLine(const DemoEvent& e) const;
    std::string DeptName(int deptSeq) const;
    std::string CompanyName(const std::string& code) const;

    // The company list reply of the web side (JSON).
    std::string CompanyListJson() const;

private:
    void Index();
    std::mutex mutex_;
    std::map<int, std::size_t> userIndex_;
    std::map<std::string, std::size_t> loginIndex_;  // "COMPANY\x1flogin"
    std::map<int, std::size_t> deptIndex_;
};

// Joins parts with U+0008.
std::string JoinRecord(const std::vector<std::string>& parts);
// "YYYY-MM-DD hh:mm:ss" of the current local time.
std::string NowStamp();

}  // namespace devserver

namespace devserver {
struct DevContext;
// The organisation of this server process, built once from ctx.config.organisation
// (the demo organisation when that text is not understood).
DemoOrg& SharedDemoOrg(const DevContext& ctx);
}  // namespace devserver

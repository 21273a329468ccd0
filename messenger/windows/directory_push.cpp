/*
 * Turns store records into rows and cards on a page, and sorts a selection of users by whether
 * they are already buddies. Where a record has many fields, they are first set as twelve
 * positional app values, and then a page script is called with little more than the record's
 * number. The values must therefore be set before the call, and their positions are a contract
 * with the page's script. Unused positions are filled with empty strings.
 */
#include "messenger/windows/directory_push.h"

#include "messenger/core/stores/record_text.h"
#include "shared/text_util.h"

namespace orvi {

namespace {
std::string YN(bool b) { return b ? "Y" : "N"; }
}  // namespace

// An inactive user still gets a card; the last script argument tells the page, as in "12\bP\b0"
// for user 12. An inactive buddy entry shows "N" for buddy, but its favourite mark is passed on as
// stored.
void ShowProfileDiv(IPageBridge& page, const DirectoryStores& s, int userSeq, const std::string& kind) {
    if (kind != "P") return;
    auto user = s.org.GetUserCopy(userSeq);
    if (!user) return;
    const auto buddy = s.buddies.GetBuddyCopy(userSeq);
    const bool isBuddy = buddy && buddy->flag;
    const bool fav = buddy && buddy->favourite;
    page.SetPageAppValues({std::to_string(userSeq), user->name, user->photoPath, user->grade, user->intro,
                           user->email, user->extensionNo, user->mobileNo, user->companyText,
                           s.org.GetUserDeptName(userSeq), YN(isBuddy), YN(fav)});
    page.CallPageScript("ProfileDivWithAppValue",
                        std::to_string(userSeq) + "\b" + kind + "\b" + (user->flag ? "1" : "0"));
}

bool AddBuddyListItem(IPageBridge& page, const DirectoryStores& s, const CBuddyObj& buddy,
                      const std::string& function) {
    if (!buddy.flag) return false;
    auto user = s.org.GetUserCopy(buddy.key);
    if (!user) return false;
    // Value 10 is the mobile number, which the page dials for "HP".
    page.SetPageAppValues({std::to_string(buddy.key), user->name, user->photoPath, user->grade, user->intro,
                           s.companies.GetCompName(user->compCode), s.org.GetUserDeptName(buddy.key),
                           user->mobileStatus, YN(buddy.favourite), user->mobileNo, "", ""});
    page.CallPageScript(function, std::to_string(buddy.key));
    return true;
}

PageAppValues OrgUserAppValues(const DirectoryStores& s, const CUserObj& user, const std::string& deptName) {
    return {std::to_string(user.key), user.name, user.photoPath, user.grade, user.intro,
            s.companies.GetCompName(user.compCode), user.mobileNo, user.extensionNo, user.email, deptName, "", ""};
}

// A link passes by department number or by search text, and the company filter can then take it
// out again. With department 3, search "Kim" and company "A", a link of department 3 whose user
// belongs to "B" is refused. Without a search text the company is ignored.
bool AddOrgUserItem(IPageBridge& page, const DirectoryStores& s, const CLinkObj& link, const std::string& function,
                    const std::string* compCode, int deptSeq, const std::string* search) {
    if (!link.flag) return false;
    const bool hasSearch = search && !search->empty();
    // With neither a department nor a search there is nothing to match. An empty search gets past
    // this line but matches no link when deptSeq is 0.
    if (deptSeq == 0 && !search) return false;
    auto user = s.org.GetUserCopy(link.userSeq);
    if (!user) return false;
    std::string deptName;
    // An inactive department leaves the name empty, so a search cannot match on it; the link can
    // still pass by number or user name.
    if (auto dept = s.org.GetDeptCopy(link.key); dept && dept->flag) deptName = dept->name;
    bool pass = deptSeq != 0 && deptSeq == link.key;
    if (!pass && hasSearch)
        pass = user->name.find(*search) != std::string::npos || deptName.find(*search) != std::string::npos;
    if (pass && hasSearch && compCode && !compCode->empty() && user->compCode != *compCode) pass = false;
    if (!pass) return false;
    page.SetPageAppValues(OrgUserAppValues(s, *user, deptName));
    page.CallPageScript(function, std::to_string(link.userSeq));
    return true;
}

bool AddCompanyItem(IPageBridge& page, const CCompObj& company) {
    if (!company.flag) return false;
    page.CallPageScript("AddCompanyObj", company.code + "\b" + company.name);
    return true;
}

// The page gets each department with its parent's number, list order and depth, since rows are
// pushed one at a time.
bool AddDeptItem(IPageBridge& page, const CDeptObj& dept, const std::string& compCode) {
    if (!dept.flag || dept.compCode != compCode) return false;
    page.SetPageAppValues({std::to_string(dept.key), dept.name, dept.compCode, dept.deptKind,
                           std::to_string(dept.headOfficeSeq), std::to_string(dept.parentSeq), dept.listOrder,
                           std::to_string(dept.listDepth), "", "", "", ""});
    page.CallPageScript("AddDeptObjWithAppValue", std::to_string(dept.key));
    return true;
}

void SplitBuddySelection(const DirectoryStores& s, const std::string& seqs, std::string* existing,
                         std::string* added) {
    CUIntArray ids;
    SplitStringToUIntArray(seqs, ids);
    std::string ex, nw;
    for (std::uint32_t id : ids) {
        const int seq = static_cast<int>(id);
        if (!s.org.FindUser(seq)) continue;
        // Any buddy entry counts as existing, whatever its flag. For "5,6,7" with 5 a buddy, 6
        // unknown and 7 known, *existing becomes "5" and *added "7". Either output pointer may be
        // null.
        std::string& out = s.buddies.FindBuddy(seq) ? ex : nw;
        if (!out.empty()) out += ",";
        out += std::to_string(seq);
    }
    if (existing) *existing = ex;
    if (added) *added = nw;
}

// Only words the result and adds nobody. The buddy store is read at the time of the call, so it
// has to run before the new buddies are stored, or they would be reported as already registered.
std::string BuildBuddyAddReport(const DirectoryStores& s, const std::string& seqs) {
    CUIntArray ids;
    SplitStringToUIntArray(seqs, ids);
    std::string report;
    for (std::uint32_t id : ids) {
        const int seq = static_cast<int>(id);
        auto user = s.org.GetUserCopy(seq);
        if (!user) continue;
        if (!report.empty()) report += "\r\n";
        report += "[" + user->name + (s.buddies.FindBuddy(seq) ? "]님은 이미 등록된 동료입니다." : "]님이 동료로 추가되었습니다.");
    }
    return report;
}

}  // namespace orvi

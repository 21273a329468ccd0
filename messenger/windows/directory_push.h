#pragma once
// Store records as page records: the profile card, a buddy row, an organisation user
// row, a company option and a department of the tree, each as app values and one page
// call; and the split of a selection of users into new and existing buddies with its
// report. The main window and the user picker use them.

#include <string>

#include "messenger/core/stores/stores.h"
#include "messenger/windows/page_bridge.h"

namespace orvi {

struct DirectoryStores {
    const CCompManger& companies;
    const COrgManger& org;
    const CBuddyManager& buddies;
};

// Only kind "P" draws a card, and only for a user the organisation store holds.
void ShowProfileDiv(IPageBridge& page, const DirectoryStores& s, int userSeq, const std::string& kind);
// True when a row was pushed (an active buddy whose user is known).
bool AddBuddyListItem(IPageBridge& page, const DirectoryStores& s, const CBuddyObj& buddy,
                      const std::string& function);
// One organisation user row per passing link: the department's users (deptSeq) or the
// users whose name or department name holds search (limited to compCode when given).
bool AddOrgUserItem(IPageBridge& page, const DirectoryStores& s, const CLinkObj& link, const std::string& function,
                    const std::string* compCode, int deptSeq, const std::string* search);
// "AddCompanyObj" with code and name for an active company.
bool AddCompanyItem(IPageBridge& page, const CCompObj& company);
// "AddDeptObjWithAppValue" for an active department of the company.
bool AddDeptItem(IPageBridge& page, const CDeptObj& dept, const std::string& compCode);

// The selection (user sequences joined by ",") split into sequences that already have a
// buddy entry and new ones; sequences of unknown users are dropped.
void SplitBuddySelection(const DirectoryStores& s, const std::string& seqs, std::string* existing,
                         std::string* added);
// One line per known user: already a buddy, or added; joined by "\r\n".
std::string BuildBuddyAddReport(const DirectoryStores& s, const std::string& seqs);

// The user row values shared by a search reply and a department listing.
PageAppValues OrgUserAppValues(const DirectoryStores& s, const CUserObj& user, const std::string& deptName);

}  // namespace orvi

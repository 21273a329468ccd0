// The account's copies of its own records, taken from the organisation store. Kept apart
// so that programs which never refresh from the store do not pull the store in.
#include "messenger/core/persist/account_info.h"
#include "messenger/core/stores/directory_stores.h"

namespace orvi {

void CMyInfo::RefreshFromStores(const COrgManger& org) {
    int userSeq = 0, deptSeq = 0;
    {
        std::lock_guard<std::recursive_mutex> g(AccountLock());
        userSeq = d_.userSeq;
        deptSeq = d_.deptSeq;
    }
    std::shared_ptr<const CUserObj> user;
    if (auto found = org.GetUserCopy(userSeq)) {
        auto copy = std::make_shared<CUserObj>();
        copy->CopyFrom(*found);
        user = std::move(copy);
    }
    std::shared_ptr<const CDeptObj> dept;
    if (auto found = org.GetDeptCopy(deptSeq)) dept = std::make_shared<CDeptObj>(*found);
    std::lock_guard<std::recursive_mutex> g(AccountLock());
    if (user) d_.ownUser = std::move(user);
    if (dept) d_.ownDept = std::move(dept);
}

}  // namespace orvi

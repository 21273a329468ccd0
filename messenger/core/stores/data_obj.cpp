/*
 * Fills typed directory records from the fields of one split record text and supplies the tests
 * used to search for them. A SetData call checks the field count before it locks, then overwrites
 * the record in place, so holders of a stored record see the new values in the same object. Too
 * few fields leave a record untouched, except for users, which are filled in stages and keep what
 * was taken before the failing check.
 */
#include "messenger/core/stores/data_obj.h"

namespace orvi {

using rectext::IsY;
using rectext::ToInt;

CDataObj::~CDataObj() = default;

bool CCompObj::SetData(const CStringArray& f) {
    if (f.size() < 3) return false;
    RecordGuard g = Guard();
    code = f[0];
    name = f[1];
    flag = IsY(f[2]);
    return true;
}

bool CDeptObj::SetData(const CStringArray& f) {
    if (f.size() < 9) return false;
    RecordGuard g = Guard();
    key = ToInt(f[0]);
    name = f[1];
    compCode = f[2];
    deptKind = f[3];
    headOfficeSeq = ToInt(f[4]);
    parentSeq = ToInt(f[5]);
    listOrder = f[6];
    listDepth = ToInt(f[7]);
    flag = IsY(f[8]);
    return true;
}

bool CUserObj::SetData(const CStringArray& fields) { return SetData(fields, USER_LAYOUT_PROFILE, false); }

bool CUserObj::SetData(const CStringArray& f, int layout, bool forceActive) {
    const std::size_t n = f.size();
    if (n < 3) return false;
    RecordGuard g = Guard();
    key = ToInt(f[0]);
    name = f[1];
    photoPath = f[2];
    if (n < 10) return false;
    grade = f[3];
    intro = rectext::MaskBelSegments(f[4]);
    compCode = f[5];
    mobileNo = f[6];
    extensionNo = f[7];
    email = f[8];
    mobileStatus = f[9];
    // Set before the layout check, so it vouches for fields 0 to 9 only: an organisation line of
    // 11 fields returns false below and still leaves complete true.
    complete = true;
    switch (layout) {
    case USER_LAYOUT_ORG:
        if (n < 12) return false;
        text10or11 = f[10];
        flag = IsY(f[11]);
        break;
    case USER_LAYOUT_PROFILE:
        if (n < 11) return false;
        deptText = f[10];
        if (n > 11) text10or11 = f[11];
        // An absent field keeps the old value. With 12 profile fields, field 11 is taken while
        // flag stays as it was, which is true in a new record.
        if (n > 12) flag = IsY(f[12]);
        if (n > 13) text13or14 = f[13];
        if (n > 14) companyText = f[14];
        // Comes after field 12 so that it overrides an inactive mark there.
        if (forceActive) flag = true;
        break;
    case USER_LAYOUT_BUDDY:
    case USER_LAYOUT_DETAIL:
        if (n < 11) return false;
        deptText = f[10];
        if (n > 13) flag = IsY(f[13]);
        if (n > 14) text13or14 = f[14];
        if (n > 15) companyText = f[15];
        break;
    case USER_LAYOUT_MEMBER:
        if (n < 11) return false;
        deptText = f[10];
        break;
    default:
        // Unknown layout: the common fields only.
        break;
    }
    return true;
}

// Takes no lock on either record: for a stored one the caller must hold its Guard(). The target
// keeps its own lock.
void CUserObj::CopyFrom(const CUserObj& o) {
    key = o.key;
    flag = o.flag;
    name = o.name;
    photoPath = o.photoPath;
    grade = o.grade;
    intro = o.intro;
    compCode = o.compCode;
    mobileNo = o.mobileNo;
    extensionNo = o.extensionNo;
    email = o.email;
    mobileStatus = o.mobileStatus;
    text10or11 = o.text10or11;
}

bool CLinkObj::SetData(const CStringArray& f) {
    if (f.size() < 4) return false;
    RecordGuard g = Guard();
    // The store indexes a link by this field and the next one, so a stored link may be refilled
    // only with its own pair.
    key = ToInt(f[0]);
    userSeq = ToInt(f[1]);
    primary = IsY(f[2]);
    flag = IsY(f[3]);
    if (f.size() > 4) field4Text = f[4];
    return true;
}

bool CBuddyObj::SetData(const CStringArray& f) {
    if (f.size() < 3) return false;
    RecordGuard g = Guard();
    key = ToInt(f[0]);
    favourite = IsY(f[1]);
    flag = IsY(f[2]);
    return true;
}

bool CContactObj::SetData(const CStringArray& f) {
    if (f.size() < 11) return false;
    RecordGuard g = Guard();
    key = ToInt(f[0]);
    photoPath = f[1];
    name = f[2];
    secondLine = f[3];
    for (std::size_t i = 0; i < phones.size(); ++i) phones[i] = f[4 + i];
    extraA = f[9];
    extraB = f[10];
    return true;
}

bool CRoomUserObj::SetData(const CStringArray& f) {
    if (f.size() < 5) return false;
    RecordGuard g = Guard();
    key = ToInt(f[0]);
    flag = IsY(f[3]);
    readMark = ToInt(f[4]);
    return true;
}

bool CEventObj::SetData(const CStringArray& f) {
    if (f.size() < 6) return false;
    RecordGuard g = Guard();
    key = ToInt(f[0]);
    kind = f[1];
    senderSeq = ToInt(f[2]);
    sendTime = f[3];
    message = f[4];
    extra = ToInt(f[5]);
    return true;
}

bool CTBuddyObj::SetData(const CStringArray& f) {
    if (f.empty()) return false;
    RecordGuard g = Guard();
    // Adds to the list instead of refilling it: calls with 5, 7 and 5 leave two referrers. The key
    // is not taken from the fields.
    referrers.AddUnique(static_cast<unsigned int>(ToInt(f[0])));
    return true;
}

bool IsDeletableKind(int kind) { return kind >= 0 && kind <= 10 && kind != 4 && kind != 8; }

// True means that there was a record, not that it was released: for DATA_EVENT, kind 11, the
// reference stays and the result is still true.
bool DeleteDataObj(std::shared_ptr<CDataObj>& rec) {
    if (!rec) return false;
    if (IsDeletableKind(rec->type)) rec.reset();
    return true;
}

bool MatchKey(const CDataObj* rec, int key) { return rec && rec->key == key; }

bool MatchCompCode(const CCompObj* rec, std::string_view code) { return rec && rec->code == code; }

bool MatchLink(const CLinkObj* rec, int deptSeq, int userSeq) {
    return rec && rec->key == deptSeq && rec->userSeq == userSeq;
}

bool MatchPrimaryLink(const CLinkObj* rec, int userSeq) { return rec && rec->userSeq == userSeq && rec->primary; }

bool MatchMember(const CRoomUserObj* rec, int userSeq, bool activeOnly) {
    return rec && rec->key == userSeq && (!activeOnly || rec->flag);
}

}  // namespace orvi

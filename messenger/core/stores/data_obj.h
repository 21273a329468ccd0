#pragma once
// Directory records: companies, departments, users, department-user links, buddies,
// address-book contacts, room members, chat events and the referrer lists of non-buddies.
// Each is filled from the field array of one record text (record_text.h) by SetData;
// the room record is in room_manager.h.
//
// Locking: a record that a store holds is guarded by that store's lock (Guard() returns
// it held; a record outside any store has no lock and Guard() is empty). SetData takes
// the lock itself; any other change to a stored record goes through its store (the
// stores' Set... and Modify... calls) or runs under Guard(). A reader on another thread
// reads under Guard(), or takes a consistent copy with CopyRecord(). A copy is detached:
// it carries no lock.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "messenger/core/stores/ptr_array.h"
#include "messenger/core/stores/record_text.h"

namespace orvi {

// Record kind codes (CDataObj::type).
enum DataKind : int {
    DATA_TBUDDY = 0,
    DATA_COMP = 1,
    DATA_DEPT = 2,
    DATA_USER = 3,
    DATA_LINK = 5,
    DATA_BUDDY = 6,
    DATA_CONTACT = 7,
    DATA_ROOM = 9,
    DATA_ROOMUSER = 10,
    DATA_EVENT = 11,
};

class CDataObj {
public:
    virtual ~CDataObj();

    // Fills the record from a field array; true when it was filled completely, false when
    // the array was too short (the fields before the missing one may have been taken).
    virtual bool SetData(const CStringArray& fields) = 0;

    // The lock of the store that holds the record, held; empty for a detached record.
    RecordGuard Guard() const { return lock_ ? RecordGuard(*lock_) : RecordGuard(); }
    const std::shared_ptr<RecordLock>& GetLock() const { return lock_; }
    // Done by the store that creates the record, before anyone else can see it.
    void AttachLock(std::shared_ptr<RecordLock> lock) { lock_ = std::move(lock); }

    int type;          // kind code
    bool flag = true;  // per kind: active, listed, is a buddy
    int key = 0;       // identity within a store (a sequence number); 0 for companies, rooms

protected:
    explicit CDataObj(int kind) : type(kind) {}
    // Copies are detached from the store: the lock is not copied, and assignment keeps the
    // target's lock.
    CDataObj(const CDataObj& o) : type(o.type), flag(o.flag), key(o.key) {}
    CDataObj& operator=(const CDataObj& o) {
        type = o.type;
        flag = o.flag;
        key = o.key;
        return *this;
    }

private:
    std::shared_ptr<RecordLock> lock_;
};

// A consistent copy of a record, taken under its store's lock; nullopt for null.
template <class T>
std::optional<T> CopyRecord(const std::shared_ptr<T>& rec) {
    if (!rec) return std::nullopt;
    RecordGuard g = rec->Guard();
    return std::optional<T>(*rec);
}

// Company: code, name, flag = listed. At least 3 fields.
class CCompObj : public CDataObj {
public:
    CCompObj() : CDataObj(DATA_COMP) {}
    bool SetData(const CStringArray& fields) override;

    std::string name;
    std::string code;
};

// Department: key = department sequence, flag = active. At least 9 fields.
class CDeptObj : public CDataObj {
public:
    CDeptObj() : CDataObj(DATA_DEPT) {}
    bool SetData(const CStringArray& fields) override;

    std::string name;
    std::string compCode;
    std::string deptKind;
    int headOfficeSeq = 0;
    int parentSeq = 0;
    std::string listOrder;
    int listDepth = 0;
};

// User layouts of CUserObj::SetData.
enum UserLayout : int {
    USER_LAYOUT_PROFILE = 0,  // own record in the login reply, user search results
    USER_LAYOUT_ORG = 1,      // organisation list
    USER_LAYOUT_BUDDY = 2,    // buddy list
    USER_LAYOUT_MEMBER = 3,   // room member list, room notices
    USER_LAYOUT_DETAIL = 4,   // room detail
};

// User: key = user sequence, flag = active.
class CUserObj : public CDataObj {
public:
    CUserObj() : CDataObj(DATA_USER) {}
    // Layout 0, no forced activity.
    bool SetData(const CStringArray& fields) override;
    // Fields 0-2 always (fewer: false, nothing taken); fields 3-9 with at least 10
    // (complete becomes true); the rest by layout. Layout 0 with forceActive set makes
    // the flag true once the fields are taken.
    bool SetData(const CStringArray& fields, int layout, bool forceActive);
    // Copies key, flag and the texts from name to text10or11 (not complete, text13or14,
    // companyText, deptText).
    void CopyFrom(const CUserObj& other);

    bool complete = false;
    std::string name;
    std::string photoPath;
    std::string grade;         // job title
    std::string intro;         // status message; U+0007 segments masked
    std::string compCode;
    std::string mobileNo;
    std::string extensionNo;
    std::string email;
    std::string mobileStatus;  // presence letter of the mobile device
    std::string text10or11;    // field 10 (organisation list) or 11 (profile)
    std::string text13or14;    // field 14 (buddy list, room detail) or 13 (profile)
    std::string companyText;
    std::string deptText;
};

// Department-user link: key = department sequence, flag = active.
class CLinkObj : public CDataObj {
public:
    CLinkObj() : CDataObj(DATA_LINK) {}
    bool SetData(const CStringArray& fields) override;

    int userSeq = 0;
    std::string field4Text;
    bool primary = false;
};

// Buddy: key = the buddy's user sequence, flag = is a buddy. At least 3 fields.
class CBuddyObj : public CDataObj {
public:
    CBuddyObj() : CDataObj(DATA_BUDDY) {}
    bool SetData(const CStringArray& fields) override;

    bool favourite = false;
};

// Address-book contact: key = contact sequence. At least 11 fields.
class CContactObj : public CDataObj {
public:
    CContactObj() : CDataObj(DATA_CONTACT) {}
    bool SetData(const CStringArray& fields) override;

    std::string name;
    std::string photoPath;
    std::array<std::string, 5> phones;  // each begins with a kind mark
    std::string secondLine;             // the caller's department for the softphone
    std::string extraA;
    std::string extraB;
    std::string extraC;                 // never filled
};

// Room member: key = user sequence, flag = active member. At least 5 fields.
class CRoomUserObj : public CDataObj {
public:
    CRoomUserObj() : CDataObj(DATA_ROOMUSER) {}
    bool SetData(const CStringArray& fields) override;

    int readMark = 0;
};

// Chat event: key = event sequence, flag = active (not touched by SetData). At least 6
// fields. Held by the chat window's event list.
class CEventObj : public CDataObj {
public:
    CEventObj() : CDataObj(DATA_EVENT) {}
    bool SetData(const CStringArray& fields) override;

    std::string kind;  // "F" marks a file event
    int senderSeq = 0;
    std::string sendTime;
    std::string message;
    int extra = 0;
};

// Referrer list of a non-buddy: key = user sequence, kind code 0.
class CTBuddyObj : public CDataObj {
public:
    CTBuddyObj() : CDataObj(DATA_TBUDDY) {}
    // Adds the integer of field 0 to the referrers unless present; false for no fields.
    bool SetData(const CStringArray& fields) override;

    CNvUIntArray referrers;
    bool subscribed = false;  // the presence subscription for this user has been sent
};

// The stores' delete function, kept for the kind rule: false for a null record; releases
// this reference when the kind code is 0 to 10 except 4 and 8; true. (Records are shared:
// one still held elsewhere lives on.)
bool DeleteDataObj(std::shared_ptr<CDataObj>& rec);
bool IsDeletableKind(int kind);

// Predicates for CPtrArrayEx::FindIf (false for a null record).
bool MatchKey(const CDataObj* rec, int key);
bool MatchCompCode(const CCompObj* rec, std::string_view code);
bool MatchLink(const CLinkObj* rec, int deptSeq, int userSeq);
bool MatchPrimaryLink(const CLinkObj* rec, int userSeq);
// key equals userSeq and, when activeOnly, the member is active.
bool MatchMember(const CRoomUserObj* rec, int userSeq, bool activeOnly);

// Key functions for indexed arrays.
template <class T>
std::int64_t RecordKey(const T& rec) {
    return rec.key;
}
inline std::int64_t LinkKeyOf(int deptSeq, int userSeq) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(deptSeq)) << 32) |
                                     static_cast<std::uint32_t>(userSeq));
}
inline std::int64_t LinkKey(const CLinkObj& rec) { return LinkKeyOf(rec.key, rec.userSeq); }

}  // namespace orvi

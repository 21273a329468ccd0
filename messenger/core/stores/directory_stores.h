#pragma once
// The company, organisation, buddy and contact stores. Each owns its records (shared:
// a record handed out stays alive for its holder after the store is emptied) and never
// holds two records of one identity: every add looks the record up first and refills it.
//
// One lock per store guards its arrays, its records' fields, its version text and its
// pending lines. Record texts are split before the lock is taken; the find-or-create and
// the fill run under it. Lookups by sequence number use an index (constant time).
//
// Readers: FindXxx returns the stored record; read its fields under Guard() (the record's
// or the store's), or use the GetXxxCopy calls for a consistent copy. Writers change a
// stored record only through the store (AddXxxRecord, SetXxx, ModifyXxx).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "messenger/core/stores/data_obj.h"
#include "messenger/core/stores/ptr_array.h"

namespace orvi {

class CCompManger {
public:
    CCompManger();
    virtual ~CCompManger();
    CCompManger(const CCompManger&) = delete;
    CCompManger& operator=(const CCompManger&) = delete;

    // A company line (code, name, "Y"): at least 3 fields, else ignored. The company with
    // that code is found or appended, then filled. The company, or null.
    std::shared_ptr<CCompObj> AddRecord(std::string_view line);
    // Lines of a company list being downloaded; applied in arrival order by ApplyPending,
    // which then empties them.
    void AddPendingLine(std::string line);
    void ApplyPending();
    int GetPendingCount() const;

    std::shared_ptr<CCompObj> FindByCode(std::string_view code) const;
    std::optional<CCompObj> GetCompCopy(std::string_view code) const;
    // A copy of the company's name; empty for a code not in the store.
    std::string GetCompName(std::string_view code) const;

    void RemoveAll();
    std::string GetVersion() const { return version_.Get(); }
    void SetVersion(std::string version) { version_.Set(std::move(version)); }
    const CPtrArrayEx<CCompObj>& Companies() const { return comps_; }
    RecordGuard Guard() const { return comps_.Guard(); }

private:
    std::shared_ptr<RecordLock> lock_;
    CPtrArrayEx<CCompObj> comps_;
    std::unordered_map<std::string, std::shared_ptr<CCompObj>> byCode_;
    StoreText version_{lock_};
    std::vector<std::string> pending_;
};

class COrgManger {
public:
    COrgManger();
    virtual ~COrgManger();
    COrgManger(const COrgManger&) = delete;
    COrgManger& operator=(const COrgManger&) = delete;

    // A user line: at least 3 fields, else ignored. The user with the sequence of field 0
    // is found or appended, then filled with the layout (UserLayout). The user, or null.
    // (The record stays, with what it took, when the line is shorter than the layout's.)
    std::shared_ptr<CUserObj> AddUserRecord(std::string_view line, int layout, bool forceActive);
    // A department line: at least 9 fields, else ignored.
    std::shared_ptr<CDeptObj> AddDeptRecord(std::string_view line);
    // A department-user link line: at least 4 fields, else ignored. Identity: (department
    // of field 0, user of field 1).
    std::shared_ptr<CLinkObj> AddLinkRecord(std::string_view line);

    // Lines of an organisation list being downloaded.
    void AddPendingUserLine(std::string line);
    void AddPendingDeptLine(std::string line);
    void AddPendingLinkLine(std::string line);
    // Users (layout 1, no forced activity), then departments, then links, each in
    // arrival order; the pending lines are emptied.
    void ApplyPending();

    std::shared_ptr<CUserObj> FindUser(int userSeq) const;
    std::shared_ptr<CDeptObj> FindDept(int deptSeq) const;
    std::shared_ptr<CLinkObj> FindLink(int deptSeq, int userSeq) const;
    // The newest link of the user whose primary flag is set; null when none.
    std::shared_ptr<CLinkObj> FindPrimaryLink(int userSeq) const;
    std::optional<CUserObj> GetUserCopy(int userSeq) const;
    std::optional<CDeptObj> GetDeptCopy(int deptSeq) const;
    // The user's name; empty when the user is not in the store.
    std::string GetUserName(int userSeq) const;
    // The user's own department text when not empty; else the name of the department of
    // the user's primary link; empty when neither is known.
    std::string GetUserDeptName(int userSeq) const;
    // Runs fn(CUserObj&) on the stored user under the store's lock; false when absent.
    template <class Fn>
    bool ModifyUser(int userSeq, Fn&& fn) {
        return users_.ModifyByKey(userSeq, std::forward<Fn>(fn));
    }

    // Empties every array and the pending lines and clears the version.
    void RemoveAll();
    std::string GetVersion() const { return version_.Get(); }
    void SetVersion(std::string version) { version_.Set(std::move(version)); }
    const CPtrArrayEx<CUserObj>& Users() const { return users_; }
    const CPtrArrayEx<CDeptObj>& Depts() const { return depts_; }
    const CPtrArrayEx<CLinkObj>& Links() const { return links_; }
    RecordGuard Guard() const { return users_.Guard(); }

private:
    std::shared_ptr<RecordLock> lock_;
    CPtrArrayEx<CDeptObj> depts_;
    CPtrArrayEx<CUserObj> users_;
    CPtrArrayEx<CLinkObj> links_;
    // The links of each user, in the links' array order (for the primary-link lookup).
    std::unordered_map<int, std::vector<std::shared_ptr<CLinkObj>>> linksByUser_;
    StoreText version_{lock_};
    std::vector<std::string> pendingUsers_;
    std::vector<std::string> pendingDepts_;
    std::vector<std::string> pendingLinks_;
};

class CBuddyManager {
public:
    CBuddyManager();
    virtual ~CBuddyManager();
    CBuddyManager(const CBuddyManager&) = delete;
    CBuddyManager& operator=(const CBuddyManager&) = delete;

    // A buddy line (user sequence, favourite "Y", is-buddy "Y"): at least 3 fields.
    std::shared_ptr<CBuddyObj> AddRecord(std::string_view line);
    // Makes the user a buddy record (found or appended) with the flags; false for null.
    bool SetBuddy(const CUserObj* user, bool favourite, bool isBuddy);
    bool SetBuddy(const std::shared_ptr<CUserObj>& user, bool favourite, bool isBuddy);
    // Flag changes of an existing buddy (false when the buddy is absent).
    bool SetIsBuddy(int userSeq, bool isBuddy);
    bool SetFavourite(int userSeq, bool favourite);
    bool SetBuddyFlags(int userSeq, bool favourite, bool isBuddy);

    std::shared_ptr<CBuddyObj> FindBuddy(int userSeq) const;
    std::optional<CBuddyObj> GetBuddyCopy(int userSeq) const;
    // True when the user has a buddy record with its is-buddy flag set.
    bool IsBuddy(int userSeq) const;

    // Sign-out: clears the version and drops every buddy.
    void RemoveAll();
    std::string GetVersion() const { return version_.Get(); }
    void SetVersion(std::string version) { version_.Set(std::move(version)); }
    const CPtrArrayEx<CBuddyObj>& Buddies() const { return buddies_; }
    RecordGuard Guard() const { return buddies_.Guard(); }

private:
    std::shared_ptr<RecordLock> lock_;
    StoreText version_{lock_};
    CPtrArrayEx<CBuddyObj> buddies_;
};

// True when one of the contact's phone numbers, without its first character (the kind
// mark), equals the number exactly; false for a null contact.
bool ContactHasNumber(const CContactObj* contact, std::string_view number);

class CContactManager {
public:
    CContactManager();
    virtual ~CContactManager();
    CContactManager(const CContactManager&) = delete;
    CContactManager& operator=(const CContactManager&) = delete;

    // A contact line: at least 11 fields, else ignored.
    std::shared_ptr<CContactObj> AddRecord(std::string_view line);
    std::shared_ptr<CContactObj> FindContact(int contactSeq) const;
    std::optional<CContactObj> GetContactCopy(int contactSeq) const;
    // The newest contact with ContactHasNumber true; null when none.
    std::shared_ptr<CContactObj> FindByNumber(std::string_view number) const;

    // Before a contact list reload: clears the version and drops every contact.
    void RemoveAll();
    std::string GetVersion() const { return version_.Get(); }
    void SetVersion(std::string version) { version_.Set(std::move(version)); }
    const CPtrArrayEx<CContactObj>& Contacts() const { return contacts_; }
    RecordGuard Guard() const { return contacts_.Guard(); }

private:
    std::shared_ptr<RecordLock> lock_;
    StoreText version_{lock_};
    CPtrArrayEx<CContactObj> contacts_;
};

}  // namespace orvi

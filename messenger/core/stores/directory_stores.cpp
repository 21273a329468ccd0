/*
 * Keeps companies, the organisation, buddies and contacts in memory as shared records, with one
 * lock for each store. A text line is split and its identity parsed first; then, under the lock,
 * the record with that identity is found or created and SetData refills it in place. Lines of a
 * company or organisation download can be parked first and pass through the same add methods when
 * ApplyPending runs. Lookups give the shared record itself, a detached copy or a single value.
 */
#include "messenger/core/stores/directory_stores.h"

#include <utility>

#include "messenger/core/stores/record_text.h"

namespace orvi {

namespace {

// Creates a record that belongs to a store: it carries the store's lock from the start.
template <class T>
std::shared_ptr<T> NewRecord(const std::shared_ptr<RecordLock>& lock) {
    auto rec = std::make_shared<T>();
    rec->AttachLock(lock);
    return rec;
}

// The record with that key, appended when the array has none. Under the store's lock.
template <class T>
std::shared_ptr<T> FindOrAppend(CPtrArrayEx<T>& array, const std::shared_ptr<RecordLock>& lock, int key) {
    auto rec = array.FindByKey(key);
    if (!rec) {
        rec = NewRecord<T>(lock);
        rec->key = key;
        array.Add(rec);
    }
    return rec;
}

// Like CopyRecord but without locking, for callers that already hold the store's lock.
template <class T>
std::optional<T> CopyLocked(const std::shared_ptr<T>& rec) {
    if (!rec) return std::nullopt;
    return std::optional<T>(*rec);
}

// UTF-8 text without its first character.
std::string_view WithoutFirstChar(std::string_view s) {
    if (s.empty()) return s;
    // Steps over UTF-8 continuation bytes, which have the bit form 10xxxxxx, so a first character
    // of several bytes goes as a whole. For a three-byte character i ends at 3; for an ASCII one
    // it stays 1.
    std::size_t i = 1;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return s.substr(i);
}

}  // namespace

// ---- companies ----

CCompManger::CCompManger() : lock_(std::make_shared<RecordLock>()), comps_(lock_) {}

CCompManger::~CCompManger() = default;

std::shared_ptr<CCompObj> CCompManger::AddRecord(std::string_view line) {
    CStringArray f = rectext::Split(line);
    // Checked before the lookup so that a short line never leaves an empty company behind. SetData
    // asks for the same three fields, so the fill below cannot fail.
    if (f.size() < 3) return nullptr;
    RecordGuard g(*lock_);
    // Companies all have key 0, so the code is their identity. For a new code operator[] makes a
    // null slot, which is filled before the lock is released, so no lookup meets the null.
    auto& slot = byCode_[f[0]];
    if (!slot) {
        slot = NewRecord<CCompObj>(lock_);
        comps_.Add(slot);
    }
    // SetData takes the same lock again through Guard(), as it does in the other stores, so
    // RecordLock has to allow re-entry by the thread that holds it.
    slot->SetData(f);
    return slot;
}

void CCompManger::AddPendingLine(std::string line) {
    RecordGuard g(*lock_);
    pending_.push_back(std::move(line));
}

void CCompManger::ApplyPending() {
    std::vector<std::string> lines;
    {
        RecordGuard g(*lock_);
        // The swap empties the list in one short hold; lines that arrive while these are being
        // applied wait for the next call.
        lines.swap(pending_);
    }
    for (const auto& line : lines) AddRecord(line);
}

int CCompManger::GetPendingCount() const {
    RecordGuard g(*lock_);
    return static_cast<int>(pending_.size());
}

std::shared_ptr<CCompObj> CCompManger::FindByCode(std::string_view code) const {
    RecordGuard g(*lock_);
    auto it = byCode_.find(std::string(code));
    return it == byCode_.end() ? nullptr : it->second;
}

std::optional<CCompObj> CCompManger::GetCompCopy(std::string_view code) const {
    RecordGuard g(*lock_);
    return CopyLocked(FindByCode(code));
}

std::string CCompManger::GetCompName(std::string_view code) const {
    RecordGuard g(*lock_);
    auto c = FindByCode(code);
    return c ? c->name : std::string();
}

void CCompManger::RemoveAll() {
    RecordGuard g(*lock_);
    version_.Set(std::string());
    // Array and map are emptied together: a code left in byCode_ would make AddRecord refill the
    // old record without putting it back into comps_.
    comps_.RemoveAll();
    byCode_.clear();
}

// ---- organisation ----

COrgManger::COrgManger()
    : lock_(std::make_shared<RecordLock>()),
      depts_(lock_, &RecordKey<CDeptObj>),
      users_(lock_, &RecordKey<CUserObj>),
      links_(lock_, &LinkKey) {}

COrgManger::~COrgManger() = default;

std::shared_ptr<CUserObj> COrgManger::AddUserRecord(std::string_view line, int layout, bool forceActive) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 3) return nullptr;
    const int seq = rectext::ToInt(f[0]);
    RecordGuard g(*lock_);
    auto rec = FindOrAppend(users_, lock_, seq);
    rec->SetData(f, layout, forceActive);
    return rec;
}

std::shared_ptr<CDeptObj> COrgManger::AddDeptRecord(std::string_view line) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 9) return nullptr;
    const int seq = rectext::ToInt(f[0]);
    RecordGuard g(*lock_);
    auto rec = FindOrAppend(depts_, lock_, seq);
    rec->SetData(f);
    return rec;
}

std::shared_ptr<CLinkObj> COrgManger::AddLinkRecord(std::string_view line) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 4) return nullptr;
    const int dept = rectext::ToInt(f[0]);
    const int user = rectext::ToInt(f[1]);
    RecordGuard g(*lock_);
    // The pair is packed into one 64-bit key with the department in the upper half: department 1
    // and user 2 give 4294967298. The user alone would not do, since one user can have links to
    // several departments.
    auto rec = links_.FindByKey(LinkKeyOf(dept, user));
    if (!rec) {
        rec = NewRecord<CLinkObj>(lock_);
        rec->key = dept;
        rec->userSeq = user;
        links_.Add(rec);
        // Reached for a new link only, so a link is listed once, in the order of links_. A
        // refilled link keeps its old place.
        linksByUser_[user].push_back(rec);
    }
    rec->SetData(f);
    return rec;
}

void COrgManger::AddPendingUserLine(std::string line) {
    RecordGuard g(*lock_);
    pendingUsers_.push_back(std::move(line));
}

void COrgManger::AddPendingDeptLine(std::string line) {
    RecordGuard g(*lock_);
    pendingDepts_.push_back(std::move(line));
}

void COrgManger::AddPendingLinkLine(std::string line) {
    RecordGuard g(*lock_);
    pendingLinks_.push_back(std::move(line));
}

void COrgManger::ApplyPending() {
    std::vector<std::string> users, depts, links;
    {
        RecordGuard g(*lock_);
        users.swap(pendingUsers_);
        depts.swap(pendingDepts_);
        links.swap(pendingLinks_);
    }
    {
        // Room for every line first: the arrays and their indexes never grow on the way.
        RecordGuard g(*lock_);
        // These are upper bounds: 100 stored users and 40 lines reserve 140, though lines for
        // known users take no new place.
        users_.Reserve(static_cast<std::size_t>(users_.GetCount()) + users.size());
        depts_.Reserve(static_cast<std::size_t>(depts_.GetCount()) + depts.size());
        links_.Reserve(static_cast<std::size_t>(links_.GetCount()) + links.size());
        linksByUser_.reserve(linksByUser_.size() + links.size());
    }
    // One line at a time under the lock, so readers on the UI thread wait at most for
    // one record during a large download.
    for (const auto& line : users) AddUserRecord(line, USER_LAYOUT_ORG, false);
    for (const auto& line : depts) AddDeptRecord(line);
    for (const auto& line : links) AddLinkRecord(line);
}

std::shared_ptr<CUserObj> COrgManger::FindUser(int userSeq) const { return users_.FindByKey(userSeq); }

std::shared_ptr<CDeptObj> COrgManger::FindDept(int deptSeq) const { return depts_.FindByKey(deptSeq); }

std::shared_ptr<CLinkObj> COrgManger::FindLink(int deptSeq, int userSeq) const {
    return links_.FindByKey(LinkKeyOf(deptSeq, userSeq));
}

std::shared_ptr<CLinkObj> COrgManger::FindPrimaryLink(int userSeq) const {
    RecordGuard g(*lock_);
    auto it = linksByUser_.find(userSeq);
    if (it == linksByUser_.end()) return nullptr;
    const auto& links = it->second;
    // Walks backwards so that the primary link created last wins: with primary links to
    // departments 10 and 20, added in that order, the one to 20 is returned. The flag is read at
    // each call, so a refill that changes it needs no update of linksByUser_.
    for (auto l = links.rbegin(); l != links.rend(); ++l)
        if ((*l)->primary) return *l;
    return nullptr;
}

std::optional<CUserObj> COrgManger::GetUserCopy(int userSeq) const {
    std::optional<CUserObj> copy;
    users_.VisitByKey(userSeq, [&](const CUserObj& u) { copy.emplace(u); });
    return copy;
}

std::optional<CDeptObj> COrgManger::GetDeptCopy(int deptSeq) const {
    RecordGuard g(*lock_);
    return CopyLocked(FindDept(deptSeq));
}

std::string COrgManger::GetUserName(int userSeq) const {
    RecordGuard g(*lock_);
    auto u = FindUser(userSeq);
    return u ? u->name : std::string();
}

std::string COrgManger::GetUserDeptName(int userSeq) const {
    // One hold spans all the lookups, so user, link and department come from the same state of the
    // store.
    RecordGuard g(*lock_);
    auto u = FindUser(userSeq);
    if (!u) return std::string();
    // The organisation layout does not fill deptText, so a user known only from that list goes on
    // to the link: with a primary link to department 20 the result is that department's name, or
    // empty when 20 is not stored.
    if (!u->deptText.empty()) return u->deptText;
    auto link = FindPrimaryLink(userSeq);
    if (!link) return std::string();
    auto d = FindDept(link->key);
    return d ? d->name : std::string();
}

void COrgManger::RemoveAll() {
    RecordGuard g(*lock_);
    version_.Set(std::string());
    users_.RemoveAll();
    depts_.RemoveAll();
    links_.RemoveAll();
    // Has to go with links_, or FindPrimaryLink would still return links the store has dropped.
    // The pending lines go too, or the next ApplyPending would bring back old data.
    linksByUser_.clear();
    pendingUsers_.clear();
    pendingDepts_.clear();
    pendingLinks_.clear();
}

// ---- buddies ----

CBuddyManager::CBuddyManager() : lock_(std::make_shared<RecordLock>()), buddies_(lock_, &RecordKey<CBuddyObj>) {}

CBuddyManager::~CBuddyManager() = default;

std::shared_ptr<CBuddyObj> CBuddyManager::AddRecord(std::string_view line) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 3) return nullptr;
    const int seq = rectext::ToInt(f[0]);
    RecordGuard g(*lock_);
    auto rec = FindOrAppend(buddies_, lock_, seq);
    rec->SetData(f);
    return rec;
}

bool CBuddyManager::SetBuddy(const CUserObj* user, bool favourite, bool isBuddy) {
    if (!user) return false;
    int seq;
    {
        // The user may belong to the organisation store: read it under that store's lock,
        // released before this store's lock is taken.
        RecordGuard ug = user->Guard();
        seq = user->key;
    }
    // The user's lock has been released by now, so this call itself never holds two stores' locks
    // and adds no lock order that another thread could reverse into a deadlock.
    RecordGuard g(*lock_);
    auto rec = FindOrAppend(buddies_, lock_, seq);
    rec->key = seq;
    rec->favourite = favourite;
    rec->flag = isBuddy;
    return true;
}

bool CBuddyManager::SetBuddy(const std::shared_ptr<CUserObj>& user, bool favourite, bool isBuddy) {
    return SetBuddy(user.get(), favourite, isBuddy);
}

bool CBuddyManager::SetIsBuddy(int userSeq, bool isBuddy) {
    return buddies_.ModifyByKey(userSeq, [&](CBuddyObj& b) { b.flag = isBuddy; });
}

bool CBuddyManager::SetFavourite(int userSeq, bool favourite) {
    return buddies_.ModifyByKey(userSeq, [&](CBuddyObj& b) { b.favourite = favourite; });
}

bool CBuddyManager::SetBuddyFlags(int userSeq, bool favourite, bool isBuddy) {
    // Both flags change in one modification, so a reader under Guard() never sees one new and one
    // old.
    return buddies_.ModifyByKey(userSeq, [&](CBuddyObj& b) {
        b.favourite = favourite;
        b.flag = isBuddy;
    });
}

std::shared_ptr<CBuddyObj> CBuddyManager::FindBuddy(int userSeq) const { return buddies_.FindByKey(userSeq); }

std::optional<CBuddyObj> CBuddyManager::GetBuddyCopy(int userSeq) const {
    RecordGuard g(*lock_);
    return CopyLocked(FindBuddy(userSeq));
}

bool CBuddyManager::IsBuddy(int userSeq) const {
    RecordGuard g(*lock_);
    auto b = FindBuddy(userSeq);
    // A record alone does not make a buddy: one whose flag was cleared stays in the array and
    // gives false here.
    return b && b->flag;
}

void CBuddyManager::RemoveAll() {
    RecordGuard g(*lock_);
    version_.Set(std::string());
    buddies_.RemoveAll();
}

// ---- contacts ----

bool ContactHasNumber(const CContactObj* contact, std::string_view number) {
    // An empty number is no caller's number: it never matches an empty phone slot.
    if (!contact || number.empty()) return false;
    // The rest is compared as plain text, without normalising: a slot "A123" matches "123" but not
    // "1-23". A slot holding only its mark is reduced to an empty text, which cannot match because
    // the number is not empty.
    for (const auto& phone : contact->phones)
        if (!phone.empty() && WithoutFirstChar(phone) == number) return true;
    return false;
}

CContactManager::CContactManager()
    : lock_(std::make_shared<RecordLock>()), contacts_(lock_, &RecordKey<CContactObj>) {}

CContactManager::~CContactManager() = default;

std::shared_ptr<CContactObj> CContactManager::AddRecord(std::string_view line) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 11) return nullptr;
    const int seq = rectext::ToInt(f[0]);
    RecordGuard g(*lock_);
    auto rec = FindOrAppend(contacts_, lock_, seq);
    rec->SetData(f);
    return rec;
}

std::shared_ptr<CContactObj> CContactManager::FindContact(int contactSeq) const {
    return contacts_.FindByKey(contactSeq);
}

std::optional<CContactObj> CContactManager::GetContactCopy(int contactSeq) const {
    RecordGuard g(*lock_);
    return CopyLocked(FindContact(contactSeq));
}

std::shared_ptr<CContactObj> CContactManager::FindByNumber(std::string_view number) const {
    return contacts_.FindIf([&](const CContactObj& c) { return ContactHasNumber(&c, number); });
}

void CContactManager::RemoveAll() {
    RecordGuard g(*lock_);
    version_.Set(std::string());
    // Whoever still holds a dropped contact also keeps a share of the lock through it, so its
    // Guard() goes on working.
    contacts_.RemoveAll();
}

}  // namespace orvi

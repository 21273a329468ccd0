/*
 * Keeps chat rooms and their members, filled from separated record lines. A line is split, its
 * room is found or created by id, and SetData then copies the fields in. The store hands its one
 * recursive lock to every room it creates, and a room hands its lock on to its members, so nested
 * calls on one thread do not block and a held guard covers the whole tree. Titles and peer lookups
 * first copy the member list under that lock and then ask the user directory.
 */
#include "messenger/core/stores/room_manager.h"

#include <utility>

#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/record_text.h"

namespace orvi {

namespace {

const char kNoPeerTitle[] = "대화상대 없음";

bool KindIn(std::string_view kind, std::initializer_list<std::string_view> kinds) {
    for (auto k : kinds)
        if (kind == k) return true;
    return false;
}

}  // namespace

// "M" passes all three tests, "X" is a group one can send in, "N" is a group only, and "S" can
// send and talk but is no group. An unknown or empty kind fails all three.
bool IsGroupRoom(std::string_view kind) { return KindIn(kind, {"M", "X", "N"}); }
bool CanSendInRoom(std::string_view kind) { return KindIn(kind, {"S", "M", "X"}); }
bool IsTalkRoom(std::string_view kind) { return KindIn(kind, {"S", "M"}); }

// A given lock means the room belongs to a store, which indexes it by id, so the id is then fixed.
// Without one the room makes its own lock and takes its id from any record.
CRoomObj::CRoomObj(std::int64_t roomId, std::shared_ptr<RecordLock> lock)
    : CDataObj(DATA_ROOM),
      idFixed_(lock != nullptr),
      roomId_(roomId),
      members_(lock ? lock : std::make_shared<RecordLock>(), &RecordKey<CRoomUserObj>) {
    AttachLock(members_.GetLock());
}

bool CRoomObj::SetData(const CStringArray& f) {
    // Too short a record is refused before any field changes. The member list and the new mark are
    // never touched here.
    if (f.size() < 10) return false;
    const std::int64_t id = rectext::ToInt64(f[0]);
    RecordGuard g = Guard();
    // Changing the id of an indexed room would leave the store's index pointing at the old key.
    if (idFixed_ && id != roomId_) return false;
    roomId_ = id;
    kind_ = f[1];
    storedTitle_ = f[2];
    lastMsgKind_ = f[3];
    lastMsg_ = f[4];
    // Must follow the assignment of both kind and text, since only kind "C" is converted.
    if (lastMsgKind_ == "C") rectext::ToHtmlText(lastMsg_);
    lastMsgTime_ = f[5];
    memberCount_ = rectext::ToInt(f[6]);
    unreadCount_ = rectext::ToInt(f[7]);
    field8_ = rectext::IsY(f[8]);
    flag = rectext::IsY(f[9]);
    return true;
}

// Copies just number and active flag, so callers can walk the members without holding the room's
// lock.
std::vector<CRoomObj::MemberRef> CRoomObj::MemberRefs() const {
    std::vector<MemberRef> refs;
    RecordGuard g = Guard();
    refs.reserve(static_cast<std::size_t>(members_.GetCount()));
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) { refs.push_back({m->key, m->flag}); });
    return refs;
}

// A stored title wins. Otherwise the names of the members known to the directory are joined in
// member order, without leaveOut: members 5, 7 and 9 with leaveOut 5 give the names of 7 and 9.
std::string CRoomObj::GetTitle(const COrgManger& org, int leaveOut, bool build) {
    if (!build) return std::string();
    bool group;
    {
        RecordGuard g = Guard();
        std::string_view t = rectext::Trim(storedTitle_);
        // The view points into storedTitle_ itself, so a separate string is built before the
        // assignment replaces the text.
        if (t.size() != storedTitle_.size()) storedTitle_ = std::string(t);
        if (!storedTitle_.empty()) return storedTitle_;
        group = IsGroupRoom(kind_);
    }
    // The room's lock is released here: user lookups never nest in it.
    std::vector<std::string> names;
    for (const auto& m : MemberRefs()) {
        // Inactive members are dropped in group rooms only; in other kinds they still supply the
        // name.
        if (m.seq == leaveOut || (group && !m.active)) continue;
        auto user = org.FindUser(m.seq);
        if (!user) continue;
        RecordGuard ug = user->Guard();
        names.push_back(user->name);
    }
    std::string title = rectext::Join(names, ", ");
    return title.empty() ? std::string(kNoPeerTitle) : title;
}

// The first member other than leaveOut whom the directory knows decides the result, even when that
// user's photo path is empty. Group rooms give an empty text.
std::string CRoomObj::GetPeerPhoto(const COrgManger& org, int leaveOut, bool build) const {
    if (!build || IsGroupRoom(GetKind())) return std::string();
    for (const auto& m : MemberRefs()) {
        if (m.seq == leaveOut) continue;
        auto user = org.FindUser(m.seq);
        if (!user) continue;
        RecordGuard ug = user->Guard();
        return user->photoPath;
    }
    return std::string();
}

// Picks the same member as GetPeerPhoto, and gives 0 for a group room or when no such user is
// found.
int CRoomObj::FindPeer(const COrgManger& org, int leaveOut, bool build) const {
    if (!build || IsGroupRoom(GetKind())) return 0;
    for (const auto& m : MemberRefs()) {
        if (m.seq == leaveOut) continue;
        if (org.FindUser(m.seq)) return m.seq;
    }
    return 0;
}

std::string CRoomObj::GetMemberIdText(int leaveOut) const {
    RecordGuard g = Guard();
    const bool group = IsGroupRoom(kind_);
    std::string out;
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) {
        // This return only skips one member; ForEach goes on with the next.
        if (m->key == leaveOut || (group && !m->flag)) return;
        if (!out.empty()) out += rectext::kSep;
        out += std::to_string(m->key);
    });
    return out;
}

std::string CRoomObj::GetActiveMemberIds() const {
    std::string out;
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) {
        // Unlike GetMemberIdText, this drops inactive members in every kind of room and separates
        // with ','.
        if (!m->flag) return;
        if (!out.empty()) out += ',';
        out += std::to_string(m->key);
    });
    return out;
}

CNvUIntArray CRoomObj::GetMemberIds(bool activeOnly) const {
    CNvUIntArray ids;
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) {
        // Plain Add is enough because AddMember lets each number in once.
        if (!activeOnly || m->flag) ids.Add(static_cast<unsigned int>(m->key));
    });
    return ids;
}

std::shared_ptr<CRoomUserObj> CRoomObj::AddMemberRecord(std::string_view line) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 5) return nullptr;
    const int seq = rectext::ToInt(f[0]);
    // Held across both calls, so no other thread using this lock meets a new member before its
    // fields are filled. A member already present is refilled in place.
    RecordGuard g = Guard();
    auto m = AddMember(seq);
    m->SetData(f);
    return m;
}

std::shared_ptr<CRoomUserObj> CRoomObj::AddMember(int userSeq) {
    RecordGuard g = Guard();
    auto m = members_.FindByKey(userSeq);
    if (m) return m;
    m = std::make_shared<CRoomUserObj>();
    m->AttachLock(GetLock());
    // The key has to be set before Add, which reads it to place the record in the index.
    m->key = userSeq;
    members_.Add(m);
    return m;
}

std::shared_ptr<CRoomUserObj> CRoomObj::FindMember(int userSeq, bool activeOnly) const {
    RecordGuard g = Guard();
    auto m = members_.FindByKey(userSeq);
    if (m && activeOnly && !m->flag) return nullptr;
    return m;
}

std::optional<CRoomUserObj> CRoomObj::GetMemberCopy(int userSeq) const {
    RecordGuard g = Guard();
    auto m = members_.FindByKey(userSeq);
    if (!m) return std::nullopt;
    return std::optional<CRoomUserObj>(*m);
}

bool CRoomObj::SetMemberActive(int userSeq, bool active) {
    RecordGuard g = Guard();
    auto m = members_.FindByKey(userSeq);
    if (!m) return false;
    m->flag = active;
    return true;
}

bool CRoomObj::SetMemberReadMark(int userSeq, int readMark) {
    RecordGuard g = Guard();
    auto m = members_.FindByKey(userSeq);
    if (!m) return false;
    m->readMark = readMark;
    return true;
}

// Sets both fields under one guard; two separate setter calls would let a reader in between see
// the new flag with the old mark.
bool CRoomObj::SetMemberState(int userSeq, bool active, int readMark) {
    RecordGuard g = Guard();
    auto m = members_.FindByKey(userSeq);
    if (!m) return false;
    m->flag = active;
    m->readMark = readMark;
    return true;
}

int CRoomObj::CountActiveMembers() {
    RecordGuard g = Guard();
    int n = 0;
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) {
        if (m->flag) ++n;
    });
    // Replaces the count that came with the room record, so this call changes the room as well as
    // reporting.
    memberCount_ = n;
    return n;
}

bool CRoomObj::HasSameActiveMembers(const CNvUIntArray& ids) const {
    RecordGuard g = Guard();
    int active = 0;
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) {
        if (m->flag) ++active;
    });
    // After equal counts it is enough that each id is an active member, as long as ids has no
    // repeats. Active 3 and 5 match {5, 3}, while {3, 8} fails at 8.
    if (active != ids.GetCount()) return false;
    for (unsigned int id : ids) {
        auto m = members_.FindByKey(static_cast<int>(id));
        if (!m || !m->flag) return false;
    }
    return true;
}

void CRoomObj::EscapeLastMsg() {
    RecordGuard g = Guard();
    if (lastMsgKind_ == "C") rectext::ToHtmlText(lastMsg_);
}

void CRoomObj::SetLastMessage(std::string kind, std::string time, std::string text, int memberCount) {
    RecordGuard g = Guard();
    lastMsgKind_ = std::move(kind);
    lastMsgTime_ = std::move(time);
    lastMsg_ = std::move(text);
    memberCount_ = memberCount;
    // Runs last because it reads the kind and text just stored; the recursive lock allows the
    // nested call.
    EscapeLastMsg();
}

// Each getter returns a copy made under the lock, so two getters in a row may straddle a change.
// Use Snapshot, or hold the guard, for fields that must agree.
#define ORVI_ROOM_GET(Type, Name, member) \
    Type CRoomObj::Name() const {         \
        RecordGuard g = Guard();          \
        return member;                    \
    }
ORVI_ROOM_GET(std::int64_t, GetRoomId, roomId_)
ORVI_ROOM_GET(std::string, GetKind, kind_)
ORVI_ROOM_GET(std::string, GetStoredTitle, storedTitle_)
ORVI_ROOM_GET(std::string, GetLastMsgKind, lastMsgKind_)
ORVI_ROOM_GET(std::string, GetLastMsg, lastMsg_)
ORVI_ROOM_GET(std::string, GetLastMsgTime, lastMsgTime_)
ORVI_ROOM_GET(int, GetMemberCount, memberCount_)
ORVI_ROOM_GET(int, GetUnreadCount, unreadCount_)
ORVI_ROOM_GET(bool, GetField8, field8_)
ORVI_ROOM_GET(bool, IsActive, flag)
ORVI_ROOM_GET(bool, IsNew, isNew_)
#undef ORVI_ROOM_GET

void CRoomObj::SetStoredTitle(std::string title) {
    RecordGuard g = Guard();
    storedTitle_ = std::move(title);
}

void CRoomObj::SetField8(bool value) {
    RecordGuard g = Guard();
    field8_ = value;
}

void CRoomObj::SetActive(bool active) {
    RecordGuard g = Guard();
    flag = active;
}

void CRoomObj::SetMemberCount(int count) {
    RecordGuard g = Guard();
    memberCount_ = count;
}

void CRoomObj::SetUnreadCount(int count) {
    RecordGuard g = Guard();
    unreadCount_ = count;
}

void CRoomObj::SetNew(bool value) {
    RecordGuard g = Guard();
    isNew_ = value;
}

bool CRoomObj::TakeNew() {
    RecordGuard g = Guard();
    // Reading and clearing in one locked step lets only one of several callers see the mark.
    return std::exchange(isNew_, false);
}

CRoomInfo CRoomObj::Snapshot() const {
    RecordGuard g = Guard();
    CRoomInfo info;
    info.isNew = isNew_;
    info.active = flag;
    info.roomId = roomId_;
    info.kind = kind_;
    info.storedTitle = storedTitle_;
    info.lastMsgKind = lastMsgKind_;
    info.lastMsg = lastMsg_;
    info.lastMsgTime = lastMsgTime_;
    info.memberCount = memberCount_;
    info.unreadCount = unreadCount_;
    info.field8 = field8_;
    // Members are copied by value under the same guard, so list and counts come from one moment.
    members_.ForEach([&](const std::shared_ptr<CRoomUserObj>& m) { info.members.push_back(*m); });
    return info;
}

bool CompareRoomTime(const CRoomObj* a, const CRoomObj* b) {
    if (!a || !b) return false;
    // Compares the times as text, later first, which is time order only while the texts share one
    // fixed-width layout.
    return a->GetLastMsgTime() > b->GetLastMsgTime();
}

// ---- the room store ----

CRoomManager::CRoomManager() : lock_(std::make_shared<RecordLock>()), rooms_(lock_, &CRoomObj::IdKey) {}

CRoomManager::~CRoomManager() = default;

std::shared_ptr<CRoomObj> CRoomManager::AddRoomRecord(std::string_view line, bool isNew) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 10) return nullptr;
    const std::int64_t id = rectext::ToInt64(f[0]);
    // Covers lookup and insert together, so two threads cannot both create a room for one id.
    RecordGuard g(*lock_);
    auto room = rooms_.FindByKey(id);
    if (!room) {
        room = std::make_shared<CRoomObj>(id, lock_);
        // The mark is set only on creation; a known room keeps its own.
        room->SetNew(isNew);
        rooms_.Add(room);
    }
    room->SetData(f);
    return room;
}

std::shared_ptr<CRoomObj> CRoomManager::UpdateRoomRecord(std::int64_t roomId, std::string_view line,
                                                         bool isNewIfAdded) {
    CStringArray f = rectext::Split(line);
    if (f.size() < 10) return nullptr;
    RecordGuard g(*lock_);
    auto room = rooms_.FindByKey(roomId);
    // Both ids must agree to update in place. With roomId 10 and a line for 12, room 10 stays as
    // it is and room 12 is updated or created.
    if (room && rectext::ToInt64(f[0]) == roomId) {
        room->SetData(f);
        return room;
    }
    // A record of another room never renames this one: it goes to its own room.
    return AddRoomRecord(line, isNewIfAdded);
}

// A room created here has only its id and the new mark until a record fills it.
std::shared_ptr<CRoomObj> CRoomManager::FindOrAddRoom(std::int64_t roomId) {
    RecordGuard g(*lock_);
    auto room = rooms_.FindByKey(roomId);
    if (!room) {
        room = std::make_shared<CRoomObj>(roomId, lock_);
        room->SetNew(true);
        rooms_.Add(room);
    }
    return room;
}

std::shared_ptr<CRoomObj> CRoomManager::FindRoom(std::int64_t roomId) const { return rooms_.FindByKey(roomId); }

std::shared_ptr<CRoomObj> CRoomManager::FindRoomByMembers(std::string_view kind, const CNvUIntArray& ids) const {
    // The scan starts at the end of the array, so after SortByTime the match with the earliest
    // time text wins.
    return rooms_.FindIf(
        [&](const CRoomObj& r) { return r.GetKind() == kind && r.HasSameActiveMembers(ids); });
}

void CRoomManager::SortByTime() {
    rooms_.Sort([](const CRoomObj& a, const CRoomObj& b) { return CompareRoomTime(&a, &b); });
}

void CRoomManager::RemoveAll() {
    // Held over both steps, so no holder of this lock finds an emptied list beside the old version
    // text.
    RecordGuard g(*lock_);
    version_.Set(std::string());
    rooms_.RemoveAll();
}

}  // namespace orvi

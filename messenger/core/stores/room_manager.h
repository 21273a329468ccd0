#pragma once
// Chat rooms (CRoomObj) with their members (CRoomUserObj), the room store (CRoomManager)
// and the room-kind tests.
//
// A room and its member array share one lock: the lock of the room store that holds the
// room (or the room's own, for a room made outside a store). Every operation of a room
// takes that lock itself, so a room may be used from any thread; the getters return
// copies. Lookups of other stores (user names, photos) run after the room's lock is
// released, never nested in it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messenger/core/stores/data_obj.h"
#include "messenger/core/stores/ptr_array.h"

namespace orvi {

class COrgManger;

// Group rooms ("M", "X", "N"): inactive members are hidden from titles and id lists.
bool IsGroupRoom(std::string_view kind);
// Rooms in which the user may send ("S", "M", "X").
bool CanSendInRoom(std::string_view kind);
// Rooms whose read marks are sent and shown ("S", "M").
bool IsTalkRoom(std::string_view kind);

// A consistent copy of a room and its members.
struct CRoomInfo {
    bool isNew = false;
    bool active = true;
    std::int64_t roomId = 0;
    std::string kind;
    std::string storedTitle;
    std::string lastMsgKind;
    std::string lastMsg;
    std::string lastMsgTime;
    int memberCount = 0;
    int unreadCount = 0;
    bool field8 = true;
    std::vector<CRoomUserObj> members;  // in member order, oldest first
};

class CRoomObj : public CDataObj {
public:
    // lock: the room store's lock; null for a lock of the room's own.
    explicit CRoomObj(std::int64_t roomId = 0, std::shared_ptr<RecordLock> lock = nullptr);
    CRoomObj(const CRoomObj&) = delete;
    CRoomObj& operator=(const CRoomObj&) = delete;

    // Fills the room from a room record's fields (at least 10, else false and nothing is
    // taken). A room's id is its identity: a room that already has an id refuses a
    // record of another id (false, nothing taken).
    bool SetData(const CStringArray& fields) override;

    // Empty when build is false. Otherwise the stored title (trimmed in place) when not
    // empty; else the names of the members other than leaveOut that org knows, joined by
    // ", " (inactive members left out in group rooms); else "대화상대 없음".
    std::string GetTitle(const COrgManger& org, int leaveOut, bool build);
    // The photo path of the first member other than leaveOut that org knows; empty when
    // build is false, in group rooms, or when there is none.
    std::string GetPeerPhoto(const COrgManger& org, int leaveOut, bool build) const;
    // The user sequence of that member; 0 when build is false, in group rooms, or none.
    int FindPeer(const COrgManger& org, int leaveOut, bool build) const;
    // Member sequences joined by U+0008, without leaveOut and, in group rooms, without
    // inactive members.
    std::string GetMemberIdText(int leaveOut) const;
    // Active members' sequences joined by ",".
    std::string GetActiveMemberIds() const;
    // The member sequences (all, or active only) in member order.
    CNvUIntArray GetMemberIds(bool activeOnly) const;

    // A member record text (at least 5 fields, else ignored): the member with the user
    // sequence of field 0 is found or appended, then filled. The member, or null.
    std::shared_ptr<CRoomUserObj> AddMemberRecord(std::string_view line);
    // The member with that sequence (any activity), or a new active one with read mark 0.
    std::shared_ptr<CRoomUserObj> AddMember(int userSeq);
    // The member, only if active when activeOnly is set; null when none.
    std::shared_ptr<CRoomUserObj> FindMember(int userSeq, bool activeOnly) const;
    std::optional<CRoomUserObj> GetMemberCopy(int userSeq) const;
    // Member changes (false when the member is absent).
    bool SetMemberActive(int userSeq, bool active);
    bool SetMemberReadMark(int userSeq, int readMark);
    bool SetMemberState(int userSeq, bool active, int readMark);
    // Sets the member count to the number of active members; returns it.
    int CountActiveMembers();
    // True when the active members are exactly the listed ids (same count, every id an
    // active member).
    bool HasSameActiveMembers(const CNvUIntArray& ids) const;
    // When the last message kind is "C", the last message becomes its HTML form.
    void EscapeLastMsg();
    // Stores the newest event summary (chat notices): kind, time, text and member count,
    // then EscapeLastMsg.
    void SetLastMessage(std::string kind, std::string time, std::string text, int memberCount);

    // Field access (each takes the room's lock).
    std::int64_t GetRoomId() const;
    std::string GetKind() const;
    std::string GetStoredTitle() const;
    std::string GetLastMsgKind() const;
    std::string GetLastMsg() const;
    std::string GetLastMsgTime() const;
    int GetMemberCount() const;
    int GetUnreadCount() const;
    bool GetField8() const;
    bool IsActive() const;
    bool IsNew() const;
    void SetStoredTitle(std::string title);
    void SetField8(bool value);
    void SetActive(bool active);
    void SetMemberCount(int count);
    void SetUnreadCount(int count);
    void SetNew(bool value);
    // Clears the new flag; returns what it was (the main page's list push).
    bool TakeNew();
    CRoomInfo Snapshot() const;
    // The member array (shares the room's lock).
    const CPtrArrayEx<CRoomUserObj>& Members() const { return members_; }
    // Key function of the room store's index (the id never changes once set).
    static std::int64_t IdKey(const CRoomObj& room) { return room.roomId_; }

private:
    struct MemberRef {
        int seq;
        bool active;
    };
    std::vector<MemberRef> MemberRefs() const;

    bool idFixed_ = false;  // made by a store: the id is the room's identity
    bool isNew_ = false;
    std::int64_t roomId_ = 0;
    std::string kind_;
    std::string storedTitle_;
    std::string lastMsgKind_;
    std::string lastMsg_;
    std::string lastMsgTime_;
    int memberCount_ = 0;
    int unreadCount_ = 0;
    bool field8_ = true;
    CPtrArrayEx<CRoomUserObj> members_;
};

// True when a's last message time text is greater than b's (byte order, which is code
// point order for UTF-8); false when either is null. The room list's order: newest first.
bool CompareRoomTime(const CRoomObj* a, const CRoomObj* b);

class CRoomManager {
public:
    CRoomManager();
    virtual ~CRoomManager();
    CRoomManager(const CRoomManager&) = delete;
    CRoomManager& operator=(const CRoomManager&) = delete;

    // A room record text (at least 10 fields, else ignored): the room with the id of
    // field 0 is found, or created with the given new flag and appended (an existing
    // room keeps its new flag), then filled. The room, or null.
    std::shared_ptr<CRoomObj> AddRoomRecord(std::string_view line, bool isNew);
    // A room record for a known room id (the room reply): refills the room when the
    // record's id is that room's, else adds (with isNewIfAdded) or refills the record's
    // own room. The room filled, or null for a record of fewer than 10 fields.
    std::shared_ptr<CRoomObj> UpdateRoomRecord(std::int64_t roomId, std::string_view line,
                                               bool isNewIfAdded = false);
    // The room with the id; a new one (new flag set) appended when absent.
    std::shared_ptr<CRoomObj> FindOrAddRoom(std::int64_t roomId);
    std::shared_ptr<CRoomObj> FindRoom(std::int64_t roomId) const;
    // The newest room of that kind whose active members are exactly the ids; null if none.
    std::shared_ptr<CRoomObj> FindRoomByMembers(std::string_view kind, const CNvUIntArray& ids) const;
    // Sorts the rooms with CompareRoomTime (stable).
    void SortByTime();

    // Sign-out: clears the version and drops every room (readers' rooms stay alive).
    void RemoveAll();
    std::string GetVersion() const { return version_.Get(); }
    void SetVersion(std::string version) { version_.Set(std::move(version)); }

    const CPtrArrayEx<CRoomObj>& Rooms() const { return rooms_; }
    int GetCount() const { return rooms_.GetCount(); }
    RecordGuard Guard() const { return rooms_.Guard(); }

private:
    std::shared_ptr<RecordLock> lock_;
    CPtrArrayEx<CRoomObj> rooms_;
    StoreText version_{lock_};
};

}  // namespace orvi

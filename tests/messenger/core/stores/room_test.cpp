/*
 * Exercises rooms and their manager through the same text records that fill them. The manager
 * finds or creates rooms by id, and each room then takes its own member records. Titles, peers and
 * photos are not stored with the members: the room looks them up in an organisation store passed
 * to each call, which the fixture fills with four users. The remaining tests cover searching by
 * member set, sorting by time and what survives when the manager is emptied.
 */
#include "messenger/core/stores/room_manager.h"

#include <gtest/gtest.h>

#include "messenger/core/stores/directory_stores.h"

namespace orvi {
namespace {

// Builds the ten fields a room needs. After the time come the fixed member count 3, unread count 1
// and an "N" for field8, then the activity flag.
std::string RoomLine(const std::string& id, const std::string& kind, const std::string& title = "",
                     const std::string& lastKind = "C", const std::string& lastMsg = "hi",
                     const std::string& time = "20240101120000", const char* active = "Y") {
    return id + "\b" + kind + "\b" + title + "\b" + lastKind + "\b" + lastMsg + "\b" + time + "\b3\b1\bN\b" + active;
}
// Five fields, the minimum for a member. Name and photo are fillers: titles are expected to show
// the organisation's names, never "name".
std::string MemberLine(int seq, bool active, int readMark = 0) {
    return std::to_string(seq) + "\bname\bphoto\b" + (active ? "Y" : "N") + "\b" + std::to_string(readMark);
}

class RoomTest : public testing::Test {
protected:
    // Three fields are enough to fill key, name and photo ("p1" to "p4"), which is all the title
    // and peer tests read. User 99, used below, is deliberately absent.
    void SetUp() override {
        for (auto [seq, name] : {std::pair{1, "Me"}, {2, "Kim"}, {3, "Lee"}, {4, "Park"}})
            org.AddUserRecord(std::to_string(seq) + "\b" + name + "\bp" + std::to_string(seq), USER_LAYOUT_ORG,
                              false);
    }
    // Members are added in the order given. A test that needs several rooms must pass different
    // ids, because a second record with the default id 100 would refill the first room instead of
    // making another.
    std::shared_ptr<CRoomObj> Room(const std::string& kind, std::initializer_list<std::pair<int, bool>> members,
                                   const std::string& title = "", std::int64_t id = 100) {
        auto r = rooms.AddRoomRecord(RoomLine(std::to_string(id), kind, title), false);
        for (auto [seq, active] : members) r->AddMemberRecord(MemberLine(seq, active));
        return r;
    }
    COrgManger org;
    CRoomManager rooms;
};

// Kinds are compared whole and case-sensitively, so "s" and "MX" match nothing. The three answers
// are independent: "X" may send but is no talk room, and "N" is a group that may do neither.
TEST_F(RoomTest, KindTests) {
    struct Case {
        const char* kind;
        bool group, send, talk;
    } cases[] = {
        {"S", false, true, true}, {"M", true, true, true},    {"X", true, true, false},
        {"N", true, false, false}, {"s", false, false, false}, {"", false, false, false},
        {"MX", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsGroupRoom(c.kind), c.group) << c.kind;
        EXPECT_EQ(CanSendInRoom(c.kind), c.send) << c.kind;
        EXPECT_EQ(IsTalkRoom(c.kind), c.talk) << c.kind;
    }
}

TEST_F(RoomTest, RecordFieldsAnd64BitIds) {
    EXPECT_EQ(rooms.AddRoomRecord("1\bS\bt\bC\bx\bt\b1\b0\bY", false), nullptr);  // 9 fields
    // The refused line must not leave an empty room behind.
    EXPECT_EQ(rooms.GetCount(), 0);
    const std::string big = "9007199254740993";  // beyond 53 bits: must not go through double
    auto r = rooms.AddRoomRecord(RoomLine(big, "M", " Team ", "C", "a<b", "20240102", "N"), true);
    ASSERT_TRUE(r);
    CRoomInfo info = r->Snapshot();
    EXPECT_EQ(info.roomId, 9007199254740993LL);
    EXPECT_EQ(info.kind, "M");
    EXPECT_EQ(info.storedTitle, "Team");
    EXPECT_EQ(info.lastMsg, "a&lt;b");  // kind "C": escaped for the page
    EXPECT_EQ(info.lastMsgTime, "20240102");
    // No member was added, so this number comes from the record and not from the member list.
    EXPECT_EQ(info.memberCount, 3);
    EXPECT_EQ(info.unreadCount, 1);
    EXPECT_FALSE(info.field8);
    EXPECT_FALSE(info.active);
    EXPECT_TRUE(info.isNew);
    EXPECT_EQ(rooms.FindRoom(9007199254740993LL), r);
    // The neighbour one below is where the id would land if it were rounded to a double; it must
    // stay a different room.
    EXPECT_EQ(rooms.FindRoom(9007199254740992LL), nullptr);
    EXPECT_EQ(rooms.AddRoomRecord(RoomLine("-5", "S"), false)->GetRoomId(), -5);

    auto f = rooms.AddRoomRecord(RoomLine("7", "S", "", "F", "a<b.txt"), false);
    EXPECT_EQ(f->GetLastMsg(), "a<b.txt");  // other kinds stay unescaped
}

// The second argument counts only when the record creates a room. A later record for the same id
// refills the existing object and leaves its new flag alone.
TEST_F(RoomTest, ExistingRoomKeepsItsNewFlag) {
    auto r = rooms.AddRoomRecord(RoomLine("5", "S"), false);
    EXPECT_EQ(rooms.AddRoomRecord(RoomLine("5", "S", "t"), true), r);
    EXPECT_FALSE(r->IsNew());
    EXPECT_EQ(rooms.GetCount(), 1);
    auto n = rooms.FindOrAddRoom(6);
    EXPECT_TRUE(n->IsNew());
    EXPECT_EQ(rooms.FindOrAddRoom(6), n);
    // Reads the flag and clears it in one step, so of two callers only the first learns that the
    // room is new.
    EXPECT_TRUE(n->TakeNew());
    EXPECT_FALSE(n->TakeNew());
}

TEST_F(RoomTest, UpdateRoomRecordNeverRenamesARoom) {
    auto r = rooms.AddRoomRecord(RoomLine("5", "S", "old"), false);
    EXPECT_EQ(rooms.UpdateRoomRecord(5, RoomLine("5", "S", "new")), r);
    EXPECT_EQ(r->GetStoredTitle(), "new");
    // A record of another id goes to its own room; room 5 keeps id and title.
    auto other = rooms.UpdateRoomRecord(5, RoomLine("6", "M", "six"));
    ASSERT_TRUE(other);
    EXPECT_NE(other, r);
    EXPECT_EQ(r->GetRoomId(), 5);
    EXPECT_EQ(r->GetStoredTitle(), "new");
    EXPECT_EQ(rooms.FindRoom(6)->GetStoredTitle(), "six");
    auto added = rooms.UpdateRoomRecord(8, RoomLine("8", "S"), true);  // unknown: added
    EXPECT_EQ(added, rooms.FindRoom(8));
    EXPECT_TRUE(added->IsNew());
    // Too few fields give null and change nothing, so the count stays at rooms 5, 6 and 8.
    EXPECT_EQ(rooms.UpdateRoomRecord(5, "5\bS"), nullptr);
    EXPECT_EQ(rooms.GetCount(), 3);
    // The room's own SetData refuses another id too.
    EXPECT_FALSE(r->SetData(rectext::Split(RoomLine("9", "S"))));
    EXPECT_EQ(r->GetRoomId(), 5);
}

// An empty stored title is replaced by the names of the members other than the user given as
// second argument. Group rooms list their active members; one-to-one rooms also accept an inactive
// one.
TEST_F(RoomTest, TitleFromMembers) {
    auto one = Room("S", {{1, true}, {2, true}});
    EXPECT_EQ(one->GetTitle(org, 1, true), "Kim");
    EXPECT_EQ(one->GetTitle(org, 1, false), "");
    // Member 1 is the user and 99 has no name to show, which leaves nobody and brings up the
    // fallback text.
    auto alone = Room("S", {{1, true}, {99, true}}, "", 101);  // 99 is unknown
    EXPECT_EQ(alone->GetTitle(org, 1, true), "대화상대 없음");

    // A title of blanks counts as empty. Of the four members, 1 is the user and 3 is inactive, so
    // Kim and Park remain.
    auto group = Room("M", {{1, true}, {2, true}, {3, false}, {4, true}}, "   ", 102);
    EXPECT_EQ(group->GetTitle(org, 1, true), "Kim, Park");
    EXPECT_EQ(group->GetStoredTitle(), "");  // trimmed in place
    auto oneLeft = Room("S", {{1, true}, {3, false}}, "", 103);
    EXPECT_EQ(oneLeft->GetTitle(org, 1, true), "Lee");  // one-to-one rooms keep inactive members
    auto titled = Room("M", {{1, true}, {2, true}}, " Project ", 104);
    EXPECT_EQ(titled->GetTitle(org, 1, true), "Project");
}

TEST_F(RoomTest, PeerAndIdLists) {
    // The search passes over the user and the unknown 99 and ends at 3, although that member is
    // inactive.
    auto one = Room("S", {{1, true}, {99, true}, {3, false}});
    EXPECT_EQ(one->FindPeer(org, 1, true), 3);  // 99 unknown to the organisation
    EXPECT_EQ(one->GetPeerPhoto(org, 1, true), "p3");
    EXPECT_EQ(one->FindPeer(org, 1, false), 0);
    // The id lists do not ask the organisation, so 99 appears in both. This one leaves out the
    // user and keeps the inactive 3, as in titles of one-to-one rooms; the comma list below keeps
    // the user and drops 3.
    EXPECT_EQ(one->GetMemberIdText(1), "99\b3");
    EXPECT_EQ(one->GetActiveMemberIds(), "1,99");

    auto group = Room("M", {{1, true}, {2, true}, {3, false}}, "", 101);
    EXPECT_EQ(group->FindPeer(org, 1, true), 0);
    EXPECT_EQ(group->GetPeerPhoto(org, 1, true), "");
    EXPECT_EQ(group->GetMemberIdText(1), "2");  // inactive left out in group rooms
    // No member has id 0, so nobody is left out and the user appears too.
    EXPECT_EQ(group->GetMemberIdText(0), "1\b2");
    auto empty = Room("M", {}, "", 102);
    EXPECT_EQ(empty->GetMemberIdText(1), "");
    EXPECT_EQ(empty->GetActiveMemberIds(), "");
}

// A member is identified by its number. A second record with the same number refills the existing
// object, so pointers held by callers stay valid, and AddMember returns an existing member without
// reactivating it.
TEST_F(RoomTest, MembersAreAddedOnceAndRefilled) {
    auto r = Room("M", {});
    EXPECT_EQ(r->AddMemberRecord("5\ba\bb\bY"), nullptr);  // 4 fields: ignored
    auto m = r->AddMemberRecord(MemberLine(5, true, 10));
    EXPECT_EQ(r->AddMemberRecord(MemberLine(5, false, 12)), m);
    EXPECT_EQ(r->Members().GetCount(), 1);
    EXPECT_FALSE(r->GetMemberCopy(5)->flag);
    EXPECT_EQ(r->GetMemberCopy(5)->readMark, 12);
    EXPECT_EQ(r->AddMember(5), m);  // any activity
    auto n = r->AddMember(6);
    EXPECT_TRUE(n->flag);
    EXPECT_EQ(n->readMark, 0);
    EXPECT_EQ(r->FindMember(5, true), nullptr);
    EXPECT_EQ(r->FindMember(5, false), m);
    EXPECT_EQ(r->FindMember(7, false), nullptr);
    // The setters report whether the member exists and never add one, as the call for 7 shows.
    // Member 5 becomes active again here, which makes two active members with 6.
    EXPECT_TRUE(r->SetMemberState(5, true, 20));
    EXPECT_TRUE(r->SetMemberReadMark(6, 3));
    EXPECT_FALSE(r->SetMemberActive(7, true));
    EXPECT_EQ(r->CountActiveMembers(), 2);
    // The room line announced 3, so 2 shows that the record's number no longer stands once members
    // were added and counted.
    EXPECT_EQ(r->GetMemberCount(), 2);
    r->SetMemberActive(6, false);
    EXPECT_EQ(r->CountActiveMembers(), 1);
}

// A room matches when its kind is equal and its active members are exactly the given set, in any
// order. At first there is no match: room 1 has member 4 as well, and room 2 has the right members
// but the wrong kind.
TEST_F(RoomTest, FindRoomByMembers) {
    auto three = Room("M", {{2, true}, {3, true}, {4, true}}, "", 1);
    auto oneToOne = Room("S", {{2, true}, {3, true}}, "", 2);
    CNvUIntArray ids{2, 3};
    EXPECT_EQ(rooms.FindRoomByMembers("M", ids), nullptr);
    auto pair = Room("M", {{3, true}, {2, true}, {4, false}}, "", 3);
    EXPECT_EQ(rooms.FindRoomByMembers("M", ids), pair);  // inactive member 4 does not count
    auto newer = Room("M", {{2, true}, {3, true}}, "", 4);
    EXPECT_EQ(rooms.FindRoomByMembers("M", ids), newer);  // the newest wins
    EXPECT_EQ(rooms.FindRoomByMembers("S", ids), oneToOne);
    EXPECT_EQ(rooms.FindRoomByMembers("X", ids), nullptr);
    EXPECT_TRUE(three->HasSameActiveMembers(CNvUIntArray{4, 3, 2}));
    // Equal in size but not in content: 5 is not a member and 2 is missing.
    EXPECT_FALSE(three->HasSameActiveMembers(CNvUIntArray{4, 3, 5}));
}

TEST_F(RoomTest, LastMessageAndSortByTime) {
    auto a = rooms.AddRoomRecord(RoomLine("1", "S", "", "C", "x", "20240101"), false);
    auto b = rooms.AddRoomRecord(RoomLine("2", "S", "", "C", "x", "20240301"), false);
    auto c = rooms.AddRoomRecord(RoomLine("3", "S", "", "C", "x", "20240201"), false);
    auto d = rooms.AddRoomRecord(RoomLine("4", "S", "", "C", "x", "20240201"), false);
    // Rooms 3 and 4 share a time, so their order shows whether the sort is stable.
    rooms.SortByTime();
    std::vector<std::int64_t> order;
    rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) { order.push_back(r->GetRoomId()); });
    EXPECT_EQ(order, (std::vector<std::int64_t>{2, 3, 4, 1}));  // newest first, ties in arrival order
    EXPECT_FALSE(CompareRoomTime(a.get(), nullptr));
    EXPECT_FALSE(CompareRoomTime(nullptr, a.get()));
    // Equal times must compare false, as a sort predicate has to be a strict ordering; a null on
    // either side also compares false.
    EXPECT_FALSE(CompareRoomTime(c.get(), d.get()));

    // The arguments are kind, time, text and member count. As with records, only kind "C" is
    // escaped for the page; the "S" text below keeps its angle brackets.
    a->SetLastMessage("C", "20240401", "1 < 2\n", 5);
    EXPECT_EQ(a->GetLastMsg(), "1 &lt; 2<br />");
    EXPECT_EQ(a->GetMemberCount(), 5);
    a->SetLastMessage("S", "20240402", "<sticker>", 5);
    EXPECT_EQ(a->GetLastMsg(), "<sticker>");
    // Sorting changes the positions in the array, so a lookup by id must not depend on them.
    EXPECT_EQ(rooms.FindRoom(3), c);  // the index survives sorting
}

// Emptying the manager drops its references and its version text, not the rooms themselves: a
// caller's shared pointer keeps a room alive, and members can still be added to it.
TEST_F(RoomTest, SignOutKeepsHeldRoomsAlive) {
    auto r = Room("M", {{2, true}});
    rooms.SetVersion("v9");
    rooms.RemoveAll();
    EXPECT_EQ(rooms.GetVersion(), "");
    EXPECT_EQ(rooms.GetCount(), 0);
    EXPECT_EQ(rooms.FindRoom(100), nullptr);
    // The holder's room and its members stay usable.
    EXPECT_EQ(r->GetTitle(org, 1, true), "Kim");
    r->AddMember(3);
    EXPECT_EQ(r->Snapshot().members.size(), 2u);
}

}  // namespace
}  // namespace orvi

// The socket thread fills and refills the stores while the UI thread reads them, takes
// copies and holds records across a sign-out. Run under ThreadSanitizer and
// AddressSanitizer: any unguarded field access or dangling record shows there.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "messenger/core/stores/stores.h"

namespace orvi {
namespace {

// The loops and the final counts depend on these sizes together. Rounds 0 to 199 visit users 1 to
// 200 once each through round % kUsers + 1, so kRounds must stay at least kUsers or the closing
// checks for kUsers records fail.
constexpr int kUsers = 200;
constexpr int kRooms = 20;
constexpr int kRounds = 300;

// A user line whose name and e-mail carry the same generation, so a torn read shows.
std::string UserLine(int seq, int gen) {
    const std::string g = std::to_string(gen);
    // The readers drop the first letter and compare the rest, so "N12" and "E12" agree while "N12"
    // and "E13" count as torn. Both fields must keep a one-letter prefix: substr(1) throws on an
    // empty string.
    return std::to_string(seq) + "\bN" + g + "\bp\bgrade\bintro\bC01\b010\b100\bE" + g + "\bX\bdept" + g + "\bY";
}

std::string RoomLine(int id, int gen) {
    const std::string g = std::to_string(gen);
    return std::to_string(id) + "\bM\b\bC\bM" + g + "\bT" + g + "\b2\b0\bY\bY";
}

struct Stores {
    COrgManger org;
    CBuddyManager buddies;
    CRoomManager rooms;
    CTBuddyManager tbuddies;
    CStInfoTable status;
};

// The only writer of org, buddies, rooms and status. It sets done as its last act, which is what
// lets the reader loops end.
void SocketThread(Stores& s, std::atomic<bool>& done) {
    for (int round = 0; round < kRounds; ++round) {
        // The step of 7 gives users 1, 8 and so on up to 197, so the same 29 records are rewritten
        // in each round while readers may hold them.
        for (int u = 1; u <= kUsers; u += 7) s.org.AddPendingUserLine(UserLine(u, round));
        s.org.ApplyPending();
        // This comes before SetBuddy below, which looks up the same user with FindUser(b).
        s.org.AddUserRecord(UserLine(round % kUsers + 1, round), USER_LAYOUT_BUDDY, false);
        s.org.AddLinkRecord(std::to_string(round % 10) + "\b" + std::to_string(round % kUsers + 1) + "\bY\bY");
        s.org.AddDeptRecord(std::to_string(round % 10) + "\bD" + std::to_string(round) + "\bC\bD\b0\b0\b1\b1\bY");

        const int b = round % kUsers + 1;
        s.buddies.AddRecord(std::to_string(b) + "\bY\bY");
        s.buddies.SetBuddyFlags(b, round % 2 == 0, round % 2 == 0);
        s.buddies.SetBuddy(s.org.FindUser(b), true, true);

        for (int r = 1; r <= kRooms; ++r) {
            auto room = s.rooms.AddRoomRecord(RoomLine(r, round), round % 3 == 0);
            room->AddMemberRecord(std::to_string(r) + "\bx\by\bY\b" + std::to_string(round));
            room->AddMember(r + 1)->readMark;  // (the pointer alone is used)
            // Member r + 1 was added on the line above, so the state change has a record to work
            // on.
            room->SetMemberState(r + 1, round % 2 == 0, round);
            // Time and text carry the same round after their first letter. The readers compare
            // them in one Snapshot, so the two have to change together.
            room->SetLastMessage("C", "T" + std::to_string(round), "M" + std::to_string(round), 2);
            room->CountActiveMembers();
        }
        s.rooms.SortByTime();
        s.status.SetUserStatusInfo(b, round % 2 ? "O" : "A", "", "X");
        s.status.ReplaceStInfo({std::to_string(b), "N", "X", "X", "X"});  // as every buddy list does

        // Happens six times, at rounds 49, 99 and so on to 299. The org and status stores are not
        // cleared, so their counts can be checked exactly at the end.
        if (round % 50 == 49) {  // sign-out and sign-in again
            s.rooms.RemoveAll();
            s.buddies.RemoveAll();
        }
    }
    done = true;
}

// Runs on two threads at once. Mismatches go into the shared atomic counter and are checked once
// after the joins. Many results are dropped because the calls are made for the sanitizers to
// watch.
void UiThread(Stores& s, std::atomic<bool>& done, std::atomic<int>& torn) {
    std::shared_ptr<CRoomObj> held;
    std::shared_ptr<CUserObj> heldUser;
    int i = 0;
    while (!done.load()) {
        ++i;
        const int seq = i % kUsers + 1;
        // A copy belongs to this thread, so its fields are compared without a guard.
        if (auto copy = s.org.GetUserCopy(seq)) {
            if (copy->name.substr(1) != copy->email.substr(1)) ++torn;
        }
        if (auto u = s.org.FindUser(seq)) {
            // This is the live record the writer also changes, so the guard must cover both field
            // reads. It is declared inside the block and is released before u lets go of the
            // record.
            RecordGuard g = u->Guard();
            if (u->name.substr(1) != u->email.substr(1)) ++torn;
            heldUser = u;
        }
        s.org.GetUserDeptName(seq);
        s.buddies.IsBuddy(seq);
        if (auto b = s.buddies.GetBuddyCopy(seq)) (void)b->favourite;

        if (auto room = s.rooms.FindRoom(i % kRooms + 1)) {
            CRoomInfo info = room->Snapshot();
            if (info.lastMsg.substr(1) != info.lastMsgTime.substr(1)) ++torn;
            room->GetTitle(s.org, 1, true);
            room->GetMemberIdText(1);
            room->FindPeer(s.org, 1, true);
            if (i % 5 == 0) held = room;  // kept across sign-outs
        }
        // Usually a room from an earlier pass, possibly already removed from the store. The
        // shared_ptr keeps it alive, and its methods must still work.
        if (held) {
            held->GetActiveMemberIds();
            held->Snapshot();
        }
        s.rooms.FindRoomByMembers("M", CNvUIntArray{static_cast<unsigned>(seq)});
        s.rooms.Rooms().ForEach([](const std::shared_ptr<CRoomObj>& r) { r->GetLastMsgTime(); });
        // Every record read whole through the store's walk as well.
        s.org.Users().ForEach([&](const std::shared_ptr<CUserObj>& u) {
            RecordGuard g = u->Guard();
            if (u->name.substr(1) != u->email.substr(1)) ++torn;
        });

        // The chat windows' referrer lists against the buddy store being written.
        s.tbuddies.AddRefs(s.buddies, static_cast<unsigned>(i % 3), CNvUIntArray{static_cast<unsigned>(seq)});
        s.tbuddies.MarkSubscribed();
        if (i % 4 == 0) {
            s.tbuddies.RemoveRefs(static_cast<unsigned>(i % 3), CNvUIntArray{static_cast<unsigned>(seq)});
            s.tbuddies.RemoveUnreferenced();
        }
        _ST_INFO st;
        s.status.GetUserStatusInfo(seq, st);
    }
    // Stays null if the writer finished before this thread found a user.
    if (heldUser) {
        RecordGuard g = heldUser->Guard();
        EXPECT_FALSE(heldUser->name.empty());
    }
}

TEST(StoresStressTest, SocketThreadWritesWhileUiThreadReads) {
    Stores s;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread socket([&] { SocketThread(s, done); });
    std::thread ui([&] { UiThread(s, done, torn); });
    std::thread ui2([&] { UiThread(s, done, torn); });  // a second reader (a worker, a pop-up)
    // The socket thread is joined first because the readers loop until it sets done. All three are
    // joined before s is inspected or destroyed.
    socket.join();
    ui.join();
    ui2.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(s.org.Users().GetCount(), kUsers);  // one record per identity
    EXPECT_EQ(s.status.GetCount(), kUsers);       // one presence record per user
    // Only an upper bound, since RemoveAll empties the rooms during the run.
    EXPECT_LE(s.rooms.GetCount(), kRooms);
    std::set<std::int64_t> ids;
    s.rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) { ids.insert(r->GetRoomId()); });
    // A room stored twice under one id would make the set smaller than the count.
    EXPECT_EQ(static_cast<int>(ids.size()), s.rooms.GetCount());
}

TEST(StoresStressTest, ConcurrentAddsNeverDuplicate) {
    CPtrArrayEx<CUserObj> a;
    // Four threads add this one pointer 2000 times in total, and the array must end with a single
    // entry.
    auto shared = std::make_shared<CUserObj>();
    COrgManger org;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                a.Add(shared);
                // i % 50 gives keys 0 to 49, so 2000 adds from four threads compete for 50
                // records. A lookup and insert that were not one step could let two threads both
                // create the same key.
                org.AddUserRecord(std::to_string(i % 50) + "\bname\bphoto", USER_LAYOUT_ORG, false);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(org.Users().GetCount(), 50);
}

}  // namespace
}  // namespace orvi

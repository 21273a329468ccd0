#include <gtest/gtest.h>

#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/status_table.h"
#include "messenger/core/stores/tbuddy_manager.h"

namespace orvi {
namespace {

std::vector<unsigned int> Refs(const CTBuddyManager& t, int user) {
    auto rec = t.GetRecordCopy(user);
    return rec ? rec->referrers.Values() : std::vector<unsigned int>{};
}

TEST(ReferrerStoreTest, AddAndRemoveReferrers) {
    CBuddyManager buddies;
    buddies.AddRecord("2\bN\bY");  // active buddy
    buddies.AddRecord("3\bN\bN");  // buddy record with is-buddy cleared
    CTBuddyManager t;

    t.AddRefs(buddies, 7, CNvUIntArray{2, 3, 4});
    t.AddRefs(buddies, 7, CNvUIntArray{4});
    EXPECT_FALSE(t.HasUser(2));  // the server reports active buddies by itself
    EXPECT_EQ(Refs(t, 3), (std::vector<unsigned int>{7}));
    EXPECT_EQ(Refs(t, 4), (std::vector<unsigned int>{7}));  // once, though added twice
    t.AddRefsFromText(buddies, 8, "4\b5\b");
    EXPECT_EQ(Refs(t, 4), (std::vector<unsigned int>{7, 8}));
    EXPECT_FALSE(t.HasUser(0));  // the trailing separator named nobody
    EXPECT_EQ(t.Records().GetCount(), 3);

    t.AddRefs(buddies, 9, CNvUIntArray{});
    t.AddRefsFromText(buddies, 9, "");
    EXPECT_EQ(t.Records().GetCount(), 3);

    t.RemoveRefs(99, CNvUIntArray{4});  // a referrer the record does not hold
    EXPECT_EQ(Refs(t, 4), (std::vector<unsigned int>{7, 8}));
    t.RemoveRefsFromText(7, "4\b3\b77");
    EXPECT_EQ(Refs(t, 4), (std::vector<unsigned int>{8}));
    EXPECT_TRUE(t.HasUser(3));  // the last referrer gone: the record stays, empty
    EXPECT_TRUE(Refs(t, 3).empty());
}

TEST(ReferrerStoreTest, ListsDriveSubscriptions) {
    CBuddyManager buddies;
    CTBuddyManager t;
    t.AddRefs(buddies, 1, CNvUIntArray{10, 11});
    EXPECT_EQ(t.MarkSubscribed(), (std::vector<int>{10, 11}));  // one subscribe with both
    EXPECT_TRUE(t.MarkSubscribed().empty());                    // nothing new
    t.AddRefs(buddies, 2, CNvUIntArray{11, 12});
    EXPECT_EQ(t.MarkSubscribed(), (std::vector<int>{12}));

    // Window 1 closes: user 10 is needed by nobody; 11 is still held by window 2.
    t.RemoveRefs(1, CNvUIntArray{10, 11});
    EXPECT_EQ(t.RemoveUnreferenced(), (std::vector<int>{10}));
    EXPECT_FALSE(t.HasUser(10));
    t.RemoveRefs(2, CNvUIntArray{11, 12});
    EXPECT_EQ(t.RemoveUnreferenced(), (std::vector<int>{11, 12}));
    EXPECT_EQ(t.Records().GetCount(), 0);
    // A user who comes back is subscribed again.
    t.AddRefs(buddies, 3, CNvUIntArray{10});
    EXPECT_EQ(t.MarkSubscribed(), (std::vector<int>{10}));
}

TEST(ReferrerStoreTest, RemoveUnreferencedCases) {
    // Users 1..n with referrer 1 each; then the referrer is taken from the listed users.
    // The pass returns the emptied users in array order, keeps the rest in their order
    // and leaves every lookup right (a removed user can come back).
    struct Case {
        const char* what;
        int users;
        std::vector<unsigned int> emptied;
    } cases[] = {
        {"empty store", 0, {}},
        {"nobody emptied", 4, {}},
        {"everybody emptied", 4, {1, 2, 3, 4}},
        {"first and last", 5, {1, 5}},
        {"every other one", 8, {2, 4, 6, 8}},
        {"a run in the middle", 6, {3, 4, 5}},
        {"listed out of order", 6, {5, 2}},
    };
    CBuddyManager buddies;
    for (const auto& c : cases) {
        CTBuddyManager t;
        CNvUIntArray all;
        for (int u = 1; u <= c.users; ++u) all.Add(static_cast<unsigned int>(u));
        t.AddRefs(buddies, 1, all);
        CNvUIntArray emptied;
        for (unsigned int u : c.emptied) emptied.Add(u);
        t.RemoveRefs(1, emptied);
        std::vector<int> want, left;
        for (int u = 1; u <= c.users; ++u) {
            if (emptied.Contains(static_cast<unsigned int>(u)))
                want.push_back(u);
            else
                left.push_back(u);
        }
        EXPECT_EQ(t.RemoveUnreferenced(), want) << c.what;
        std::vector<int> order;
        t.Records().ForEach([&](const std::shared_ptr<CTBuddyObj>& r) { order.push_back(r->key); });
        EXPECT_EQ(order, left) << c.what;
        for (int u = 1; u <= c.users; ++u) EXPECT_EQ(t.HasUser(u), !emptied.Contains(static_cast<unsigned int>(u))) << c.what << " " << u;
        EXPECT_TRUE(t.RemoveUnreferenced().empty()) << c.what;
        if (!c.emptied.empty()) {
            const int back = static_cast<int>(c.emptied[0]);
            t.AddRefs(buddies, 2, CNvUIntArray{static_cast<unsigned int>(back)});
            EXPECT_EQ(Refs(t, back), (std::vector<unsigned int>{2})) << c.what;
        }
    }
}

TEST(StatusTableTest, UpdatesKeepNonEmptyLetters) {
    CStInfoTable table;
    EXPECT_EQ(table.FindStInfo("5"), -1);
    EXPECT_EQ(table.AddStInfo({"5", "Kim", "X", "X", "O"}), 0);
    table.SetUserStatusInfo(5, "O", "", "");  // empty phone and mobile: kept
    _ST_INFO got;
    ASSERT_TRUE(table.GetUserStatusInfo(5, got));
    EXPECT_EQ(got.name, "Kim");
    EXPECT_EQ(got.pcStatus, "O");
    EXPECT_EQ(got.phoneStatus, "X");
    EXPECT_EQ(got.mobileStatus, "O");

    // An update for a user without a record creates one with an empty name.
    EXPECT_EQ(table.SetUserStatusInfo(6, "A", "", "X"), 1);
    ASSERT_TRUE(table.GetStInfo("6", got));
    EXPECT_EQ(got.name, "");
    EXPECT_EQ(got.pcStatus, "A");
    EXPECT_EQ(got.phoneStatus, "");

    // SetOrUpdateStInfo never changes key or name.
    table.SetOrUpdateStInfo({"5", "Other", "", "B", ""});
    table.GetStInfo("5", got);
    EXPECT_EQ(got.name, "Kim");
    EXPECT_EQ(got.phoneStatus, "B");
}

TEST(StatusTableTest, RepeatedKeysUseTheOlderRecord) {
    CStInfoTable table;
    table.AppendStInfo({"5", "Kim", "X", "X", "X"});
    table.AppendStInfo({"5", "Kim", "X", "X", "O"});  // the buddy list came twice
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.FindStInfo("5"), 0);
    table.SetStInfo("5", "O", "", "");
    auto all = table.Snapshot();
    EXPECT_EQ(all[0].pcStatus, "O");
    EXPECT_EQ(all[1].pcStatus, "X");
    _ST_INFO got;
    table.GetStInfo("5", got);
    EXPECT_EQ(got.mobileStatus, "X");
    EXPECT_EQ(table.FindStInfo("05"), -1);  // keys compare exactly
}

TEST(StatusTableTest, ReplacingKeepsOneRecordPerKey) {
    CStInfoTable table;
    EXPECT_EQ(table.ReplaceStInfo({"5", "Kim", "X", "X", "X"}), 0);
    table.SetStInfo("5", "O", "O", "");
    EXPECT_EQ(table.ReplaceStInfo({"7", "Lee", "X", "X", "X"}), 1);
    // The next seed of user 5 replaces every text of its record.
    EXPECT_EQ(table.ReplaceStInfo({"5", "Kim Minjun", "X", "X", "O"}), 0);
    EXPECT_EQ(table.GetCount(), 2);
    _ST_INFO got;
    ASSERT_TRUE(table.GetStInfo("5", got));
    EXPECT_EQ(got.name, "Kim Minjun");
    EXPECT_EQ(got.pcStatus, "X");
    EXPECT_EQ(got.phoneStatus, "X");
    EXPECT_EQ(got.mobileStatus, "O");
}

TEST(StatusTableTest, MissingRecordLeavesTheOutputAlone) {
    CStInfoTable table;
    _ST_INFO got{"k", "n", "a", "b", "c"};
    EXPECT_FALSE(table.GetUserStatusInfo(9, got));
    EXPECT_EQ(got.key, "k");
    EXPECT_EQ(got.mobileStatus, "c");
}

TEST(StatusTableTest, ProcessWideTable) {
    SetStInfoTable(nullptr);
    _ST_INFO got;
    EXPECT_EQ(SetUserStatusInfo(1, "O", "", ""), -1);  // no table yet: nothing happens
    EXPECT_FALSE(GetUserStatusInfo(1, got));
    EXPECT_EQ(FindStInfo("1"), -1);
    auto table = std::make_shared<CStInfoTable>();
    SetStInfoTable(table);
    AppendStInfo({"1", "Kim", "X", "X", "X"});
    EXPECT_EQ(AddStInfo({"2", "Lee", "X", "X", "X"}), 1);
    EXPECT_EQ(SetUserStatusInfo(1, "O", "", ""), 0);
    EXPECT_EQ(SetStInfo("2", "", "O", ""), 1);
    EXPECT_EQ(SetOrUpdateStInfo({"3", "", "A", "", ""}), 2);
    ASSERT_TRUE(GetUserStatusInfo(1, got));
    EXPECT_EQ(got.pcStatus, "O");
    ASSERT_TRUE(GetStInfo("2", got));
    EXPECT_EQ(got.phoneStatus, "O");
    EXPECT_EQ(FindStInfo("3"), 2);
    SetStInfoTable(nullptr);
    EXPECT_EQ(table->GetCount(), 3);
}

}  // namespace
}  // namespace orvi

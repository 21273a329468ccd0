/*
 * Feeds separator-delimited lines to the SetData of each record type and checks how many fields it
 * demands, where each field lands and what a short line leaves untouched. User records are the
 * special case: the layout decides what the fields from 10 on mean, and a refused line may still
 * have filled the earlier ones. The last tests cover the helpers around records: which kinds may
 * be deleted, the null-tolerant match predicates and copies that do not share the source's lock.
 */
#include <gtest/gtest.h>

#include "messenger/core/stores/data_obj.h"
#include "messenger/core/stores/record_text.h"

namespace orvi {
namespace {

// Split's default separator is the backspace character, so each \b in the lines below is a field
// boundary.
CStringArray F(const std::string& line) { return rectext::Split(line); }

// The first n fields of a full user record text.
CStringArray UserFields(std::size_t n) {
    // Sixteen fields, indexes 0 to 15. Values such as "t11" carry their own index, so a failed
    // comparison shows which field was read by mistake.
    CStringArray all{"12", "Kim", "p.png", "Manager", "hi", "C01", "010", "1234",
                     "k@x", "O", "Sales", "t11", "Y", "t13", "Corp", "t15"};
    all.resize(n);
    return all;
}

// Three fields are the minimum, and the count is checked before anything is assigned: the
// two-field line leaves the old code in place.
TEST(RecordsTest, Company) {
    CCompObj c;
    c.code = "keep";
    EXPECT_FALSE(c.SetData(F("C01\bOrvi")));
    EXPECT_EQ(c.code, "keep");  // nothing taken
    EXPECT_TRUE(c.SetData(F(" C01 \b 오르비 \bN")));
    EXPECT_EQ(c.code, "C01");
    EXPECT_EQ(c.name, "오르비");
    EXPECT_FALSE(c.flag);
    EXPECT_EQ(c.key, 0);
    EXPECT_EQ(c.type, DATA_COMP);
}

TEST(RecordsTest, Department) {
    CDeptObj d;
    // Eight fields, one short of the nine needed; the missing last one is the flag.
    EXPECT_FALSE(d.SetData(F("5\bSales\bC01\bD\b1\b2\b003\b4")));
    EXPECT_EQ(d.key, 0);
    EXPECT_TRUE(d.SetData(F("5\bSales\bC01\bD\b1\b2\b003\b4\bY")));
    EXPECT_EQ(d.key, 5);
    EXPECT_EQ(d.name, "Sales");
    EXPECT_EQ(d.compCode, "C01");
    EXPECT_EQ(d.deptKind, "D");
    EXPECT_EQ(d.headOfficeSeq, 1);
    EXPECT_EQ(d.parentSeq, 2);
    EXPECT_EQ(d.listOrder, "003");  // kept as text
    EXPECT_EQ(d.listDepth, 4);
    EXPECT_TRUE(d.flag);
    // Non-numeric numbers read as 0, never fail.
    EXPECT_TRUE(d.SetData(F("x\bA\bC\bD\bq\b-\b\bz\bN")));
    EXPECT_EQ(d.key, 0);
    EXPECT_EQ(d.parentSeq, 0);
    EXPECT_FALSE(d.flag);
}

// A user line is taken in stages. With fewer than three fields nothing changes; from three on,
// key, name and photo are filled; fields 3 to 9 are taken only as a whole group, which also sets
// complete. The result is a separate matter: it says whether the minimum of the layout was
// reached.
TEST(RecordsTest, UserCommonFieldsAndShortLines) {
    CUserObj u;
    EXPECT_FALSE(u.SetData(F("12\bKim"), USER_LAYOUT_ORG, false));
    EXPECT_EQ(u.key, 0);  // nothing taken

    // Nine fields lack index 9, so grade stays empty although field 3, "Manager", was in the line.
    EXPECT_FALSE(u.SetData(UserFields(9), USER_LAYOUT_ORG, false));
    EXPECT_EQ(u.key, 12);
    EXPECT_EQ(u.name, "Kim");
    EXPECT_EQ(u.photoPath, "p.png");
    EXPECT_FALSE(u.complete);
    EXPECT_EQ(u.grade, "");

    // Stray separators: empty fields, still no crash.
    CUserObj v;
    EXPECT_FALSE(v.SetData(F("\b\b"), USER_LAYOUT_PROFILE, false));
    EXPECT_EQ(v.key, 0);
    EXPECT_EQ(v.name, "");
}

TEST(RecordsTest, UserLayouts) {
    struct Want {
        bool result;
        bool flag;
        const char* deptText;
        // The source depends on the layout: field 10 ("Sales") for the organisation list, field 11
        // ("t11") for the full profile.
        const char* text10or11;
        // Field 13 for the full profile, but field 14 for buddy list and room detail, which is why
        // "Corp" turns up here in those rows.
        const char* text13or14;
        // Field 14 for the full profile and field 15 for the buddy list. The room detail row has
        // 15 fields, so its index 15 does not exist and the text stays empty.
        const char* companyText;
    };
    struct Case {
        int layout;
        std::size_t fields;
        // Passed as the third argument of SetData; true makes the user active whatever the line
        // says.
        bool force;
        Want want;
    } cases[] = {
        // Organisation list: minimum 12 (field 10 text, field 11 flag).
        {USER_LAYOUT_ORG, 11, false, {false, true, "", "", "", ""}},
        {USER_LAYOUT_ORG, 12, false, {true, false, "", "Sales", "", ""}},  // flag = field 11 "t11"
        // Full profile: minimum 11; later fields when present.
        {USER_LAYOUT_PROFILE, 10, true, {false, true, "", "", "", ""}},
        {USER_LAYOUT_PROFILE, 11, true, {true, true, "Sales", "", "", ""}},
        {USER_LAYOUT_PROFILE, 15, false, {true, true, "Sales", "t11", "t13", "Corp"}},
        // Buddy list and room detail: field 13 flag, 14 text, 15 company.
        {USER_LAYOUT_BUDDY, 11, false, {true, true, "Sales", "", "", ""}},
        {USER_LAYOUT_BUDDY, 16, false, {true, false, "Sales", "", "Corp", "t15"}},
        {USER_LAYOUT_DETAIL, 15, false, {true, false, "Sales", "", "Corp", ""}},
        // Room member list: field 10 only.
        {USER_LAYOUT_MEMBER, 16, false, {true, true, "Sales", "", "", ""}},
        {USER_LAYOUT_MEMBER, 10, false, {false, true, "", "", "", ""}},
    };
    for (const auto& c : cases) {
        CUserObj u;
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << ", " << c.fields << " fields");
        EXPECT_EQ(u.SetData(UserFields(c.fields), c.layout, c.force), c.want.result);
        EXPECT_TRUE(u.complete);  // fields 3 to 9 were there in every case
        EXPECT_EQ(u.mobileStatus, "O");
        EXPECT_EQ(u.email, "k@x");
        EXPECT_EQ(u.flag, c.want.flag);
        EXPECT_EQ(u.deptText, c.want.deptText);
        EXPECT_EQ(u.text10or11, c.want.text10or11);
        EXPECT_EQ(u.text13or14, c.want.text13or14);
        EXPECT_EQ(u.companyText, c.want.companyText);
    }
}

TEST(RecordsTest, UserProfileFlagAndForcedActivity) {
    CStringArray f = UserFields(13);
    // Field 12 holds the activity flag in the full profile. The same line is read twice below, and
    // only the forced call turns this "N" into an active user.
    f[12] = "N";
    CUserObj u;
    EXPECT_TRUE(u.SetData(f, USER_LAYOUT_PROFILE, false));
    EXPECT_FALSE(u.flag);
    EXPECT_TRUE(u.SetData(f, USER_LAYOUT_PROFILE, true));
    EXPECT_TRUE(u.flag);
    // A layout-1 line of 11 fields leaves field 10's text and the flag as they were.
    CUserObj o;
    // Both values differ from those of a fresh record, so a SetData that reset them would be
    // noticed.
    o.flag = false;
    o.text10or11 = "old";
    EXPECT_FALSE(o.SetData(UserFields(11), USER_LAYOUT_ORG, false));
    EXPECT_FALSE(o.flag);
    EXPECT_EQ(o.text10or11, "old");
    EXPECT_TRUE(o.complete);
}

TEST(RecordsTest, UserIntroMasksBelSegments) {
    CStringArray f = UserFields(11);
    f[4] = "a\x07" "b\x07" "c";
    CUserObj u;
    // Eleven fields are enough for this layout, and the intro is masked while the record is being
    // filled, not when it is shown.
    u.SetData(f, USER_LAYOUT_MEMBER, false);
    EXPECT_EQ(u.intro, "a□c");
}

TEST(RecordsTest, UserCopyFrom) {
    CUserObj src;
    // Sixteen fields under the profile layout give the source a department, a field 13 text and a
    // company, so the empty values in dst below mean "not copied" and not "never set".
    src.SetData(UserFields(16), USER_LAYOUT_PROFILE, false);
    CUserObj dst;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.key, 12);
    EXPECT_EQ(dst.name, "Kim");
    EXPECT_EQ(dst.mobileStatus, "O");
    EXPECT_EQ(dst.text10or11, "t11");
    EXPECT_FALSE(dst.complete);  // not copied
    EXPECT_EQ(dst.deptText, "");
    EXPECT_EQ(dst.text13or14, "");
    EXPECT_EQ(dst.companyText, "");
}

// The minimums are 4 fields for a link, 3 for a buddy, 5 for a room member and 6 for an event.
// Each type first gets a line one field short and must keep key 0, so a caller never sees a
// half-filled record.
TEST(RecordsTest, LinkBuddyMemberEventShortAndFull) {
    CLinkObj l;
    EXPECT_FALSE(l.SetData(F("3\b9\bY")));
    EXPECT_EQ(l.key, 0);
    EXPECT_TRUE(l.SetData(F("3\b9\bY\bN")));
    EXPECT_EQ(l.key, 3);
    EXPECT_EQ(l.userSeq, 9);
    EXPECT_TRUE(l.primary);
    EXPECT_FALSE(l.flag);
    EXPECT_EQ(l.field4Text, "");
    // The fifth field of a link is optional: without it the line is still accepted and field4Text
    // stays empty.
    EXPECT_TRUE(l.SetData(F("3\b9\bN\bY\bextra")));
    EXPECT_EQ(l.field4Text, "extra");
    EXPECT_FALSE(l.primary);

    CBuddyObj b;
    EXPECT_FALSE(b.SetData(F("4\bY")));
    EXPECT_EQ(b.key, 0);
    EXPECT_TRUE(b.SetData(F("4\bY\bN")));
    EXPECT_EQ(b.key, 4);
    EXPECT_TRUE(b.favourite);
    EXPECT_FALSE(b.flag);

    CRoomUserObj m;
    EXPECT_FALSE(m.SetData(F("8\bKim\bp\bY")));
    EXPECT_EQ(m.key, 0);
    EXPECT_TRUE(m.SetData(F("8\bKim\bp\bN\b41")));
    EXPECT_EQ(m.key, 8);
    EXPECT_FALSE(m.flag);
    EXPECT_EQ(m.readMark, 41);

    CEventObj e;
    EXPECT_FALSE(e.SetData(F("1\bC\b8\b2024\bhi")));
    EXPECT_EQ(e.key, 0);
    // A fresh event has to be changed here first, or the last check could not tell an untouched
    // flag from one that was set.
    e.flag = false;
    EXPECT_TRUE(e.SetData(F("100\bF\b8\b20240101\b<file>\b7")));
    EXPECT_EQ(e.key, 100);
    EXPECT_EQ(e.kind, "F");
    EXPECT_EQ(e.senderSeq, 8);
    EXPECT_EQ(e.sendTime, "20240101");
    EXPECT_EQ(e.message, "<file>");  // events are not escaped here
    EXPECT_EQ(e.extra, 7);
    EXPECT_FALSE(e.flag);  // SetData leaves the event's flag alone
}

TEST(RecordsTest, Contact) {
    CContactObj c;
    EXPECT_FALSE(c.SetData(F("1\bp\bLee\bDev\bM010\bO02\b\b\b\bA")));  // 10 fields
    EXPECT_EQ(c.key, 0);
    EXPECT_EQ(c.name, "");
    // Fields 4 to 8 go to phones[0] to phones[4], so the three empty pieces after "O02" are phones
    // 2 to 4, and "A" and "B" are fields 9 and 10. Field 11 is present but not taken, which leaves
    // extraC empty.
    EXPECT_TRUE(c.SetData(F("1\bp\bLee\bDev\bM010\bO02\b\b\b\bA\bB\bC-ignored")));
    EXPECT_EQ(c.key, 1);
    EXPECT_EQ(c.photoPath, "p");
    EXPECT_EQ(c.name, "Lee");
    EXPECT_EQ(c.secondLine, "Dev");
    EXPECT_EQ(c.phones[0], "M010");
    EXPECT_EQ(c.phones[1], "O02");
    EXPECT_EQ(c.phones[4], "");
    EXPECT_EQ(c.extraA, "A");
    EXPECT_EQ(c.extraB, "B");
    EXPECT_EQ(c.extraC, "");
}

// Unlike the other records, this one collects: each SetData adds its first field to referrers and
// replaces nothing. A repeated number is accepted with true but stored once, so 5, 5, 6 leaves {5,
// 6}.
TEST(RecordsTest, ReferrerRecord) {
    CTBuddyObj t;
    EXPECT_EQ(t.type, DATA_TBUDDY);
    EXPECT_FALSE(t.SetData({}));
    EXPECT_TRUE(t.SetData({"5"}));
    EXPECT_TRUE(t.SetData({"5"}));
    EXPECT_TRUE(t.SetData({"6"}));
    EXPECT_EQ(t.referrers.Values(), (std::vector<unsigned int>{5, 6}));
}

// A true result means that there was an object, not that it was released. For a deletable kind the
// caller's pointer is cleared; an event keeps its pointer even though the call returns true.
TEST(RecordsTest, DeleteDataObjKinds) {
    std::shared_ptr<CDataObj> none;
    EXPECT_FALSE(DeleteDataObj(none));
    std::shared_ptr<CDataObj> user = std::make_shared<CUserObj>();
    EXPECT_TRUE(DeleteDataObj(user));
    EXPECT_EQ(user, nullptr);
    std::shared_ptr<CDataObj> ev = std::make_shared<CEventObj>();
    EXPECT_TRUE(DeleteDataObj(ev));
    EXPECT_NE(ev, nullptr);  // kind 11 is not the stores' to delete
    for (int k : {4, 8, 11, -1}) EXPECT_FALSE(IsDeletableKind(k)) << k;
    for (int k : {0, 1, 2, 3, 5, 6, 7, 9, 10}) EXPECT_TRUE(IsDeletableKind(k)) << k;
}

// The arguments are what a fresh record would match, such as key 0 or an empty code, so the
// refusal can come only from the null pointer.
TEST(RecordsTest, PredicatesRefuseNull) {
    EXPECT_FALSE(MatchKey(nullptr, 0));
    EXPECT_FALSE(MatchCompCode(nullptr, ""));
    EXPECT_FALSE(MatchLink(nullptr, 0, 0));
    EXPECT_FALSE(MatchPrimaryLink(nullptr, 0));
    EXPECT_FALSE(MatchMember(nullptr, 0, false));
    CRoomUserObj m;
    m.key = 3;
    m.flag = false;
    EXPECT_TRUE(MatchMember(&m, 3, false));
    EXPECT_FALSE(MatchMember(&m, 3, true));
    CLinkObj l;
    l.key = 1;
    l.userSeq = 2;
    EXPECT_TRUE(MatchLink(&l, 1, 2));
    // User 2 matches, but the link is not yet marked primary. The predicate takes no link key,
    // just the user.
    EXPECT_FALSE(MatchPrimaryLink(&l, 2));
    l.primary = true;
    EXPECT_TRUE(MatchPrimaryLink(&l, 2));
}

// A copy carries the values but no lock, so its holder can read it without involving the store.
// Copying an empty pointer gives an empty pointer.
TEST(RecordsTest, CopiesAreDetachedFromTheStoreLock) {
    auto u = std::make_shared<CUserObj>();
    u->AttachLock(std::make_shared<RecordLock>());
    u->name = "Kim";
    auto copy = CopyRecord(u);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Kim");
    EXPECT_EQ(copy->GetLock(), nullptr);
    EXPECT_FALSE(CopyRecord(std::shared_ptr<CUserObj>()));
}

}  // namespace
}  // namespace orvi

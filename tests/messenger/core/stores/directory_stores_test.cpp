#include "messenger/core/stores/directory_stores.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

// An organisation-list user line (layout 1, 12 fields).
std::string OrgUser(int seq, const std::string& name, const std::string& dept = "", const char* active = "Y") {
    return std::to_string(seq) + "\b" + name + "\bp" + std::to_string(seq) +
           ".png\bStaff\bhello\bC01\b010\b100\bu@x\bX\b" + dept + "\b" + active;
}
std::string DeptLine(int seq, const std::string& name) {
    return std::to_string(seq) + "\b" + name + "\bC01\bD\b0\b0\b001\b1\bY";
}
std::string LinkLine(int dept, int user, bool primary) {
    return std::to_string(dept) + "\b" + std::to_string(user) + "\b" + (primary ? "Y" : "N") + "\bY";
}

TEST(CompStoreTest, OneRecordPerCodeAndPendingLines) {
    CCompManger comps;
    EXPECT_EQ(comps.AddRecord("C01\bOrvi"), nullptr);  // too short: nothing created
    auto a = comps.AddRecord("C01\bOrvi\bY");
    auto b = comps.AddRecord("C01\bOrvi Korea\bY");
    EXPECT_EQ(a, b);
    EXPECT_EQ(comps.Companies().GetCount(), 1);
    EXPECT_EQ(comps.GetCompName("C01"), "Orvi Korea");
    EXPECT_EQ(comps.GetCompName("c01"), "");  // exact, case-sensitive
    EXPECT_EQ(comps.GetCompName("none"), "");

    comps.AddPendingLine("C02\bSecond\bY");
    comps.AddPendingLine("C03\bThird\bN");
    comps.AddPendingLine("C02\bSecond again\bY");
    EXPECT_EQ(comps.FindByCode("C02"), nullptr);  // not before the list is complete
    comps.ApplyPending();
    EXPECT_EQ(comps.GetPendingCount(), 0);
    EXPECT_EQ(comps.Companies().GetCount(), 3);
    EXPECT_EQ(comps.GetCompName("C02"), "Second again");
    auto c3 = comps.GetCompCopy("C03");
    ASSERT_TRUE(c3);
    EXPECT_FALSE(c3->flag);

    comps.SetVersion("7");
    comps.RemoveAll();
    EXPECT_EQ(comps.GetVersion(), "");
    EXPECT_EQ(comps.FindByCode("C01"), nullptr);
    EXPECT_EQ(a->name, "Orvi Korea");  // a holder keeps its record
}

TEST(OrgStoreTest, AddUserRefillsOneRecord) {
    COrgManger org;
    EXPECT_EQ(org.AddUserRecord("5\bKim", USER_LAYOUT_ORG, false), nullptr);
    auto u = org.AddUserRecord("5\bKim\bp", USER_LAYOUT_ORG, false);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->complete);  // short line: the record stays with what it took
    auto again = org.AddUserRecord(OrgUser(5, "Kim Minsu"), USER_LAYOUT_ORG, false);
    EXPECT_EQ(again, u);
    EXPECT_EQ(org.Users().GetCount(), 1);
    EXPECT_EQ(org.GetUserName(5), "Kim Minsu");
    EXPECT_TRUE(org.GetUserCopy(5)->complete);
    EXPECT_EQ(org.FindUser(6), nullptr);
    EXPECT_FALSE(org.GetUserCopy(6));
    // A non-numeric sequence reads as 0: the Part's result, kept once.
    org.AddUserRecord("abc\bX\bp", USER_LAYOUT_ORG, false);
    org.AddUserRecord("\bY\bp", USER_LAYOUT_ORG, false);
    EXPECT_EQ(org.Users().GetCount(), 2);
    EXPECT_EQ(org.GetUserName(0), "Y");
    EXPECT_TRUE(org.ModifyUser(5, [](CUserObj& x) { x.intro = "busy"; }));
    EXPECT_FALSE(org.ModifyUser(77, [](CUserObj&) {}));
    EXPECT_EQ(org.GetUserCopy(5)->intro, "busy");
}

TEST(OrgStoreTest, PendingLinesApplyUsersThenDepartmentsThenLinks) {
    COrgManger org;
    // Arrival order mixed; links refer to users and departments that come later.
    org.AddPendingLinkLine(LinkLine(10, 1, true));
    org.AddPendingDeptLine(DeptLine(10, "Sales"));
    org.AddPendingUserLine(OrgUser(1, "Kim"));
    org.AddPendingUserLine(OrgUser(2, "Lee", "t10"));
    org.AddPendingLinkLine(LinkLine(10, 2, true));
    org.AddPendingDeptLine("11\bshort");
    EXPECT_EQ(org.FindUser(1), nullptr);
    org.ApplyPending();
    EXPECT_EQ(org.Users().GetCount(), 2);
    EXPECT_EQ(org.Depts().GetCount(), 1);
    EXPECT_EQ(org.Links().GetCount(), 2);
    EXPECT_EQ(org.GetUserDeptName(1), "Sales");  // from the primary link
    EXPECT_EQ(org.GetUserCopy(2)->text10or11, "t10");
    org.ApplyPending();  // the pending lines were emptied
    EXPECT_EQ(org.Users().GetCount(), 2);
    EXPECT_EQ(org.Links().GetCount(), 2);
    // A room-member line carries the user's own department text, which wins.
    org.AddUserRecord(OrgUser(2, "Lee", "Own dept"), USER_LAYOUT_MEMBER, false);
    EXPECT_EQ(org.GetUserDeptName(2), "Own dept");
    EXPECT_EQ(org.Users().GetCount(), 2);
}

TEST(OrgStoreTest, LinksAndDepartmentName) {
    COrgManger org;
    org.AddUserRecord(OrgUser(1, "Kim"), USER_LAYOUT_ORG, false);
    org.AddDeptRecord(DeptLine(10, "Sales"));
    org.AddDeptRecord(DeptLine(20, "Support"));
    EXPECT_EQ(org.GetUserDeptName(1), "");  // no primary link yet
    EXPECT_EQ(org.GetUserDeptName(99), "");  // not in the store

    org.AddLinkRecord(LinkLine(10, 1, true));
    org.AddLinkRecord(LinkLine(30, 1, false));
    EXPECT_EQ(org.GetUserDeptName(1), "Sales");
    org.AddLinkRecord(LinkLine(20, 1, true));  // a newer primary link
    EXPECT_EQ(org.GetUserDeptName(1), "Support");
    org.AddLinkRecord(LinkLine(10, 1, true));  // refills the old link; it stays older
    EXPECT_EQ(org.Links().GetCount(), 3);
    EXPECT_EQ(org.GetUserDeptName(1), "Support");
    org.AddLinkRecord(LinkLine(20, 1, false));  // no longer primary
    EXPECT_EQ(org.GetUserDeptName(1), "Sales");
    EXPECT_EQ(org.FindPrimaryLink(1)->key, 10);
    EXPECT_EQ(org.FindLink(30, 1)->primary, false);
    EXPECT_EQ(org.FindLink(1, 30), nullptr);

    // A primary link to a department the store does not know gives an empty name.
    org.AddUserRecord(OrgUser(2, "Lee"), USER_LAYOUT_ORG, false);
    org.AddLinkRecord(LinkLine(77, 2, true));
    EXPECT_EQ(org.GetUserDeptName(2), "");
    EXPECT_EQ(org.AddLinkRecord("1\b2\bY"), nullptr);
}

TEST(BuddyStoreTest, AddSetAndFlags) {
    CBuddyManager buddies;
    EXPECT_EQ(buddies.AddRecord("3\bY"), nullptr);
    auto b = buddies.AddRecord("3\bY\bY");
    EXPECT_EQ(buddies.AddRecord("3\bN\bY"), b);
    EXPECT_EQ(buddies.Buddies().GetCount(), 1);
    EXPECT_FALSE(buddies.GetBuddyCopy(3)->favourite);
    EXPECT_TRUE(buddies.IsBuddy(3));

    EXPECT_FALSE(buddies.SetBuddy(static_cast<const CUserObj*>(nullptr), true, true));
    COrgManger org;
    auto u = org.AddUserRecord(OrgUser(4, "Park"), USER_LAYOUT_ORG, false);
    EXPECT_TRUE(buddies.SetBuddy(u, true, true));
    EXPECT_TRUE(buddies.SetBuddy(u, false, true));
    EXPECT_EQ(buddies.Buddies().GetCount(), 2);
    auto copy = buddies.GetBuddyCopy(4);
    EXPECT_EQ(copy->key, 4);
    EXPECT_FALSE(copy->favourite);

    // Removal clears both flags and keeps the record.
    EXPECT_TRUE(buddies.SetBuddyFlags(4, false, false));
    EXPECT_FALSE(buddies.IsBuddy(4));
    EXPECT_NE(buddies.FindBuddy(4), nullptr);
    EXPECT_TRUE(buddies.SetIsBuddy(4, true));
    EXPECT_TRUE(buddies.SetFavourite(4, true));
    EXPECT_TRUE(buddies.GetBuddyCopy(4)->favourite);
    EXPECT_FALSE(buddies.SetIsBuddy(99, true));
    EXPECT_FALSE(buddies.IsBuddy(99));

    buddies.SetVersion("12");
    buddies.RemoveAll();  // sign-out
    EXPECT_EQ(buddies.GetVersion(), "");
    EXPECT_EQ(buddies.FindBuddy(3), nullptr);
}

TEST(ContactStoreTest, OneRecordPerSequenceAndNumberLookup) {
    CContactManager contacts;
    const std::string c1 = "1\bp\bLee\bDev\bM01012345678\bO0212345678\b\b\b\bA\bB";
    EXPECT_EQ(contacts.AddRecord("1\bp\bLee\bDev\bM010\b\b\b\b\bA"), nullptr);  // 10 fields
    EXPECT_EQ(contacts.Contacts().GetCount(), 0);
    auto first = contacts.AddRecord(c1);
    contacts.AddRecord("2\bp\bChoi\bOps\b\b\b\b\bM5555\bA\bB");
    EXPECT_EQ(contacts.AddRecord(c1), first);  // a reload keeps one record per contact
    EXPECT_EQ(contacts.Contacts().GetCount(), 2);

    EXPECT_EQ(contacts.FindByNumber("0212345678"), first);
    EXPECT_EQ(contacts.FindByNumber("O0212345678"), nullptr);  // the kind mark is not a digit of it
    EXPECT_EQ(contacts.FindByNumber("5555")->key, 2);
    EXPECT_EQ(contacts.FindByNumber(""), nullptr);  // empty phone slots match nobody
    EXPECT_EQ(contacts.FindByNumber("99"), nullptr);
    EXPECT_FALSE(ContactHasNumber(nullptr, "1"));

    // A multi-byte kind mark is one character.
    CContactObj k;
    k.phones[0] = "휴01099";
    EXPECT_TRUE(ContactHasNumber(&k, "01099"));

    contacts.SetVersion("3");
    contacts.RemoveAll();  // before a reload
    EXPECT_EQ(contacts.GetVersion(), "");
    EXPECT_EQ(contacts.FindContact(1), nullptr);
    EXPECT_EQ(first->name, "Lee");
}

}  // namespace
}  // namespace orvi

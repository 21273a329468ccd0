// The entry dialogs' and the contact card's rules without a window.
#include "softphone/contacts/address_book.h"

#include <gtest/gtest.h>

#include "softphone/contacts/contact_card.h"

namespace orvi::contacts {
namespace {

const TypeNames kNames = {u8"휴대폰", u8"전화", u8"회사", u8"집", u8"팩스"};
const TypeNames kEnglish = {"Mobile", "Phone", "Office", "Home", "Fax"};

TEST(TypeLettersTest, ComboTextsAndStoredNumbers) {
    struct {
        const char* text;
        const TypeNames* names;
        char letter;
    } combos[] = {
        {u8"휴대폰", &kNames, 'M'}, {u8"회사", &kNames, 'C'},      {u8"  \t팩스", &kNames, 'F'},
        {"home", &kEnglish, 'H'},   {"  PHONE", &kEnglish, 'L'},   {"Phone ", &kEnglish, 'M'},
        {"", &kEnglish, 'M'},       {u8"없는 종류", &kNames, 'M'},
    };
    for (const auto& c : combos) EXPECT_EQ(TypeLetterOfName(c.text, *c.names), c.letter) << c.text;
    // Without a language table every name is empty: an empty combo is the first type.
    EXPECT_EQ(TypeLetterOfName("", TypeNames{}), 'M');

    struct {
        const char* stored;
        int index;
        const char* shown;
    } numbers[] = {
        {"M01012345678", 0, "01012345678"}, {"m010", 0, "m010"}, {"FM0255", 4, "0255"}, {"h02", 3, "h02"},
        {"L", 1, ""},                       {"0212", -1, "0212"}, {"", -1, ""},        {"Xyz", -1, "Xyz"},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(TypeIndexOfNumber(n.stored), n.index) << n.stored;
        EXPECT_EQ(StripTypeLetters(n.stored), n.shown) << n.stored;
    }
}

TEST(TextRulesTest, CaseAndShortening) {
    EXPECT_TRUE(EqualsIgnoringCase("Name", "nAME"));
    EXPECT_TRUE(EqualsIgnoringCase(u8"이름", u8"이름"));
    EXPECT_FALSE(EqualsIgnoringCase("Name", "Names"));
    EXPECT_EQ(ShortenText(std::string(30, 'a'), 30, 28), std::string(30, 'a'));
    EXPECT_EQ(ShortenText(std::string(31, 'a'), 30, 28), std::string(28, 'a') + "..");
    // Characters, not bytes: 31 Hangul syllables are cut after 28 of them.
    std::string hangul;
    for (int i = 0; i < 31; ++i) hangul += u8"가";
    EXPECT_EQ(ShortenText(hangul, 30, 28), hangul.substr(0, 28 * 3) + "..");
}

// The rows as the add dialog starts them, with the typed numbers.
struct RowsFixture : ::testing::Test {
    NumberRows rows{kNames, false};
    void Type(int r, const char* digits) {
        rows.SetNumber(r, digits);
        rows.KeyUp(r);
    }
    // Which rows show (1-5) and where the add button is (0 none).
    std::string Shown() const {
        std::string s;
        for (int r = 1; r <= 5; ++r)
            if (rows.Row(r).shown) s += static_cast<char>('0' + r);
        return s;
    }
    int AddButton() const {
        int at = 0;
        for (int r = 1; r <= 5; ++r)
            if (rows.Row(r).addShown) {
                EXPECT_EQ(at, 0) << "two add buttons";
                at = r;
            }
        return at;
    }
};

TEST_F(RowsFixture, TypingAndAddingBringsRowsUpOneAtATime) {
    EXPECT_EQ(Shown(), "1");
    EXPECT_EQ(rows.Row(1).type, 0);
    EXPECT_EQ(AddButton(), 0);
    rows.KeyUp(1);  // an empty box changes nothing
    EXPECT_EQ(AddButton(), 0);
    EXPECT_EQ(rows.MailLines(), 0);

    Type(1, "010");
    EXPECT_TRUE(rows.Row(1).removeShown);
    EXPECT_EQ(AddButton(), 2);
    EXPECT_EQ(rows.MailLines(), 1);

    rows.Add(2);
    EXPECT_EQ(Shown(), "12");
    EXPECT_EQ(rows.Row(2).type, 1);  // a new row takes the type of its position
    EXPECT_FALSE(rows.Row(1).typeEnabled);
    EXPECT_TRUE(rows.Row(2).typeEnabled);
    EXPECT_EQ(rows.FocusRow(), 2);
    EXPECT_EQ(AddButton(), 0);
    EXPECT_EQ(rows.MailLines(), 1);  // the lines moved when the add button appeared

    for (int r = 2; r <= 4; ++r) {
        Type(r, "02");
        rows.Add(r + 1);
    }
    Type(5, "09");
    EXPECT_EQ(Shown(), "12345");
    EXPECT_EQ(AddButton(), 0);  // row 5 never shows another add button
    EXPECT_EQ(rows.MailLines(), 4);
    EXPECT_EQ(PlaceMailAndMemo(4).mailY, 210 + 104);
}

TEST_F(RowsFixture, RemovingMovesTheRowsBelowUp) {
    Type(1, "010");
    rows.Add(2);
    Type(2, "0222");
    rows.Add(3);
    rows.SetType(3, 3);
    Type(3, "0333");
    ASSERT_EQ(rows.MailLines(), 3);

    rows.Remove(2);
    EXPECT_EQ(Shown(), "12");
    EXPECT_EQ(rows.Row(2).number, "0333");
    EXPECT_EQ(rows.Row(2).type, 3);
    EXPECT_EQ(AddButton(), 3);  // on row 3's line
    EXPECT_TRUE(rows.Row(2).typeEnabled);
    EXPECT_EQ(rows.FocusRow(), 2);
    EXPECT_EQ(rows.MailLines(), 2);

    rows.Remove(1);
    rows.Remove(1);
    // The only row keeps its number; its remove button and the add button go.
    EXPECT_EQ(Shown(), "1");
    EXPECT_EQ(rows.Row(1).number, "0333");
    EXPECT_FALSE(rows.Row(1).removeShown);
    EXPECT_EQ(AddButton(), 0);
    EXPECT_EQ(rows.MailLines(), 0);
}

TEST_F(RowsFixture, ACopiedTypeIsFoundByItsName) {
    // Without a language table all names are equal: a row moving up takes the first entry.
    NumberRows plain(TypeNames{}, false);
    plain.SetNumber(1, "1");
    plain.KeyUp(1);
    plain.Add(2);
    plain.SetNumber(2, "2");
    plain.SetType(2, 3);
    plain.Remove(1);
    EXPECT_EQ(plain.Row(1).number, "2");
    EXPECT_EQ(plain.Row(1).type, 0);
}

TEST_F(RowsFixture, ValuesLeaveHiddenAndEmptyRowsOut) {
    Type(1, "010");
    rows.Add(2);
    rows.Add(3);
    rows.SetNumber(3, "0312");
    Type(3, "0312");
    rows.SetNumber(4, "999");  // a hidden row's text is never sent
    const auto values = rows.Values();
    EXPECT_EQ(values, (std::array<std::string, 5>{"M010", "", "C0312", "", ""}));
    EXPECT_TRUE(rows.AnyNumber());
    // The request packs them: the two numbers go as p_number1 and p_number2.
    ContactFields f;
    f.name = "n";
    f.numbers = values;
    const std::string url = WebEndpoints("http://h", WebIdentity{"1", "t"}).CreateContact(f);
    EXPECT_NE(url.find("&p_number1=M010&p_number2=C0312&p_number3=&p_number4=&p_number5=&"), std::string::npos) << url;
}

TEST(NumberRowsLoadTest, StoredNumbersArePackedOntoRows) {
    struct {
        std::array<std::string, 5> stored;
        std::string shown;  // per shown row: its box text and type index
        std::array<std::string, 5> saved;
        int addButton;
    } cases[] = {
        {{"", "L0222", "", "H0444", ""}, "0222:1 0444:3", {"L0222", "H0444", "", "", ""}, 3},
        {{"m010", "", "", "", ""}, "m010:0", {"Mm010", "", "", "", ""}, 2},
        {{"0255", "X9", "", "", ""}, "0255:0 X9:1", {"M0255", "LX9", "", "", ""}, 3},
        {{"", "", "", "", ""}, ":0", {"", "", "", "", ""}, 0},
        {{"M1", "L2", "C3", "H4", "F5"}, "1:0 2:1 3:2 4:3 5:4", {"M1", "L2", "C3", "H4", "F5"}, 0},
    };
    for (const auto& c : cases) {
        NumberRows rows(kNames, true);
        rows.Load(c.stored);
        std::string shown;
        int add = 0;
        for (int r = 1; r <= 5; ++r) {
            if (rows.Row(r).addShown) add = r;
            if (!rows.Row(r).shown) continue;
            if (!shown.empty()) shown += ' ';
            shown += rows.Row(r).number + ":" + std::to_string(rows.Row(r).type);
        }
        EXPECT_EQ(shown, c.shown) << c.stored[0] << c.stored[1];
        EXPECT_EQ(rows.Values(), c.saved) << c.shown;
        EXPECT_EQ(add, c.addButton) << c.shown;
    }
}

TEST(EntryCheckTest, NameNumberAndPlaceholders) {
    const EntryPlaceholders ph{"Name", "Tag", "E-mail", "Memo"};
    struct {
        EntryInput in;
        unsigned error;
        const char* tag;
        const char* email;
        const char* memo;
    } cases[] = {
        {{"", "", "", "", true}, 5063, "", "", ""},
        {{"nAmE", "", "", "", true}, 5063, "", "", ""},
        {{"   ", "", "", "", true}, 0, "", "", ""},  // a name of blanks passes
        {{"Kim", "", "", "", false}, 5036, "", "", ""},
        {{"Kim", "TAG", "e-mail", "memo", true}, 0, "", "", ""},
        // Only the whole placeholder goes: a tag that starts with its letters stays.
        {{"Kim", "Tagalog", "Eve@x.kr", "Meet at 9", true}, 0, "Tagalog", "Eve@x.kr", "Meet at 9"},
        {{"Kim", " Tag", "", "", true}, 0, " Tag", "", ""},
    };
    for (const auto& c : cases) {
        const EntryCheck check = CheckEntry(c.in, ph);
        EXPECT_EQ(check.errorText, c.error) << c.in.name;
        if (c.error) continue;
        EXPECT_EQ(check.name, c.in.name);
        EXPECT_EQ(check.tag, c.tag);
        EXPECT_EQ(check.email, c.email);
        EXPECT_EQ(check.memo, c.memo);
    }
}

// ---- the card ----

ContactRecord Contact(std::array<std::string, 5> numbers, std::string tag = "tag") {
    ContactRecord c;
    c.contactSeq = "7";
    c.name = u8"김하나";
    c.tag = std::move(tag);
    c.numbers = std::move(numbers);
    return c;
}

TEST(ContactCardTest, NumberLinesTypesAndCallButtons) {
    struct {
        std::array<std::string, 5> numbers;
        std::string lines;  // per line: number index, top, digits, type name, call button
    } cases[] = {
        {{"", "", "", "", ""}, u8"1@150::휴대폰+"},
        {{"M010", "", "C0312", "", ""}, u8"1@150:010:휴대폰+ 3@190:0312:회사+"},
        {{"0101", "0202", "", "", ""}, u8"1@150:0101:휴대폰+ 2@190:0202:전화+"},
        {{"F0255", "", "", "", ""}, u8"1@150:0255:팩스-"},
        {{"", "", "", "", "f555"}, u8"1@150::휴대폰+ 5@190:f555:팩스-"},  // default name of its position
        {{"", "f55", "", "", ""}, u8"1@150::휴대폰+ 2@190:f55:전화+"},
        {{"hM02", "", "", "", ""}, u8"1@150:hM02:집+"},  // an upper-case letter anywhere: the first decides
        {{"9M02", "", "", "", ""}, u8"1@150:9M02:휴대폰+"},
    };
    for (const auto& c : cases) {
        ContactRecord contact = Contact(c.numbers);
        const CardLayout l = LayoutContactCard(contact, kNames);
        std::string lines;
        for (const CardNumber& n : l.numbers) {
            if (!lines.empty()) lines += ' ';
            lines += std::to_string(n.index) + "@" + std::to_string(n.top) + ":" + n.digits + ":" + n.typeName +
                     (n.callButton ? "+" : "-");
            if (n.callButton) {
                EXPECT_EQ(n.call, Corners(260, n.top - 2, 296, n.top + 34));
            }
        }
        EXPECT_EQ(lines, c.lines);
    }
    // Without a language table every type name is the fax name: no call button at all.
    ContactRecord contact = Contact({"M010", "L02", "", "", ""});
    for (const CardNumber& n : LayoutContactCard(contact, TypeNames{}).numbers) EXPECT_FALSE(n.callButton);
}

TEST(ContactCardTest, BlocksFollowTheLastNumber) {
    ContactRecord all = Contact({"M1", "L2", "C3", "H4", "F5"});
    all.email = "  kim@example.kr ";
    all.memo = "\tmemo\n";
    const CardLayout l = LayoutContactCard(all, kNames);
    ASSERT_EQ(l.numbers.size(), 5u);
    EXPECT_EQ(l.numbers[4].top, 310);
    EXPECT_EQ(l.emailBox, Corners(70, 380, 300, 400));
    EXPECT_EQ(l.separatorY, 360);
    EXPECT_EQ(l.memoBox, Corners(70, 415, 302, 470));
    // The card keeps the trimmed values (the editor gets them back).
    EXPECT_EQ(all.email, "kim@example.kr");
    EXPECT_EQ(all.memo, "memo");

    ContactRecord one = Contact({"M1", "", "", "", ""}, "");
    const CardLayout o = LayoutContactCard(one, kNames);
    EXPECT_EQ(o.emailBox, Corners(70, 220, 300, 240));
    EXPECT_EQ(o.separatorY, 200);
    EXPECT_EQ(o.memoBox, Corners(70, 255, 302, 310));
    EXPECT_EQ(o.memoIconY, 255);
    // No tag: the name alone, lower, and no tag label.
    EXPECT_EQ(o.tagText, "");
    EXPECT_EQ(o.nameLabel, Corners(120, 60, 310, 88));

    ContactRecord longer = Contact({"", "", "", "", ""}, std::string(31, 't'));
    longer.name = std::string(31, 'n');
    longer.email = std::string(39, 'e');
    longer.memo = std::string(74, 'm');
    const CardLayout s = LayoutContactCard(longer, kNames);
    EXPECT_EQ(s.nameText, std::string(28, 'n') + "..");
    EXPECT_EQ(s.tagText, "#" + std::string(28, 't') + "..");
    EXPECT_EQ(s.tagLabel, Corners(120, 65, 310, 90));
    EXPECT_EQ(s.emailText, std::string(36, 'e') + "..");
    EXPECT_EQ(s.memoText, std::string(74, 'm'));
}

TEST(ContactCardTest, DialTextAndPictureGeometry) {
    EXPECT_EQ(CardDialText(" M010-1234 (["), "M010-1234");
    EXPECT_EQ(CardDialText("L02[(["), "L02[");  // the "[" run, then the "(" run, no more
    EXPECT_EQ(CardDialText("  "), "");

    struct {
        int w, h;
        PixelRect card, preview;
    } cases[] = {
        {200, 100, {14, 43, 86, 43}, {10, 71, 86, 43}},
        {100, 200, {35, 22, 43, 86}, {31, 50, 43, 86}},
        {40, 40, {14, 22, 40, 40}, {10, 50, 40, 40}},
        {86, 86, {14, 22, 86, 86}, {10, 50, 86, 86}},
        {87, 87, {14, 22, 86, 86}, {10, 50, 86, 86}},
        {0, 10, {14, 22, 0, 0}, {10, 50, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitPictureInBox(c.w, c.h, 14, 22), c.card) << c.w << "x" << c.h;
        EXPECT_EQ(FitPictureInBox(c.w, c.h, 10, 50), c.preview) << c.w << "x" << c.h;
    }
    // The add dialog fits the width: a tall picture runs past the box, a small one grows.
    EXPECT_EQ(FitPictureToWidth(100, 200, 10, 50), (PixelRect{10, 50, 86, 172}));
    EXPECT_EQ(FitPictureToWidth(43, 20, 10, 50), (PixelRect{10, 50, 86, 40}));
}

}  // namespace
}  // namespace orvi::contacts

// The contacts page's rules without a window, and the portrait downloads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "softphone/contacts/contact_rules.h"
#include "softphone/contacts/picture_download.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/contacts/contacts_fixture.h"

namespace orvi::contacts {
namespace {

// Limits count characters, not bytes: ten Korean syllables are thirty bytes in UTF-8 and still fit
// whole. The parentheses round the tag are outside its limit of 8, and an empty tag drops them but
// keeps the line break and the blanks.
TEST(ContactCellsTest, NameTagAndNumberAreCutAtTheirLimits) {
    struct Case {
        const char* name;
        const char* tag;
        const char* cell;
    };
    const Case cases[] = {
        {"가나다라마바사아자차", "", "가나다라마바사아자차\n   "},           // 10 whole, empty tag: three blanks
        {"가나다라마바사아자차카", "팀장", "가나다라마바사아..\n   (팀장)"},  // 11: 8 and ".."
        {"Kim", "12345678", "Kim\n   (12345678)"},                            // tag 8 whole
        {"Kim", "123456789", "Kim\n   (123456..)"},                           // tag 9: 6 and ".."
    };
    for (const Case& c : cases) EXPECT_EQ(ContactNameCell(c.name, c.tag), c.cell) << c.name << "/" << c.tag;

    // The mode picks the source: the own book shows the first number without its leading letter,
    // the organisation shows the second one untouched. Both share a limit of 14, measured after
    // the letter is gone; anything longer becomes 12 characters and "..", so the 16 of
    // "L010123456789012" end as "L01012345678..".
    ContactRecord r;
    r.numbers[0] = "M01012345678901";  // 14 after its letter
    r.numbers[1] = "L010123456789012"; // 16 as it is
    EXPECT_EQ(ContactNumberCell(r, kModeOwn), "01012345678901");
    EXPECT_EQ(ContactNumberCell(r, kModeOrganization), "L01012345678..");
    r.numbers[0] = "M010123456789012";  // 15 after its letter
    EXPECT_EQ(ContactNumberCell(r, kModeOwn), "010123456789..");
    r.numbers[0] = "M010";
    EXPECT_EQ(ContactNumberCell(r, kModeOwn), "010");
    // An empty number has no letter to take off and must give an empty cell.
    r.numbers[0].clear();
    EXPECT_EQ(ContactNumberCell(r, kModeOwn), "");
}

// The five numbers keep their slots in columns 9 to 13 even when some are empty, so the fifth,
// "F03", lands in 13 although the third and fourth are blank. Column 6 holds the picture's address
// on the server, column 16 the path of the local copy.
TEST(ContactCellsTest, RowCarriesEveryFieldInItsColumn) {
    ContactRecord r{"17", "http://h/p/17.bmp", "이름", "태그", {"M010", "L02", "", "", "F03"}, "a@b.kr", "메모"};
    const auto c = ContactRowTexts(r, kModeOwn, "/cache/17.bmp");
    EXPECT_EQ(c[0], "");
    EXPECT_EQ(c[4], "17");
    EXPECT_EQ(c[6], "http://h/p/17.bmp");
    EXPECT_EQ(c[7], "이름");
    EXPECT_EQ(c[8], "태그");
    EXPECT_EQ(c[9], "M010");
    EXPECT_EQ(c[13], "F03");
    EXPECT_EQ(c[14], "a@b.kr");
    EXPECT_EQ(c[15], "메모");
    EXPECT_EQ(c[16], "/cache/17.bmp");
}

TEST(NumberMenuTest, OwnMenuLeavesOutFaxAndKeepsLowerCaseLetters) {
    // One type comes out even where several letters occur. Either case is recognised, and a number
    // without a letter counts as mobile.
    EXPECT_EQ(GetNumberType("F-M-010"), 'F');
    EXPECT_EQ(GetNumberType("mh010"), 'M');
    EXPECT_EQ(GetNumberType("h02"), 'H');
    EXPECT_EQ(GetNumberType("0101234"), 'M');
    // Stripping takes the whole run of leading capitals but leaves lower case alone, so "mh010"
    // has type M and still shows its letters.
    EXPECT_EQ(StripTypeLetters("MMC010"), "010");
    EXPECT_EQ(StripTypeLetters("mh010"), "mh010");

    // A command is 1301 plus the slot's index, not the item's position in the menu: "C02-123" in
    // slot 3 gets 1304 although it is the second item. The fax in slot 0 and the blank in slot 2
    // leave gaps.
    const auto items = BuildNumberMenu({"FM0311", "mh010", "", "C02-123", "H0555"});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, 1302);
    EXPECT_EQ(items[0].text, "mh010");
    EXPECT_EQ(items[0].type, 'M');
    EXPECT_EQ(items[1].command, 1304);
    EXPECT_EQ(items[1].text, "02-123");
    EXPECT_EQ(items[1].type, 'C');
    EXPECT_EQ(items[2].command, 1305);
    EXPECT_EQ(items[2].type, 'H');
    EXPECT_EQ(NumberTypeIcon(items[2].type), "icon_home.png");
    EXPECT_EQ(NumberTypeIcon('F'), "");
    // The item keeps the number with its letter, apart from the stripped text. A command of a
    // skipped slot, or 0 for no choice, finds nothing, so the pointer must be tested before use.
    EXPECT_EQ(FindMenuItem(items, 1304)->number, "C02-123");
    EXPECT_EQ(FindMenuItem(items, 1301), nullptr);
    EXPECT_EQ(FindMenuItem(items, 0), nullptr);

    EXPECT_TRUE(BuildNumberMenu({"F1", "F2", "", "", ""}).empty());
}

TEST(NumberMenuTest, OrganisationMenuOffersNumbersOneToFourWithoutTypeTest) {
    // Here the slot decides the type: the first is M, the others L. "F2001" is therefore offered,
    // though its letter still goes from the text, and the fifth number is left out.
    const auto items = BuildOrgNumberMenu({"01055501234", "F2001", "", "2003", "9999"});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].command, 1301);
    EXPECT_EQ(items[0].type, 'M');
    EXPECT_EQ(items[1].command, 1302);
    EXPECT_EQ(items[1].type, 'L');
    EXPECT_EQ(items[1].text, "2001");
    EXPECT_EQ(items[2].command, 1304);
    EXPECT_EQ(items[2].type, 'L');
}

TEST(RefreshTest, EachModeWithAndWithoutKeyword) {
    // Without a keyword only the own book is loaded whole; the organisation asks for nothing until
    // something is typed.
    EXPECT_EQ(RefreshByMode(kModeOwn, "").kind, ContactFill::kWholeList);
    EXPECT_EQ(RefreshByMode(kModeOrganization, "").kind, ContactFill::kNothing);
    const ContactFill own = RefreshByMode(kModeOwn, "김");
    EXPECT_EQ(own.kind, ContactFill::kSearch);
    EXPECT_EQ(own.searchType, "C");
    const ContactFill org = RefreshByMode(kModeOrganization, " ");  // one blank is a keyword
    EXPECT_EQ(org.kind, ContactFill::kSearch);
    EXPECT_EQ(org.searchType, "O");
}

TEST(PlacementTest, BesideThePageOnTheSideWithRoom) {
    int x = 0, y = 0;
    // Centre (161 + 100) in the left half of a 1280 screen: at the right edge minus 2.
    ContactWindowOrigin({100, 180, 422, 595}, 1280, x, y);
    // The centre is (100 + 422) / 2 = 261, below 640, so x = 422 - 2. The window's top lies 81
    // above the page's: 180 - 81 = 99.
    EXPECT_EQ(x, 420);
    EXPECT_EQ(y, 99);
    // Centre in the right half: the window's right edge on the page's left edge.
    ContactWindowOrigin({900, 180, 1222, 595}, 1280, x, y);
    EXPECT_EQ(x, 900 - 322);
    // The centre exactly on the half counts as the right half.
    ContactWindowOrigin({479, 81, 801, 496}, 1280, x, y);
    // 479 + 161 = 640 is exactly half of 1280, so only a centre strictly below the half goes to
    // the right edge.
    EXPECT_EQ(x, 479 - 322);
    EXPECT_EQ(y, 0);
}

TEST(ContactReplyTest, CheckedBeforeTheRecordsAreRead) {
    EXPECT_EQ(ReadContactReply("").status, ReplyCheck::kParseFailed);
    // The list holds an entry here, yet a refusal leaves the contacts empty and passes on the
    // server's message.
    const ContactReply refused = ReadContactReply(R"({"StatusCode":"500","ErrorMessage":"오류","ContactList":[{}]})");
    EXPECT_EQ(refused.status, ReplyCheck::kRefused);
    EXPECT_EQ(refused.message, "오류");
    EXPECT_TRUE(refused.contacts.empty());
    const ContactReply ok = ReadContactReply(R"({"StatusCode":"200","ContactList":[{"NAME":"가","TAG":null}]})");
    ASSERT_EQ(ok.status, ReplyCheck::kOk);
    ASSERT_EQ(ok.contacts.size(), 1u);
    EXPECT_EQ(ok.contacts[0].name, "가");
    EXPECT_EQ(ok.contacts[0].tag, "");
    // An accepted reply without a list is an empty result, not a failure.
    EXPECT_TRUE(ReadContactReply(R"({"StatusCode":"200"})").contacts.empty());
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using PictureDownloadTest = test::WebServiceFixture;

TEST_F(PictureDownloadTest, StoredUnderTheLastSegmentReplacedOnlyBySuccess) {
    orvi::test::TempHome home;
    const std::string url = Base() + "/Contact/portrait/5.bmp";
    const std::string path = DownloadPicture(url, PictureFolder::kHistory);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, PictureFolderPath(PictureFolder::kHistory) + "/5.bmp");
    const std::string portrait = FileText(path);
    // Every BMP file begins with "BM"; this also shows that the text compared below isn't empty.
    EXPECT_EQ(portrait.substr(0, 2), "BM");

    // A failed download of the same name leaves the earlier copy as it was, and nothing beside it.
    EXPECT_EQ(DownloadPicture(Base() + "/Contact/nothing/5.bmp", PictureFolder::kHistory), "");
    EXPECT_EQ(FileText(path), portrait);
    // Counting the folder's entries catches a partial download left under another name, which
    // comparing the one file would miss.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(PictureFolderPath(PictureFolder::kHistory))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // Another URL with the same last segment shares the file: a success replaces it.
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "old"; }
    // With "old" written over the file first, equal bytes afterwards prove a real replacement
    // rather than an untouched copy.
    EXPECT_EQ(DownloadPicture(url, PictureFolder::kHistory), path);
    EXPECT_EQ(FileText(path), portrait);

    // No usable name: nothing is asked for.
    Post("/_test/contacts/reset");
    // Three last segments that give no file name: an empty one, the parent folder, and one with an
    // encoded tab.
    for (const char* bad : {"/Contact/portrait/", "/Contact/portrait/..", "/Contact/a%09b"})
        EXPECT_EQ(DownloadPicture(Base() + bad, PictureFolder::kCard), "") << bad;
    EXPECT_EQ(DownloadPicture("", PictureFolder::kOrganization), "");
    EXPECT_EQ(PictureFolderName(PictureFolder::kCard), std::string("tmp"));
    EXPECT_EQ(PictureFolderName(PictureFolder::kOrganization), std::string("tmp_organization"));
}

TEST_F(PictureDownloadTest, ARefusedPortFailsAtOnce) {
    orvi::test::TempHome home;
    EXPECT_EQ(DownloadPicture("http://127.0.0.1:1/p/1.bmp", PictureFolder::kOrganization), "");
}

}  // namespace
}  // namespace orvi::contacts

namespace orvi::contacts {
namespace {

TEST(AppWebServiceTest, BaseFromTheProfileUnlessTheEnvironmentSaysOtherwise) {
    orvi::test::TempHome home;
    // The environment wins over the profile, so values inherited from the shell must go before the
    // profile is tested.
    unsetenv("ORVI_SOFTPHONE_WEB_BASE");
    unsetenv("ORVI_WEB_BASE");
    softphone::theApp.SetProfileFile(nullptr);
    softphone::theApp.m_strUserSeq = "7";
    softphone::theApp.m_strToken = "t7";
    ASSERT_TRUE(softphone::WriteProfileText(kWebProfileSection, kWebProfileKey, "http://web.example/"));
    WebService s = AppWebService();
    // The closing slash is dropped, so paths that begin with one can be appended directly.
    EXPECT_EQ(s.Endpoints().Base(), "http://web.example");
    EXPECT_EQ(s.Endpoints().Identity().userSeq, "7");
    EXPECT_EQ(s.Endpoints().Identity().token, "t7");
    // The profile still holds its own address, which shows the precedence, and a new service picks
    // up the change at once.
    setenv("ORVI_SOFTPHONE_WEB_BASE", "http://127.0.0.1:9", 1);
    EXPECT_EQ(AppWebService().Endpoints().Base(), "http://127.0.0.1:9");
    // The environment and theApp outlive this test, so both are cleared for the tests that follow
    // in the same process.
    unsetenv("ORVI_SOFTPHONE_WEB_BASE");
    softphone::theApp.m_strUserSeq.clear();
    softphone::theApp.m_strToken.clear();
}

}  // namespace
}  // namespace orvi::contacts

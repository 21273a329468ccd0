// Rules of the options dialog, the password change and the picture preview.
#include <gtest/gtest.h>

#include "messenger/ui/settings_rules.h"

#include <numeric>

namespace orvi {
namespace {

TEST(OptionsRules, TabSplitGivesTheRestToTheLastTab) {
    struct Case {
        int width;
        int unit;
        int last;
    } cases[] = {{432, 108, 108}, {433, 108, 109}, {435, 108, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto tabs = SplitTabs(c.width);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tabs[i].x, i * c.unit);
            EXPECT_EQ(tabs[i].width, c.unit);
        }
        EXPECT_EQ(tabs[3].x, 3 * c.unit);
        EXPECT_EQ(tabs[3].width, c.last);
        // The last tab ends exactly at the full width, so no strip stays uncovered at the right.
        EXPECT_EQ(tabs[3].x + tabs[3].width, c.width);
    }
}

TEST(OptionsRules, DisplayTimeIndexAndWhatASaveStores) {
    struct Case {
        int notiSec;
        int index;
        int saved;
    } cases[] = {{0, 0, 5}, {3, 0, 5}, {5, 0, 5}, {10, 1, 10}, {15, 2, 15}, {20, 3, 20}, {25, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notiSec);
        EXPECT_EQ(NotiSecToIndex(c.notiSec), c.index);
        EXPECT_EQ(IndexToNotiSec(NotiSecToIndex(c.notiSec)), c.saved);
    }
}

TEST(OptionsRules, FontSizeTextAndItemPrefixes) {
    EXPECT_EQ(ParseFontSizeText("14"), 14);
    EXPECT_EQ(ParseFontSizeText("abc"), 0);
    EXPECT_EQ(ParseFontSizeText("30"), 30);
    // Leading digits count and the rest is ignored; a text without leading digits gives 0.
    EXPECT_EQ(ParseFontSizeText("16pt"), 16);
    EXPECT_EQ(ParseFontSizeText(""), 0);

    const std::vector<std::string> sizes = {"12", "13", "14", "15", "16", "17", "18"};
    EXPECT_EQ(FindItemByPrefix(sizes, "14"), 2);
    EXPECT_EQ(FindItemByPrefix(sizes, "30"), -1);
    EXPECT_EQ(FindItemByPrefix(sizes, "1"), 0);  // the first item that begins with it
    const std::vector<std::string> faces = {"DejaVu Sans", "DejaVu Sans Mono", "Noto Sans CJK KR"};
    // Letter case does not matter. Both DejaVu faces begin with this text, and the first one wins.
    EXPECT_EQ(FindItemByPrefix(faces, "dejavu sans"), 0);
    EXPECT_EQ(FindItemByPrefix(faces, "NOTO"), 2);
    // An empty text matches no item, although any item could be said to begin with it.
    EXPECT_EQ(FindItemByPrefix(faces, ""), -1);
    // The item has to begin with the text, not the other way round, so a longer text finds
    // nothing.
    EXPECT_EQ(FindItemByPrefix(faces, "Noto Sans CJK KR Bold"), -1);
}

TEST(BasicPageRules, StatusTextCountsUtf16Units) {
    const std::string korean25 = [] {
        std::string s;
        for (int i = 0; i < 25; ++i) s += "가";
        return s;
    }();
    // Nine bytes are three syllables of three UTF-8 bytes, and each syllable is one UTF-16 unit.
    EXPECT_EQ(StatusCounterText(korean25.substr(0, 9)), "3/20");
    EXPECT_EQ(StatusCounterText(ClipStatusText(korean25)), "20/20");
    // A surrogate pair that would pass the limit is left out whole.
    const std::string pairAtEnd = std::string(19, 'a') + "\xF0\x9F\x98\x80";
    // The pair needs two units: 19 + 2 = 21 passes 20, and half a pair would not be a valid
    // character. The counter itself does not clip, so it shows 21.
    EXPECT_EQ(ClipStatusText(pairAtEnd), std::string(19, 'a'));
    EXPECT_EQ(StatusCounterText(pairAtEnd), "21/20");
}

TEST(BasicPageRules, PhotoUploadReplies) {
    struct Case {
        const char* body;
        bool ok;
        const char* message;
        const char* subDir;
        bool appMessage;
    } cases[] = {
        {R"({"StatusCode":"200","ErrorMessage":"","ProfileURL":"http://x/p.jpg","ProfileSubDir":"/profile/7.jpg"})",
         true, "", "/profile/7.jpg", false},
        {R"({"StatusCode":"500","ErrorMessage":"저장 공간 부족"})", false, "500) 저장 공간 부족", "", false},
        {R"({"StatusCode":"403","ErrorMessage":""})", false, "에러 코드: 403", "", false},
        {R"({"ErrorMessage":"no status"})", false, ") no status", "", false},
        {"<html>error</html>", false, "업데이트 정보 분석 실패", "", true},
        {"", false, "파일 업로드 실패 (응답없음)", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The code and the error text are joined with a bracket, so a missing status leaves just
        // the bracket in front. appMessage is set for the body that is not JSON, but not for an
        // empty one.
        const PhotoUploadReply r = ReadPhotoUploadReply(c.body);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.subDir, c.subDir);
        EXPECT_EQ(r.appMessage, c.appMessage);
    }
    EXPECT_EQ(PhotoTooLargeMessage(), "100 M byte 이상의 파일을 전송할 수 없습니다.");
}

TEST(CallPageRules, ApplyGivesTextsRequestAndNotice) {
    const CallTexts old = {"A", "O", "111", "222", "", "", "111"};
    // The controls that match the old texts: forwarding radio 1 is the letter O, and number radio
    // 0 points at 111, which is text 7.
    const CallControls unchanged{0, 1, {"111", "222", "", ""}, 0};

    // No change: nothing goes out.
    CallApply r = ApplyCallSettings(old, unchanged);
    EXPECT_EQ(r.texts, old);
    EXPECT_FALSE(r.sendRequest);
    EXPECT_FALSE(r.sendNotice);

    // A number that is not the forward-to number: the request, no notice.
    CallControls c = unchanged;
    c.numbers[1] = "333";
    r = ApplyCallSettings(old, c);
    EXPECT_TRUE(r.sendRequest);
    EXPECT_FALSE(r.sendNotice);
    // Number 2 is text 4, index 3. Text 7 still names 111, so nobody needs to hear of a new
    // forward number.
    EXPECT_EQ(r.texts[3], "333");

    // No forwarding: the number radios are cleared, text 7 stays and goes out again.
    c = unchanged;
    c.forwardRadio = 2;
    // -1 means that no number radio is set, so text 7 keeps its old value.
    c.numberRadio = -1;
    r = ApplyCallSettings(old, c);
    EXPECT_TRUE(r.sendRequest);
    EXPECT_EQ(r.texts[1], "N");
    EXPECT_EQ(r.texts[6], "111");
    EXPECT_TRUE(r.sendNotice);
    EXPECT_EQ(r.noticeForward, 0);

    // Always forward to number 2: a new text 7 and the notice with 1.
    c = unchanged;
    c.forwardRadio = 0;
    // Radio index 1 points at the second number, 222, which becomes text 7.
    c.numberRadio = 1;
    r = ApplyCallSettings(old, c);
    EXPECT_TRUE(r.sendRequest);
    EXPECT_EQ(r.texts[1], "A");
    EXPECT_EQ(r.texts[6], "222");
    EXPECT_TRUE(r.sendNotice);
    EXPECT_EQ(r.noticeForward, 1);

    // A radio beside an empty number never empties text 7.
    c = unchanged;
    // The third number is empty, so the choice is ignored and the texts equal the old ones.
    c.numberRadio = 2;
    r = ApplyCallSettings(old, c);
    EXPECT_FALSE(r.sendRequest);
    EXPECT_EQ(r.texts[6], "111");
}

TEST(CallPageRules, UnknownLettersAreSentUnchanged) {
    const CallTexts old = {"Z", "Q", "111", "", "", "", "111"};
    // Letters without a radio give -1, and the old letter is then kept instead of being replaced
    // by a default.
    CallControls c{-1, -1, {"111", "", "", ""}, 0};
    CallApply r = ApplyCallSettings(old, c);
    EXPECT_FALSE(r.sendRequest);
    // A changed number forces a request, which shows that the unknown letters travel along with
    // it.
    c.numbers[3] = "444";
    r = ApplyCallSettings(old, c);
    EXPECT_TRUE(r.sendRequest);
    EXPECT_EQ(r.texts[0], "Z");
    EXPECT_EQ(r.texts[1], "Q");
    EXPECT_FALSE(r.sendNotice);
}

TEST(PasswordRules, ChecksInOrder) {
    struct Case {
        const char* current;
        const char* fresh;
        const char* confirm;
        int failed;
        int focus;
    } cases[] = {
        {"old", "abcdefgh12", "abcdefgh12", 0, 0},   // exactly 10 valid characters
        {"", "abcdefgh12", "abcdefgh12", 1, 1015},
        {"old", "", "", 2, 1035},
        {"old", "abcdefg12", "", 3, 1035},          // 9 characters, confirmation empty
        {"old", "abcdefg1가", "abcdefg1가", 3, 1035},  // 9 UTF-16 units in 11 bytes
        {"old", "abcdefghij", "abcdefghij", 4, 1035},
        {"old", "1234567890", "1234567890", 5, 1035},
        {"old", "abcdeffg12", "abcdeffg12", 6, 1035},
        {"old", "xkim01yz9a", "xkim01yz9a", 7, 1035},
        {"old", "xKIM01yz9a", "xKIM01yz9a", 0, 0},   // the login id in another case
        {"old", "abcdefgh12", "", 8, 1036},
        {"old", "abcdefgh12", "abcdefgh13", 9, 0},
        {"old", "가나다라마바사아1a", "가나다라마바사아1a", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fresh);
        // The login id is kim01, so xkim01yz9a fails check 7, while KIM01 inside a password passes
        // because case counts.
        const PasswordCheck r = CheckPasswordChange(c.current, c.fresh, c.confirm, "kim01");
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_EQ(r.focus, c.focus);
        // A message is present exactly when a check has failed.
        EXPECT_EQ(std::string(r.message).empty(), c.failed == 0);
    }
    EXPECT_STREQ(CheckPasswordChange("old", "abcdefgh12", "", "kim01").message, "신규 비밀번호 확인을 입력해주세요");
}

TEST(PreviewRules, FitToImage) {
    const Rect monitor{0, 0, 1280, 1024};  // area (128, 102) 1024 by 820; 785 high below the band
    auto fit = FitToImage(100, 100, monitor);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->width, 100);
    EXPECT_EQ(fit->height, 100);
    // The least window size applies: 100 by 100 would need just 135 in height.
    EXPECT_EQ(fit->window.width, 250);
    EXPECT_EQ(fit->window.height, 285);
    // The small picture is centred by its own size: x is 128 + 462 = 590 and y is 102 + 342 = 444.
    EXPECT_EQ(fit->window.x, 128 + (1024 - 100) / 2);
    EXPECT_EQ(fit->window.y, 102 + (785 - 100) / 2);

    // Oversize: scaled by the larger ratio, aspect kept; on a second monitor to the right.
    fit = FitToImage(2048, 1024, Rect{1280, 0, 1280, 1024});
    ASSERT_TRUE(fit);
    // The ratios are 2048 / 1024 = 2 and 1024 / 785, about 1.3. Dividing both sides by the larger
    // one, 2, gives 1024 by 512.
    EXPECT_EQ(fit->width, 1024);
    EXPECT_EQ(fit->height, 512);
    EXPECT_EQ(fit->window.x, 1280 + 128);
    EXPECT_EQ(fit->window.height, 512 + 35);
    fit = FitToImage(500, 1570, monitor);
    ASSERT_TRUE(fit);
    // Here the height decides: 1570 / 785 = 2, so the width becomes 250.
    EXPECT_EQ(fit->height, 785);
    EXPECT_EQ(fit->width, 250);

    // No picture, or one that is 0 wide after fitting: the window keeps its size.
    EXPECT_FALSE(FitToImage(0, 100, monitor));
    // The height shrinks about 127 times, which leaves a width of 1 at 0.
    EXPECT_FALSE(FitToImage(1, 100000, monitor));
}

TEST(PreviewRules, ViewOnlyNamesAndTransform) {
    EXPECT_TRUE(IsViewOnlyName("photo.bs1"));
    EXPECT_TRUE(IsViewOnlyName("a.b.bs1"));
    // The ending has to be last in the name and in small letters.
    for (const char* name : {"photo.BS1", "photo.Bs1", "photo.bs1.png", "photo.bs10", "photo.png"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsViewOnlyName(name));
    }

    std::string all(256, '\0');
    // One of each byte value from 0 to 255, so the loop below covers the whole range.
    std::iota(all.begin(), all.end(), '\0');
    for (std::uint8_t key : {kViewOnlyKeyDefault, std::uint8_t{0xC3}}) {
        std::string data = all;
        ViewOnlyTransform(data, key);
        // No byte may stay as it was, and a second run with the same key has to bring the data
        // back.
        for (int i = 0; i < 256; ++i) EXPECT_NE(data[i], all[i]) << i;
        ViewOnlyTransform(data, key);
        EXPECT_EQ(data, all);
    }
}

}  // namespace
}  // namespace orvi

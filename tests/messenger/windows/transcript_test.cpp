// The conversation transcript without a display: the proposal, the chosen name, the
// filled template on disk (UTF-16LE after FF FE), and the one read of the page.

#include <gtest/gtest.h>

#include <ctime>

#include "messenger/core/persist/account_info.h"
#include "messenger/windows/page_bridge.h"
#include "messenger/windows/transcript.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shared/file_util.h"
#include "shared/text_util.h"
#include "tests/support/test_support.h"

namespace orvi::test {
namespace {

// The file's text after its byte-order mark; "" when it has none.
std::string ReadTranscript(const std::string& path) {
    std::string bytes;
    if (!ReadFile(path, bytes) || bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return "";
    std::u16string text;
    // The low byte comes first: 48 C5 is read as C548, the syllable 안. The casts keep bytes from
    // 80 up from being sign-extended into the other half, and an odd last byte is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return Utf16ToUtf8(text);
}

TEST(Transcript, ProposalCleansTheTitle) {
    std::tm when{};
    // In std::tm the years count from 1900 and the months from 0, so 124 and 2 mean March 2024.
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    EXPECT_EQ(ProposeTranscriptPath("/home/u/Downloads", "개발팀", FormatNowText(when, false)),
              "/home/u/Downloads/대화내용/개발팀_2024년03월05일14시07분.html");
    // Separators, reserved characters and control characters each become one underscore; the dot
    // and the Korean letter stay.
    EXPECT_EQ(CleanTranscriptName("a/b\\c:d*e?f\"g<h>i|j\x01k\tl.팀"), "a_b_c_d_e_f_g_h_i_j_k_l.팀");
    EXPECT_EQ(WithHtmlExtension("/d/log"), "/d/log.html");
    // An extension that is already there is kept, even when it is not the default one.
    EXPECT_EQ(WithHtmlExtension("/d/log.htm"), "/d/log.htm");
    // The dot belongs to the folder, so the file name still counts as having no extension.
    EXPECT_EQ(WithHtmlExtension("/d.x/log"), "/d.x/log.html");
}

TEST(Transcript, ExportWritesTheFilledTemplate) {
    TempHome home;
    const std::string downloads = home.Join("down");
    // The title holds both a tag and the content placeholder, so it tests the file name, the
    // escaping and the order of filling in one go.
    TranscriptRequest r{downloads, "<b>팀</b> [$CONTENT$]", "2024년03월05일14시07분", "file:///p/resource/main/images/",
                        "file:///p/resource/main/"};
    std::string proposed;
    // Stands in for the save dialog: it notes the proposed path and answers with a name that has
    // no extension.
    auto choose = [&](const std::string& p) {
        proposed = p;
        return PathJoin(downloads, "대화내용", "log");
    };
    const std::string html = R"(<li><img src="./images/ico_file.gif"><img src='./images/a.png'>안녕</li>)";
    std::string written;
    ASSERT_TRUE(ExportTranscript(r, html, choose, &written));
    // Only the proposed file name is cleaned this way. Brackets and dollar signs are allowed in it
    // and stay.
    EXPECT_EQ(proposed, PathJoin(downloads, "대화내용", "_b_팀__b_ [$CONTENT$]_2024년03월05일14시07분.html"));
    EXPECT_EQ(written, PathJoin(downloads, "대화내용", "log.html"));
    const std::string text = ReadTranscript(written);
    ASSERT_FALSE(text.empty());  // FF FE first
    // Image paths are rewritten inside double and single quotes alike; the run of slashes is part
    // of the expected text.
    EXPECT_NE(text.find(R"(<img src="file:///p/resource/main/images///ico_file.gif">)"), std::string::npos);
    EXPECT_NE(text.find(R"(<img src='file:///p/resource/main/images///a.png'>안녕)"), std::string::npos);
    EXPECT_NE(text.find("file:///p/resource/main//styles/master.css"), std::string::npos);
    // The title is text: escaped, and a placeholder in it stays a word.
    EXPECT_NE(text.find("&lt;b&gt;팀&lt;/b&gt; [$CONTENT$]"), std::string::npos);
    EXPECT_EQ(text.find("[$TITLE$]"), std::string::npos);
    EXPECT_EQ(text.find("[$DOMAIN$]"), std::string::npos);
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    EXPECT_NE(text.find("eventList"), std::string::npos);
    // Saving again replaces the file.
    ASSERT_TRUE(ExportTranscript(r, "<li>두번째</li>", choose, &written));
    // The chooser gives the same name again, so text from the first export would still be found if
    // the second were appended.
    EXPECT_EQ(ReadTranscript(written).find("안녕"), std::string::npos);
}

TEST(Transcript, NothingWithoutAFolderAChoiceOrAnEventList) {
    TempHome home;
    int asked = 0;
    auto cancel = [&](const std::string&) {
        ++asked;
        return std::string();
    };
    // Without a download folder the export stops before asking for a name.
    EXPECT_FALSE(ExportTranscript(TranscriptRequest{"", "t", "n", "i/", "m/"}, "<li/>", cancel));
    EXPECT_EQ(asked, 0);
    // An empty answer from the chooser is a cancel and gives false.
    EXPECT_FALSE(ExportTranscript(TranscriptRequest{home.Join("d"), "t", "n", "i/", "m/"}, "<li/>", cancel));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsFileExist(home.Join("d/대화내용")));  // the folder is made first

    COptionInfo options;
    options.SetSaveOnDestroy(false);
    options.SetDownloadFolder(home.Join("d"));
    CRecordingPageBridge page;
    // The title is fetched through a function, and the chooser accepts the proposal as it is.
    CChatTranscript transcript(page, options, [] { return std::string("방"); },
                               [&](const std::string& p) { return p; });
    page.json = "null";  // no event list
    transcript.SaveTranscript();
    EXPECT_TRUE(transcript.LastWritten().empty());
    // The page answers in JSON, so the list arrives as a quoted string and its escaped quotes have
    // to be plain again in the file.
    page.json = R"("<li>안녕 \"x\"</li>")";
    transcript.SaveTranscript();
    ASSERT_FALSE(transcript.LastWritten().empty());
    EXPECT_NE(ReadTranscript(transcript.LastWritten()).find("<li>안녕 \"x\"</li>"), std::string::npos);
}

}  // namespace
}  // namespace orvi::test

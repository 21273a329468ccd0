// The application object without a display: texts by number, language choice, the INI
// profile, the daily log, the file version; and the controls' state logic.

#include "softphone/core/voice_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <thread>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/text.h"
#include "softphone/core/control_logic.h"
#include "softphone/core/string_table.h"
#include "tests/support/test_support.h"

namespace orvi::softphone {
namespace {

// The table pointer picks the language, and null stands for the program's own table. A number the
// table does not hold gives an empty string, so a caller cannot tell a missing text from a blank
// one.
TEST(StringTables, TextsByNumberFollowTheLanguage) {
    // The program's own table holds the About item only.
    EXPECT_EQ(LoadText(nullptr, 5001), u8"ORVIVoice 정보(&A)...");
    EXPECT_EQ(LoadText(nullptr, 5046), "");
    EXPECT_EQ(LoadText(KoreanStringTable(), 5046), u8"종료(&X)");
    EXPECT_EQ(LoadText(EnglishStringTable(), 5046), "E&xit");
    // 5000 and 5080 lie just outside the range 5001 to 5079 that the loop below walks.
    EXPECT_EQ(LoadText(KoreanStringTable(), 5000), "");
    EXPECT_EQ(LoadText(KoreanStringTable(), 5080), "");
    // Both tables know the same numbers, each text fits the 260-unit buffer.
    for (unsigned id = 5001; id <= 5079; ++id) {
        SCOPED_TRACE(id);
        // Gaps in the numbering are allowed, as long as both languages have the same gaps.
        const std::string ko = LoadText(KoreanStringTable(), id), en = LoadText(EnglishStringTable(), id);
        EXPECT_EQ(ko.empty(), en.empty());
        // The length counts UTF-16 units, not bytes: a Hangul syllable is three bytes in UTF-8 but
        // one unit here. At most 259 units leaves one for the terminating null.
        EXPECT_LT(Utf16Length(ko), 260u);
        EXPECT_TRUE(IsValidUtf8(ko));
    }
    // The loop above would also pass with two empty tables, so these numbers must really have a
    // text.
    for (unsigned id : {5002u, 5003u, 5012u, 5017u, 5019u, 5027u, 5036u, 5047u, 5074u, 5078u, 5079u})
        EXPECT_FALSE(LoadText(KoreanStringTable(), id).empty()) << id;
}

TEST(StringTables, TheLanguageComesFromTheLocale) {
    struct Case {
        const char* locale;
        unsigned id;
    } cases[] = {
        {"ko_KR.UTF-8", 1042}, {"ko_KR", 1042},   {"ko", 1042},       {"en_US.UTF-8", 1033}, {"en_US", 1033},
        {"C", 1033},           {"POSIX", 1033},   {"C.UTF-8", 1033},  {"en_GB.UTF-8", 2057}, {"en_AU", 3081},
        {"ja_JP.UTF-8", 1041}, {"xx_YY", 0},      {"de_AT", 0},       {"ko_KR@euro", 1042},
    };
    // An encoding or modifier suffix changes nothing: "ko_KR@euro" gives 1042 just as "ko" does.
    // "C" and "POSIX" count as 1033, an unlisted locale gives 0, and "en_GB" keeps its own 2057
    // instead of falling back to 1033.
    for (const auto& c : cases) EXPECT_EQ(LanguageIdFromLocale(c.locale), c.id) << c.locale;

    CORVIVoiceApp app;
    EXPECT_TRUE(app.LoadResourceDll(1042));
    EXPECT_EQ(app.m_hResDll, KoreanStringTable());
    EXPECT_EQ(app.m_strFontFace, u8"굴림체");
    EXPECT_EQ(app.m_strFontFace2, u8"돋움");
    CORVIVoiceApp en;
    EXPECT_TRUE(en.LoadResourceDll(1033));
    EXPECT_EQ(en.m_strFontFace, "arial");
    EXPECT_EQ(en.m_strFontFace2, "arial");
    EXPECT_EQ(en.LoadText(5001), "&About ORVIVoice...");
    CORVIVoiceApp other;
    // 2057 is a valid result of the locale mapping, yet no table belongs to it. The load reports
    // false, the font faces stay empty and LoadText falls back to the program's own table, which
    // knows 5001 but not 5046.
    EXPECT_FALSE(other.LoadResourceDll(2057));
    EXPECT_EQ(other.m_strFontFace, "");
    EXPECT_EQ(other.LoadText(5001), u8"ORVIVoice 정보(&A)...") << "the program's own table";
    EXPECT_EQ(other.LoadText(5046), "");
    // By index: the faces stay as they were.
    EXPECT_TRUE(other.LoadResourceDllByIndex(1));
    EXPECT_EQ(other.m_hResDll, EnglishStringTable());
    EXPECT_EQ(other.m_strFontFace, "");
    EXPECT_FALSE(CORVIVoiceApp().LoadResourceDllByIndex(2));
}

// GoogleTest builds a new fixture object for each test, so home exists before the body runs and
// goes after it. No test here may count on files left by another.
class AppFilesTest : public ::testing::Test {
protected:
    test::TempHome home;
};

TEST_F(AppFilesTest, TheProfileIsCreatedEmptyInTheUsersDataFolder) {
    CORVIVoiceApp app;
    app.SetProfileFile(nullptr);
    EXPECT_EQ(app.ProfilePath(), PathJoin(UserDataDir(), "ORVIVoice.INI"));
    // Starts non-empty, so the check for "" proves that the read replaced it.
    std::string content = "x";
    ASSERT_TRUE(ReadFile(app.ProfilePath(), content));
    EXPECT_EQ(content, "");
    ASSERT_TRUE(IniFile(app.ProfilePath()).WriteString("GENERAL_SETTINGS", "AUTO_HIDE", "1"));
    app.SetProfileFile(nullptr);  // an existing profile is kept
    EXPECT_EQ(IniFile(app.ProfilePath()).GetString("GENERAL_SETTINGS", "AUTO_HIDE"), "1");

    // The plain access goes through theApp's profile.
    theApp.SetProfileFile(nullptr);
    // theApp is a different object from app, but it resolves to the same file and so sees the
    // value written above.
    EXPECT_EQ(ReadProfileText("GENERAL_SETTINGS", "AUTO_HIDE"), "1");
    EXPECT_EQ(ReadProfileText("GENERAL_SETTINGS", "MISSING"), "");
    EXPECT_TRUE(WriteProfileText("SERVER_SETTINGS", "DOMAIN", "example.test"));
    // Section and key are found without regard to case: written in capitals, read back in small
    // letters.
    EXPECT_EQ(ReadProfileText("server_settings", "domain"), "example.test");
    // The trailing slash lets a caller append a file name directly.
    EXPECT_EQ(GetAppPath().back(), '/');
}

std::u16string ReadUtf16(const std::string& path) {
    std::string b;
    ReadFile(path, b);
    std::u16string s;
    // Joins the bytes low one first, so FF FE on disk becomes 0xFEFF. The casts to unsigned char
    // keep bytes from 0x80 up from being sign-extended into the other half. An odd last byte is
    // left out.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
    return s;
}

TEST_F(AppFilesTest, LogEntriesAreUtf16WithAMarkEachInADailyFile) {
    CORVIVoiceApp app;
    const std::string folder = app.LogFolder();
    EXPECT_EQ(folder, PathJoin(UserStateDir(), "Log"));
    struct stat st;
    // A non-zero stat result means the path does not exist: asking for the folder's name must not
    // create it.
    EXPECT_NE(stat(folder.c_str(), &st), 0) << "made on the first entry";
    const std::time_t now = std::time(nullptr);
    app.WriteLog("first");
    app.WriteLog(u8"둘째 entry");
    const std::string path = app.LogFilePath(now);
    // The file is named by the date.
    std::tm tm{};
    // Local time, because the log's day changes at local midnight and not at UTC midnight.
    localtime_r(&now, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &tm);
    EXPECT_EQ(PathFileName(path), std::string("ORVIShare") + date + ".log");
    const std::u16string text = ReadUtf16(path);
    // Guards the fixed positions below. The first entry takes 1 mark + 8 time + 2 spaces + 5
    // letters + 2 line end = 18 units, so the second mark is at 18 and its text starts at 18 + 1 +
    // 8 = 27.
    ASSERT_GE(text.size(), 30u);
    // "\uFEFFhh:mm:ss  first\r\n\uFEFFhh:mm:ss  둘째 entry\r\n"
    EXPECT_EQ(text[0], 0xFEFF);
    EXPECT_EQ(text[3], u':');
    EXPECT_EQ(text.substr(9, 9), u"  first\r\n");
    EXPECT_EQ(text[18], 0xFEFF);
    EXPECT_EQ(text.substr(27), u"  둘째 entry\r\n");
    EXPECT_EQ(app.LogFilePath(now + 86400) == path, false) << "the next day has its own file";

    // Entries from several threads are written whole.
    std::vector<std::thread> threads;
    // All four threads share one app by reference, while t is copied because the loop changes it
    // as the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&app, t] {
            for (int i = 0; i < 50; ++i) app.WriteLog("thread " + std::to_string(t) + " entry " + std::to_string(i));
        });
    // The file is read only after every writer has finished. Destroying a thread that was not
    // joined would also end the program.
    for (auto& t : threads) t.join();
    const std::u16string all = ReadUtf16(path);
    std::size_t entries = 0;
    // Each mark starts an entry; the ++pos steps past it, or find would return the same mark
    // forever.
    for (std::size_t pos = 0; (pos = all.find(u'\uFEFF', pos)) != std::u16string::npos; ++pos) {
        ++entries;
        const std::size_t end = all.find(u"\r\n", pos);
        ASSERT_NE(end, std::u16string::npos);
        const std::size_t next = all.find(u'\uFEFF', pos + 1);
        // The next mark must follow the line end directly. Entries mixed into each other would put
        // a mark or stray text in between.
        EXPECT_TRUE(next == std::u16string::npos || next == end + 2);
    }
    // The 2 entries from the start plus 4 threads times 50.
    EXPECT_EQ(entries, 202u);
}

TEST_F(AppFilesTest, AnUnwritableLogFolderDropsTheEntrySilently) {
    CORVIVoiceApp app;
    // A file where the folder should be.
    MakeDirs(UserStateDir());
    // A regular file at the folder's path makes creating the folder fail even for root, whom
    // permission bits would not stop. The parent is made first so that this write itself succeeds.
    ASSERT_TRUE(WriteFileAtomic(app.LogFolder(), "not a folder"));
    app.WriteLog("lost");
    std::string content;
    ReadFile(app.LogFolder(), content);
    EXPECT_EQ(content, "not a folder");
}

TEST_F(AppFilesTest, OnlyOneInstanceHoldsTheName) {
    SingleInstance first;
    ASSERT_TRUE(first.Acquire(kSoftphoneInstanceName));
    SingleInstance second;
    // Both objects live in one process, so the name is held by the object and not by the process
    // as a whole.
    EXPECT_FALSE(second.Acquire(kSoftphoneInstanceName));
    first.Release();
    EXPECT_TRUE(second.Acquire(kSoftphoneInstanceName)) << "after the first ends, a new start succeeds";
}

TEST(FileVersion, TheRunningProgramHasItsVersionOtherFilesNone) {
    CORVIVoiceApp app;
    VS_FIXEDFILEINFO info{};
    ASSERT_EQ(app.GetFileVersion(ExecutablePath(), info), 1);
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    // Each 32-bit half carries two 16-bit parts, high part first: 1.0 comes from 0x00010000 and
    // 2.1 from 0x00020001.
    EXPECT_EQ(FormatFileVersion(info.dwFileVersionMS, info.dwFileVersionLS), "1.0.2.1");
    EXPECT_EQ(app.GetFileVersion("/bin/sh", info), 0);
    EXPECT_EQ(app.GetFileVersion("", info), 0);
    EXPECT_EQ(FormatFileVersion(0x00010000, 0x00000001), "1.0.0.1");
    // The parts are printed as unsigned decimals: FFFF, 0009, 000A, FFFF.
    EXPECT_EQ(FormatFileVersion(0xFFFF0009, 0x000AFFFF), "65535.9.10.65535");
    EXPECT_EQ(app.GetModuleFolder(), PathParent(ExecutablePath()));
}

TEST(ControlLogic, ImageButtonLooksFollowHoverToggleAndGrey) {
    GdipButtonState s;
    // Standard image only, hover image on: hovering asks for the alternate look.
    EXPECT_EQ(s.Select(false), ButtonSurface::Standard);
    s.OnHover();
    // No alternate image is set yet. Select only names the wanted look and does not check that its
    // image exists.
    EXPECT_EQ(s.Select(false), ButtonSurface::Alternate);
    EXPECT_EQ(s.Select(true), ButtonSurface::AlternatePressed);
    s.OnLeave();
    EXPECT_EQ(s.Select(false), ButtonSurface::Standard);

    // Toggle and hover-image need an alternate image.
    s.EnableToggle(true);
    s.EnableHoverImage(false);
    // Without an alternate image both requests are ignored: toggle stays off and the hover image
    // stays on.
    EXPECT_FALSE(s.toggle);
    EXPECT_TRUE(s.hoverImage);
    s.hasAlternate = true;
    s.EnableToggle(true);
    s.EnableHoverImage(false);
    EXPECT_TRUE(s.toggle);
    // The last Select gave Standard, so it is the enabling calls that moved current.
    EXPECT_EQ(s.current, ButtonSurface::Alternate);
    // A press flips the set once; the released button shows the new set.
    s.OnPress();
    // The flip happens in OnPress, not in Select, so painting a held button repeatedly does not
    // toggle it again.
    EXPECT_EQ(s.Select(true), ButtonSurface::AlternatePressed);
    EXPECT_EQ(s.Select(false), ButtonSurface::Alternate);
    s.OnPress();
    EXPECT_EQ(s.Select(false), ButtonSurface::Standard);
    s.OnHover();
    EXPECT_EQ(s.imageSet, 0) << "hover image off: the owner's choice stays";

    // Grey is a look: it wins over everything until a hover chooses set 1.
    GdipButtonState g;
    g.hasAlternate = true;
    g.SetImage(2);
    // Grey has no pressed variant; the pressed argument makes no difference.
    EXPECT_EQ(g.Select(true), ButtonSurface::Greyed);
    g.OnHover();
    EXPECT_FALSE(g.greyed);
    EXPECT_EQ(g.Select(false), ButtonSurface::Alternate);
    // The owner's set 1 is lost when the mouse leaves.
    g.SetImage(1);
    g.OnLeave();
    EXPECT_EQ(g.imageSet, 0);
}

TEST(ControlLogic, CaptionColoursByControlId) {
    // Dereferences the result unchecked, so it may only be used with ids that have a style.
    auto colour = [](int id, bool hover) { return CaptionStyleFor(id, hover)->colour; };
    EXPECT_EQ(colour(1002, false), (Rgb{153, 153, 153}));
    EXPECT_EQ(colour(1002, true), (Rgb{20, 140, 148}));
    EXPECT_EQ(colour(1411, false), (Rgb{51, 51, 51}));
    EXPECT_EQ(colour(1039, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(colour(1082, false), (Rgb{190, 179, 215}));
    EXPECT_EQ(colour(1413, false), (Rgb{255, 255, 255}));
    EXPECT_TRUE(CaptionStyleFor(1027, false)->leftAligned);
    EXPECT_FALSE(CaptionStyleFor(1065, false)->leftAligned);
    // Ids without a caption style, 0 and -1 included, give an empty result that callers must test
    // before using it.
    for (int id : {1000, 1001, 1013, 1014, 1016, 1018, 0, -1}) EXPECT_FALSE(CaptionStyleFor(id, false)) << id;
}

TEST(ControlLogic, FontStyleFlagsTurnOnAndAlignmentIsReplaced) {
    FontStaticStyle s;
    EXPECT_TRUE(s.left);
    s.SetStyleFlags(0x01 | 0x20);
    EXPECT_TRUE(s.bold);
    EXPECT_TRUE(s.centre);
    EXPECT_FALSE(s.left);
    s.SetStyleFlags(0x40);
    EXPECT_TRUE(s.bold) << "never turned off";
    EXPECT_TRUE(s.left);
    EXPECT_FALSE(s.centre);
    s.SetStyleFlags(0x80 | 0x02 | 0x04 | 0x08 | 0x10);
    EXPECT_TRUE(s.right);
    EXPECT_TRUE(s.italic && s.underline && s.strikeOut && s.antialiased);
    // 0xA0 is 0x80 | 0x20, right and centre together: centre wins.
    s.SetStyleFlags(0xA0);
    EXPECT_TRUE(s.centre);
    EXPECT_FALSE(s.right);
}

TEST(ControlLogic, ThePhoneEditForcesAlphanumericInputWhileFocused) {
    struct FakeIme : InputMethodBackend {
        bool present = true;
        std::uint32_t conv = 9, sent = 8;  // a native-language mode
        int sets = 0;
        bool GetModes(std::uint32_t& c, std::uint32_t& s) override {
            c = conv;
            s = sent;
            return present;
        }
        void SetModes(std::uint32_t c, std::uint32_t s) override {
            conv = c;
            sent = s;
            ++sets;
        }
    } ime;
    InputModeForcer f;
    // Focus reads both modes, keeps the conversion mode 9 and sets it to 0, while the sentence
    // mode is written back unchanged. Losing focus restores the 9 and clears the saved value.
    f.OnSetFocus(ime);
    EXPECT_EQ(ime.conv, 0u);
    EXPECT_EQ(ime.sent, 8u);
    EXPECT_EQ(f.savedConversion, 9u);
    f.OnKillFocus(ime);
    EXPECT_EQ(ime.conv, 9u);
    EXPECT_EQ(f.savedConversion, 0u);
    // Already alphanumeric: nothing is set on focus.
    ime.conv = 0;
    // Clears the count from the first round, so that only the next focus is measured.
    ime.sets = 0;
    f.OnSetFocus(ime);
    EXPECT_EQ(ime.sets, 0);
    // Without an input context nothing happens (this platform's backend).
    auto none = MakeDefaultInputMethodBackend();
    std::uint32_t c = 1, s = 1;
    EXPECT_FALSE(none->GetModes(c, s));
    InputModeForcer g;
    // GetModes reports false here, so neither focus nor its loss may save or restore a mode.
    g.OnSetFocus(*none);
    g.OnKillFocus(*none);
    EXPECT_EQ(g.savedConversion, 0u);
}

}  // namespace
}  // namespace orvi::softphone

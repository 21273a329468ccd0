// Rules of the skinned controls, the hyperlink and the folder picker without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <fstream>
#include <memory>

#include "messenger/ui/bitmap_slider.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/hyperlink.h"
#include "messenger/ui/path_dialog.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Walks through the order of precedence. A plain button checks disabled, then pressed or checked,
// then hover or default, and falls back to Up when the wanted bitmap is not loaded. A toggle looks
// at its checked flag first, then at hover.
TEST(ButtonImageChoice, StatesAndFallbacks) {
    const bool all[4] = {true, true, true, true};
    // A button that has its up and down bitmaps but neither a hover nor a disabled one.
    const bool upDown[4] = {true, true, false, false};
    using I = ButtonImage;
    struct Case {
        // The flags stand in this order: disabled, pressed, default button, checked. Empty braces
        // leave all four off.
        ButtonItemState s;
        bool toggle, checked, hover;
        const bool* loaded;
        ButtonImage expected;
    } cases[] = {
        {{}, false, false, false, all, I::Up},
        {{true, true, false, false}, false, false, true, all, I::Disabled},   // disabled first
        {{false, true, false, false}, false, false, true, all, I::Down},      // pressed over hover
        {{}, false, false, true, all, I::Hover},
        {{false, false, true, false}, false, false, false, all, I::Hover},    // default button
        {{false, false, false, true}, false, false, false, all, I::Down},     // checked bit
        {{}, false, false, true, upDown, I::Up},                              // no hover bitmap
        {{true, false, false, false}, false, false, false, upDown, I::Up},    // no disabled bitmap
        {{}, true, true, true, all, I::Down},                                 // toggle: checked wins
        {{}, true, false, true, all, I::Hover},
        {{false, true, false, false}, true, false, false, all, I::Up},        // toggle ignores pressed
        {{true, false, false, false}, true, false, false, all, I::Up},        // and disabled
    };
    int i = 0;
    for (const auto& k : cases) EXPECT_EQ(ChooseButtonImage(k.s, k.toggle, k.checked, k.hover, k.loaded), k.expected) << i++;
}

TEST(SliderGeometry, CentreAndPixel) {
    // Only length and thumb are set; the rest keeps its defaults, a range of 0 to 100 without
    // margins. The centre of a thumb of 10 travels 190 pixels, from 5 to 195.
    SliderAxis a;
    a.length = 200;
    a.thumb = 10;
    EXPECT_EQ(ThumbCentre(a, 50), 100);  // 5 + trunc(0.5 * 190)
    EXPECT_EQ(ThumbCentre(a, 0), 5);
    EXPECT_EQ(ThumbCentre(a, 100), 195);
    EXPECT_EQ(PositionOfPixel(a, 100), 50);
    EXPECT_EQ(PositionOfPixel(a, 5), 0);
    EXPECT_EQ(PositionOfPixel(a, 195), 100);
    // Pixel 62 is 57 past the first centre at 5. Fractions are cut off, not rounded.
    EXPECT_EQ(PositionOfPixel(a, 62), 30);  // trunc(57 / 190 * 100)
    // Margins and another range.
    SliderAxis m{10, 20, 120, 20, 5, 15};  // thumb travel 120 - 15 - 20 - 5 = 80
    EXPECT_EQ(ThumbCentre(m, 10), 5 + 10);
    EXPECT_EQ(ThumbCentre(m, 15), 5 + 40 + 10);
    // The inverse of the line above: 55 - 5 - 10 = 40 is half of the 80 pixels of travel, so the
    // result is halfway from 10 to 20.
    EXPECT_EQ(PositionOfPixel(m, 55), 15);
    // A degenerate slider (thumb as long as the channel) stays at its minimum.
    SliderAxis d{0, 100, 10, 10, 0, 0};
    // The travel is 0 here, so the division by it has to be avoided.
    EXPECT_EQ(PositionOfPixel(d, 7), 0);
    EXPECT_EQ(ThumbCentre(SliderAxis{5, 5, 100, 10, 0, 0}, 5), 5);  // empty range
}

// Arrows move by 1 and page keys by the given 20, and the result is held within 0 to 100: 90 + 20
// gives 100, and 10 - 20 gives 0.
TEST(SliderGeometry, Keys) {
    struct Case {
        int key, from, expected;
    } cases[] = {
        {WXK_PAGEDOWN, 90, 100}, {WXK_PAGEDOWN, 10, 30}, {WXK_PAGEUP, 10, 0}, {WXK_PAGEUP, 50, 30},
        {WXK_END, 3, 100},       {WXK_HOME, 70, 0},      {WXK_RIGHT, 99, 100}, {WXK_DOWN, 100, 100},
        {WXK_LEFT, 0, 0},        {WXK_UP, 5, 4},
    };
    for (const auto& k : cases) {
        // -1 lies outside the range, so a call that left the result unset would fail the
        // comparison.
        int r = -1;
        EXPECT_TRUE(SliderKeyPosition(k.key, k.from, 0, 100, 20, &r)) << k.key;
        EXPECT_EQ(r, k.expected) << k.key << " from " << k.from;
    }
    // For a key the slider does not handle, the function returns false and must leave the caller's
    // value alone.
    int r = 7;
    EXPECT_FALSE(SliderKeyPosition(WXK_TAB, 5, 0, 100, 20, &r));
    EXPECT_FALSE(SliderKeyPosition('A', 5, 0, 100, 20, &r));
    EXPECT_EQ(r, 7);
}

TEST(Hyperlink, FailureReasons) {
    // Texts are compared exactly, with the trailing space and, further down, the line breaks.
    // Codes without a text of their own get the number put into the general message.
    EXPECT_EQ(GetHyperlinkErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(GetHyperlinkErrorText(4), "Unknown Error (4) occurred.");
    EXPECT_EQ(GetHyperlinkErrorText(-7), "Unknown Error (-7) occurred.");
    EXPECT_EQ(GetHyperlinkErrorText(31), "There is no application associated\nwith the given filename extension.");
    EXPECT_EQ(GetHyperlinkErrorText(0), "The operating system is out\nof memory or resources.");
    for (int r : {0, 2, 3, 5, 8, 11, 26, 27, 28, 29, 30, 31, 32})
        EXPECT_EQ(GetHyperlinkErrorText(r).find("Unknown"), std::string::npos) << r;
}

TEST(Hyperlink, BrowserCommandCuts) {
    // The command is cut at the URL placeholder, and whatever follows is dropped: --extra
    // disappears with "%U". A quoted placeholder is looked for before a bare one, %f does not
    // count as one, and spaces left at the end are trimmed.
    struct Case {
        const char* exec;
        const char* cut;
    } cases[] = {
        {"firefox-esr %u", "firefox-esr"},
        {"/usr/bin/chromium --new-window \"%U\" --extra", "/usr/bin/chromium --new-window"},
        {"browser -a %f -b \"%u\"", "browser -a %f -b"},  // the quoted one is looked for first
        {"browser", "browser"},
        {"browser --profile x %% %U", "browser --profile x %%"},
        {"epiphany %u %U", "epiphany"},
    };
    for (const auto& k : cases) EXPECT_EQ(CutBrowserCommand(k.exec), k.cut) << k.exec;

    EXPECT_EQ(SplitExecCommand("a b  c"), (std::vector<std::string>{"a", "b", "c"}));
    // Quotes group words and are removed, \" gives a literal quote, %i yields no argument, and %%
    // becomes a single percent sign.
    EXPECT_EQ(SplitExecCommand("\"/opt/my browser/run\" --x=\"a \\\"b\\\"\" %i 50%%"),
              (std::vector<std::string>{"/opt/my browser/run", "--x=a \"b\"", "50%"}));
    // An unbalanced quote gives no arguments at all, not a partial command that might still be
    // started.
    EXPECT_TRUE(SplitExecCommand("\"unterminated").empty());
    EXPECT_TRUE(SplitExecCommand("").empty());
}

TEST(Hyperlink, OpeningFallsBackToTheHtmlHandlerOnlyForSafeUrls) {
    std::vector<std::vector<std::string>> started;
    // The three steps are replaced by lambdas, so no browser is started. shellResult is captured
    // by reference, which lets the test change the outcome between calls.
    HyperlinkOpenSteps steps;
    int shellResult = SE_ERR_NOASSOC;
    steps.shellOpen = [&](const std::string&) { return shellResult; };
    steps.htmlHandlerExec = [] { return std::string("/usr/bin/browser --new \"%u\""); };
    steps.start = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return SE_SUCCESS;
    };
    // NOASSOC from the shell leads to the fallback: the handler command is cut to
    // "/usr/bin/browser --new", split, and the URL added as one last argument, so its ? and &
    // arrive unchanged.
    EXPECT_EQ(OpenHyperlinkUrl("http://a.example/x?y=1&z", steps), SE_SUCCESS);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"/usr/bin/browser", "--new", "http://a.example/x?y=1&z"}));

    // A quote, a control character, a leading dash that a browser would read as an option, or an
    // empty URL must not reach start; the caller gets the shell's own result.
    for (const char* bad : {"http://a\"b", "http://a\nb", "http://a\x7f", "-remote=evil", ""})
        EXPECT_EQ(OpenHyperlinkUrl(bad, steps), SE_ERR_NOASSOC) << bad;
    EXPECT_EQ(started.size(), 1u);

    shellResult = SE_SUCCESS;  // the shell did it: no fallback
    EXPECT_EQ(OpenHyperlinkUrl("http://b.example", steps), SE_SUCCESS);
    EXPECT_EQ(started.size(), 1u);

    shellResult = SE_ERR_SHARE;
    steps.htmlHandlerExec = [] { return std::string(); };  // no handler: the shell's result stands
    EXPECT_EQ(OpenHyperlinkUrl("http://c.example", steps), SE_ERR_SHARE);
}

TEST(Hyperlink, DesktopHandlerFromMimeappsList) {
    test::TempHome home;
    MakeDirs(home.Join(".config"));
    MakeDirs(home.Join(".local/share/applications"));
    // Both variables point to a folder that does not exist, so the desktop settings of the machine
    // running the tests cannot influence the lookup.
    setenv("XDG_CONFIG_DIRS", home.Join("none").c_str(), 1);
    setenv("XDG_DATA_DIRS", home.Join("none").c_str(), 1);
    // Two traps: the entry under Added Associations must be ignored, and the first default has no
    // desktop file, so the search has to go on to web.desktop.
    std::ofstream(home.Join(".config/mimeapps.list"))
        << "[Added Associations]\ntext/html=wrong.desktop;\n[Default Applications]\ntext/plain=x.desktop\n"
           "text/html=missing.desktop;web.desktop;\n";
    // The only Exec belongs to an action group, which must not be mistaken for the application's
    // own command.
    std::ofstream(home.Join(".local/share/applications/web.desktop"))
        << "[Desktop Entry]\nName=Web\n[Desktop Action new]\nExec=wrong\n";
    EXPECT_EQ(DesktopHtmlHandlerExec(), "");  // no Exec in its Desktop Entry
    // Opening the stream again truncates the file. The new answer below also shows that the
    // earlier empty result was not kept.
    std::ofstream(home.Join(".local/share/applications/web.desktop"))
        << "[Desktop Entry]\nName=Web\nExec=web-browser --private %U\n[Desktop Action new]\nExec=wrong\n";
    EXPECT_EQ(DesktopHtmlHandlerExec(), "web-browser --private %U");
    // The environment belongs to the whole process, so the tests that follow would otherwise still
    // see these paths.
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("XDG_DATA_DIRS");
}

TEST(FolderPicker, FolderNames) {
    for (const char* good : {"a", "New Folder", "다운로드", "a.b", "x-y_z(1)"}) EXPECT_TRUE(IsValidFolderName(good)) << good;
    // Spaces, tabs and dots are refused only at the ends, as "New Folder" and "a.b" pass; the
    // separators and the characters | * ? : < > and the double quote are refused anywhere.
    for (const char* bad : {"", " a", "a ", ".a", "a.", "\ta", "a\t", "a|b", "a*b", "a?b", "a:b", "a<b", "a>b",
                            "a\"b", "a/b", "a\\b", ".", ".."})
        EXPECT_FALSE(IsValidFolderName(bad)) << bad;
}

// False for a missing path as well as for a plain file. stat follows links, so a link to a folder
// counts as a folder.
bool IsDir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// With true as second argument the path is only checked, with false it is also created. The result
// is 0 for success, 1 for a path that is not acceptable and 2 when creation fails.
TEST(FolderPicker, MakeFolderPathChecksAndCreatesEveryLevel) {
    test::TempHome home;
    const std::string base = home.Join("pick");
    EXPECT_EQ(MakeFolderPath("/", true), 0);
    EXPECT_EQ(MakeFolderPath("/", false), 0);
    // Refused here are relative and drive-letter paths, an empty one, a trailing or doubled slash,
    // a forbidden character and a ".." part.
    for (const std::string& bad : {std::string("folder"), std::string("C:\\a"), std::string(""), base + "/a/",
                                   base + "//a", base + "/bad|name", base + "/a/../b", std::string("relative/x")})
        EXPECT_EQ(MakeFolderPath(bad, true), 1) << bad;
    EXPECT_EQ(MakeFolderPath(base + "/New/Sub", true), 0);
    EXPECT_FALSE(IsDir(base));  // checking creates nothing
    EXPECT_EQ(MakeFolderPath(base + "/New/Sub", false), 0);
    EXPECT_TRUE(IsDir(base + "/New/Sub"));
    EXPECT_EQ(MakeFolderPath(base + "/New/Sub", false), 0);  // existing: fine
    // A file in the way cannot become a folder.
    std::ofstream(base + "/file") << "x";
    EXPECT_EQ(MakeFolderPath(base + "/file/inner", false), 2);
    // A long path is taken whole, never cut to a shorter folder.
    std::string deep = base;
    while (deep.size() < 300) deep += "/level";
    EXPECT_EQ(MakeFolderPath(deep, false), 0);
    EXPECT_TRUE(IsDir(deep));
    // The slash makes this PATH_MAX + 1 characters, and the check alone has to refuse it.
    EXPECT_EQ(MakeFolderPath("/" + std::string(PATH_MAX, 'a'), true), 1);
}

// Swaps the process-wide message boxes for a recorder that answers by itself, so no test waits for
// a user. The former ones are put back in TearDown, which gtest runs even after a failed ASSERT.
class RecordedBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = GetMessageBoxes();
        SetMessageBoxes(boxes_);
    }
    void TearDown() override { SetMessageBoxes(old_); }
    std::shared_ptr<MessageBoxRecorder> boxes_ = std::make_shared<MessageBoxRecorder>();
    std::shared_ptr<MessageBoxes> old_;
};

TEST_F(RecordedBoxes, ConfirmFolderPathAsksCreatesAndWarns) {
    test::TempHome home;
    const std::string path = home.Join("D/New/Sub");
    // Declining gives -1, a result apart from the codes 1 and 2, and creates none of the levels.
    boxes_->Answer(IDNO);
    EXPECT_EQ(ConfirmFolderPath(path), -1);
    EXPECT_FALSE(IsDir(home.Join("D")));
    ASSERT_EQ(boxes_->Count(), 1u);
    EXPECT_EQ(boxes_->Shown()[0].text, path + "\n\nThe directory is not exist. create new one?");
    EXPECT_EQ(boxes_->Shown()[0].style, MB_YESNO | MB_ICONQUESTION);

    boxes_->Answer(IDYES);
    EXPECT_EQ(ConfirmFolderPath(path), 0);
    EXPECT_TRUE(IsDir(path));
    EXPECT_EQ(boxes_->Count(), 2u);
    EXPECT_EQ(ConfirmFolderPath(path), 0);  // exists: nothing asked
    EXPECT_EQ(boxes_->Count(), 2u);

    // A path that could not be valid is not offered for creation: there is one warning and no
    // question.
    for (const std::string& bad : {home.Join("bad|name"), std::string("folder")}) {
        boxes_->Clear();
        EXPECT_EQ(ConfirmFolderPath(bad), 1);
        ASSERT_EQ(boxes_->Count(), 1u);
        EXPECT_EQ(boxes_->Shown()[0].text, bad + "\n\nhe directory is not exist. try again please");
        EXPECT_EQ(boxes_->Shown()[0].style, MB_OK | MB_ICONWARNING);
    }
    boxes_->Clear();
    std::ofstream(home.Join("file")) << "x";
    boxes_->Answer(IDYES);
    EXPECT_EQ(ConfirmFolderPath(home.Join("file/in")), 2);
    // The question comes first, and after the yes the failed creation adds a second box, because
    // "file" is a plain file and cannot contain "in".
    ASSERT_EQ(boxes_->Count(), 2u);
    EXPECT_EQ(boxes_->Shown()[1].text, home.Join("file/in") + "\n\nCan not create one (double click please)");
}

}  // namespace
}  // namespace orvi

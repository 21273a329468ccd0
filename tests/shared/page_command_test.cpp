/*
 * Checks how a page address is recognised as an application command and split into its pieces.
 * ParseToAppUrl gets the address and a list to fill; its return value says whether the address was
 * a command at all, which is separate from whether any pieces were found. A recorder catches the
 * box that an apostrophe brings up.
 */
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "shared/app_message.h"
#include "shared/page_command.h"

namespace orvi {
namespace {

using Strings = std::vector<std::string>;

class ParseToAppUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        SetApplicationTitle("ORVI");
    }
    void TearDown() override { SetMessageBoxes(nullptr); }
    std::shared_ptr<MessageBoxRecorder> boxes;
};

TEST_F(ParseToAppUrlTest, AcceptAndRejectTable) {
    // The form feed separates the pieces. They are trimmed and %20 becomes a space, while other
    // escapes stay as written.
    const std::string FF = "\f";
    struct Case {
        std::string url;
        bool accepted;
        Strings pieces;
    } cases[] = {
        {"appscript:ToApp(InitRun)", true, {"InitRun"}},
        {"appscript:ToApp(KeyEvent" + FF + "13" + FF + " down )", true, {"KeyEvent", "13", "down"}},
        {"appscript:ToApp(Say" + FF + "a%20b)", true, {"Say", "a b"}},
        {"appscript:ToApp(a" + FF + ")", true, {"a", ""}},
        {"appscript:ToApp(Say" + FF + "f(x) = (1))", true, {"Say", "f(x) = (1)"}},
        {"appscript:ToApp(Say" + FF + "%ea%b0%80%0C)", true, {"Say", "%ea%b0%80%0C"}},
        {"appscript:ToApp()", true, {}},
        {"x)(appscript:ToApp(", true, {}},  // the last ")" stands before the first "("
        {"x ToApp(c) appscript", true, {"c"}},
        {"ToApp(InitRun) appscript", false, {}},
        {"appscript:ToApp(x", false, {}},
        {"appscript:toapp(x)", false, {}},
        {"https://example.org/page?ToApp(x)", false, {}},
        {"about:blank", false, {}},
        {"", false, {}},
    };
    // The text runs from the first "(" to the last ")", so inner brackets survive. "ToApp" at the
    // very start is rejected, even with "appscript" after it.
    for (const auto& c : cases) {
        Strings pieces;
        EXPECT_EQ(ParseToAppUrl(c.url, pieces), c.accepted) << c.url;
        EXPECT_EQ(pieces, c.pieces) << c.url;
    }
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ParseToAppUrlTest, ApostropheShowsTheTextAndStillParses) {
    const std::string url = "appscript:ToApp(Say\fit's ok)";
    // The list is appended to, not cleared, so callers must pass an empty one to get just this
    // command's pieces.
    Strings pieces{"kept"};
    EXPECT_TRUE(ParseToAppUrl(url, pieces));
    EXPECT_EQ(pieces, (Strings{"kept", "Say", "it's ok"}));
    auto shown = boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, url);
    EXPECT_EQ(shown[0].caption, "ORVI");
    EXPECT_EQ(shown[0].style & MB_TYPEMASK, MB_OK);
}

}  // namespace
}  // namespace orvi

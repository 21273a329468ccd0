/*
 * Follows an autostart entry through a temporary home: it is written as a desktop file, read back
 * to the same program path, and removed. Exec quoting is also checked by itself, as are the names
 * and texts that must be refused.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

TEST(AutostartTest, EntryIsWrittenReadAndRemoved) {
    test::TempHome home;
    EXPECT_EQ(AutostartDir(), home.Join(".config/autostart"));
    EXPECT_FALSE(GetAutostart("Orvi"));
    // Holds the characters that quoting treats specially, so the path returns intact only if
    // reading undoes each step of writing.
    const std::string program = home.Join("my apps/Orvi $HOME `x` \"q\" 100% \\b");
    ASSERT_TRUE(SetAutostart("Orvi", program));
    std::string got;
    ASSERT_TRUE(GetAutostart("Orvi", &got));
    EXPECT_EQ(got, program);
    std::string text;
    ASSERT_TRUE(ReadFile(AutostartFilePath("Orvi"), text));
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(AutostartFilePath("Orvi").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(RemoveAutostart("Orvi"));
    EXPECT_FALSE(GetAutostart("Orvi"));
    EXPECT_TRUE(RemoveAutostart("Orvi"));  // already gone is fine
}

TEST(AutostartTest, ExecQuotingFollowsTheDesktopEntryRules) {
    struct Case {
        std::string arg, quoted;
    };
    // Two layers add up: quoting turns $ into \$, then the string escaping of desktop files
    // doubles that backslash, giving \\$. A percent sign is doubled because it starts a field
    // code.
    const Case cases[] = {
        {"/opt/orvi/Orvi", "\"/opt/orvi/Orvi\""},
        {"/a b/c", "\"/a b/c\""},
        {"$x", "\"\\\\$x\""},
        {"`x`", "\"\\\\`x\\\\`\""},
        {"\"", "\"\\\\\"\""},
        {"\\", "\"\\\\\\\\\""},  // one backslash becomes four
        {"50%", "\"50%%\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteExecArg(c.arg), c.quoted) << c.arg;
}

TEST(AutostartTest, UnsafeNamesAndTextsAreRefused) {
    test::TempHome home;
    EXPECT_FALSE(SetAutostart("../evil", "/bin/true"));
    EXPECT_FALSE(SetAutostart("", "/bin/true"));
    // A line break would start a second Exec line in the file; one in an argument is refused for
    // the same reason.
    EXPECT_FALSE(SetAutostart("Orvi", "/bin/true\nExec=/bin/evil"));
    EXPECT_FALSE(SetAutostart("Orvi", "/bin/true", {"a\nb"}));
    EXPECT_FALSE(GetAutostart("Orvi"));
}

}  // namespace
}  // namespace orvi

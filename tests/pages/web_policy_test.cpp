// The web host's decisions as tables: keys, navigation per window, new windows, script
// literals, argument splitting and page messages.

#include <gtest/gtest.h>

#include "messenger/windows/web_policy.h"

namespace orvi {
namespace {

// Rows differ in one input at a time to show which rule wins. Alt is decided first: Alt+Enter is
// consumed even with marker 4885 and a notify window, where plain Enter gives Notice13. Enter
// needs both of these, and 4884 is not enough; Esc needs only the window, and F5 is consumed in
// either case.
TEST(WebPolicy, KeyTable) {
    struct Case {
        int key;
        bool alt;
        int marker;
        bool notify;
        KeyAction want;
    } cases[] = {
        {VK_ESCAPE, false, 0, true, KeyAction::Notice27},
        {VK_ESCAPE, false, 0, false, KeyAction::Pass},
        {VK_ESCAPE, false, 4885, true, KeyAction::Notice27},
        {VK_RETURN, false, 0, true, KeyAction::Pass},
        {VK_RETURN, false, 4885, true, KeyAction::Notice13},
        {VK_RETURN, false, 4885, false, KeyAction::Pass},
        {VK_RETURN, false, 4884, true, KeyAction::Pass},
        {VK_F5, false, 0, false, KeyAction::Consume},
        {VK_F5, false, 4885, true, KeyAction::Consume},
        {'A', true, 0, true, KeyAction::Consume},
        {VK_RETURN, true, 4885, true, KeyAction::Consume},
        {'A', false, 0, true, KeyAction::Pass},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideKey(c.key, c.alt, c.marker, c.notify), c.want)
            << c.key << " alt " << c.alt << " marker " << c.marker << " notify " << c.notify;
}

TEST(WebPolicy, NavigationTablePerWindow) {
    using K = WebWindowKind;
    using A = NavAction;
    // One address can have a different answer in each window: a local file is sent from a chat and
    // cancelled elsewhere, and a web address loads only in the main window. The command scheme
    // counts only at the start, so "ToApp(x)appscript" is an ordinary load.
    struct Case {
        const char* url;
        A main, chat, picker;
    } cases[] = {
        {"file:///tmp/%ED%95%9C.txt", A::Cancel, A::SendFile, A::Cancel},
        {"C:\\Users\\a.txt", A::Cancel, A::SendFile, A::Cancel},
        {"res://Orvi/", A::Cancel, A::Cancel, A::Cancel},
        {"res://Orvi/163", A::Load, A::Load, A::Load},
        {"http://example.com/", A::Load, A::Cancel, A::Cancel},
        {"https://example.com/", A::Load, A::Cancel, A::Cancel},
        {"appscript:ToApp(InitRun)", A::Cancel, A::Cancel, A::Cancel},
        {"appscript:ToApp(Say%0Ca%20b)", A::Cancel, A::Cancel, A::Cancel},
        {"ToApp(x)appscript", A::Load, A::Load, A::Load},
        {"about:blank", A::Load, A::Load, A::Load},
        {"file://otherhost/share/a", A::Cancel, A::Cancel, A::Cancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyNavigation(K::Main, c.url).action, c.main) << c.url;
        EXPECT_EQ(ClassifyNavigation(K::Chat, c.url).action, c.chat) << c.url;
        EXPECT_EQ(ClassifyNavigation(K::Picker, c.url).action, c.picker) << c.url;
    }
    // The path is given decoded: %ED%95%9C are the three UTF-8 bytes of one Korean letter. The
    // host localhost counts as this machine and is dropped, while another host is cancelled in the
    // table above.
    EXPECT_EQ(ClassifyNavigation(K::Chat, "file:///tmp/%ED%95%9C.txt").path, "/tmp/한.txt");
    EXPECT_EQ(ClassifyNavigation(K::Chat, "file://localhost/tmp/a%20b").path, "/tmp/a b");
    EXPECT_EQ(ClassifyNavigation(K::Chat, "file:///tmp/a%00b").action, A::Cancel) << "no NUL in a path";
}

TEST(WebPolicy, PercentDecodingKeepsWhatIsNoEscape) {
    // %41 becomes A, %zz has no hex digits and %4 is one digit short, so both stay as they are.
    EXPECT_EQ(PercentDecode("%41%zz%4"), "A%zz%4");
    EXPECT_EQ(PercentDecode("%ed%95%9c"), "한");
    EXPECT_EQ(PercentDecode("%"), "%");
}

TEST(WebPolicy, OnlyWebAndMailAddressesOpenOutside) {
    // The scheme is compared whole and without regard to case: HTTPS passes, httpx does not.
    for (const char* yes : {"http://a", "HTTPS://a", "ftp://a", "mailto:x@y"}) EXPECT_TRUE(OpensExternally(yes)) << yes;
    for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "res://Orvi/163", "data:,x", "", "httpx://a"})
        EXPECT_FALSE(OpensExternally(no)) << no;
}

TEST(WebPolicy, ScriptLiteralsEscapeEverythingThatCouldEndThem) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "\"\""},
        {"a\"b'c\\d", "\"a\\\"b\\'c\\\\d\""},
        {"</script>", "\"<\\/script>\""},
        {"a/b", "\"a/b\""},
        {std::string("\n\r\t\b\f\x01\x7f"), "\"\\u000A\\u000D\\u0009\\u0008\\u000C\\u0001\\u007F\""},
        {std::string(1, '\0'), "\"\\u0000\""},
        {"x\u2028y\u2029z", "\"x\\u2028y\\u2029z\""},
        {"한글", "\"한글\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptStringLiteral(c.in), c.out) << c.in;
    EXPECT_EQ(BuildScriptCall("f", {"a", "b\"c"}), "f(\"a\",\"b\\\"c\")");
    EXPECT_EQ(BuildScriptCall("f", {}), "f()");
    // The name goes into the script unquoted, so anything but a plain identifier gives an empty
    // result, even the dotted "a.b".
    for (const char* bad : {"", "a b", "f()", "1f", "a.b", "x;alert(1)"}) EXPECT_EQ(BuildScriptCall(bad, {}), "") << bad;
}

TEST(WebPolicy, ArgumentTextSplitsAtBackspaceTrimmed) {
    // Text with n separators gives n + 1 pieces, so "\b\b" gives three empty ones, but empty text
    // gives none. A form feed does not separate and stays inside its piece.
    struct Case {
        std::string text;
        std::vector<std::string> want;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {" a \b b ", {"a", "b"}},
        {"a\b", {"a", ""}},
        {"\b\b", {"", "", ""}},
        {"x\fy\bz", {"x\fy", "z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitScriptArguments(c.text), c.want) << c.text;
}

TEST(WebPolicy, PageMessagesNeedTheToken) {
    std::string url;
    EXPECT_TRUE(AcceptPageMessage("t0k", "t0k appscript:ToApp(A)", url));
    EXPECT_EQ(url, "appscript:ToApp(A)");
    // The token must stand at the very start and be followed by a space: "t0kk" goes on too long,
    // and "x t0k a" has it in the wrong place.
    for (const char* bad : {"", "t0k", "t0kappscript", "t0 appscript:ToApp(A)", "t0kk appscript", "x t0k a"})
        EXPECT_FALSE(AcceptPageMessage("t0k", bad, url)) << bad;
    // With an empty token the leading space alone would fit the pattern, so that case is refused
    // outright.
    EXPECT_FALSE(AcceptPageMessage("", " appscript:ToApp(A)", url)) << "no token, no command";
}

}  // namespace
}  // namespace orvi

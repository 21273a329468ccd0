/*
 * Fixes the exact results of the text helpers, largely through tables of inputs and expected
 * outputs: splitting, searching, size and time texts, HTML and URL escaping, sorting, hashing and
 * bounded trace formatting. The rows concentrate on edges such as empty text, a trailing
 * separator, unfinished escapes and values just past a limit. Helpers that write into an argument
 * are given one that already holds something, where it matters whether they append, overwrite or
 * leave it alone.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "shared/text_util.h"

namespace orvi {
namespace {

using Strings = std::vector<std::string>;

// Pieces are trimmed and empty ones kept, so "a," gives two pieces. Empty text gives no piece, but
// text made of blanks gives one empty piece.
TEST(SplitString, Cases) {
    struct Case {
        std::string text;
        char sep;
        Strings pieces;
    } cases[] = {
        {"a, b ,c", ',', {"a", "b", "c"}},
        {"a,", ',', {"a", ""}},
        {"", ',', {}},
        {",", ',', {"", ""}},
        {" x ", ',', {"x"}},
        {"KeyEvent\f13\f down ", '\f', {"KeyEvent", "13", "down"}},
        {"1\b\xea\xb0\x80\xeb\x82\x98\b Y", '\b', {"1", "\xea\xb0\x80\xeb\x82\x98", "Y"}},
        {"\t\r\n", ',', {""}},
    };
    for (const auto& c : cases) {
        // The element already in the list shows that SplitString appends and does not clear its
        // output.
        Strings out{"keep"};
        SplitString(c.text, out, c.sep);
        Strings expected{"keep"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << "text: " << c.text;
    }
}

// Unlike SplitString, empty text yields one element, 0. A piece counts up to its first non-digit
// (34abc is 34), one without digits is 0, and -1 wraps to 4294967295.
TEST(SplitStringToUIntArray, Cases) {
    struct Case {
        std::string text;
        CUIntArray values;
    } cases[] = {
        {"", {0}},
        {"3,x,7", {3, 0, 7}},
        {" 12 , 34abc,", {12, 34, 0}},
        {"4294967295", {4294967295u}},
        {"-1", {4294967295u}},
    };
    for (const auto& c : cases) {
        CUIntArray out;
        SplitStringToUIntArray(c.text, out, ',');
        EXPECT_EQ(out, c.values) << "text: " << c.text;
    }
}

// The search runs to the last match and respects case: "a" is found at 2, not at 0 or at the "A"
// in 3. With true the match is also removed, and the index returned is the one it had before.
TEST(FindStringInArray, LastMatchAndRemove) {
    Strings items{"a", "b", "a", "A"};
    EXPECT_EQ(FindStringInArray(items, "a", false), 2);
    EXPECT_EQ(FindStringInArray(items, "z", false), -1);
    EXPECT_EQ(FindStringInArray(items, "a", true), 2);
    EXPECT_EQ(items, (Strings{"a", "b", "A"}));
}

// A unit changes only above its limit: 1024 stays in bytes and 1025 becomes 1 K. The flag adds
// decimals to M values alone, so 1572864 / 1048576 gives 1.50M or a cut 1 M, while 3000 is 2 K
// even with the flag set.
TEST(FormatByteSize, Boundaries) {
    struct Case {
        long long n;
        bool frac;
        const char* text;
    } cases[] = {
        {0, false, "0 byte"},
        {-5, true, "-5 byte"},
        {1024, false, "1024 byte"},
        {1025, false, "1 K byte"},
        {3000, true, "2 K byte"},
        {1048576, true, "1024 K byte"},
        {1048577, false, "1 M byte"},
        {1572864, true, "1.50M byte"},
        {1572864, false, "1 M byte"},
        {104857600, false, "100 M byte"},
        {5000000000LL, false, "4768 M byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.n, c.frac), c.text) << c.n;
}

TEST(SplitPath, Cases) {
    struct Case {
        std::string text;
        char sep;
        std::string left, right;
    } cases[] = {
        {"C:\\a\\b.txt", '\\', "C:\\a", "b.txt"},
        {"/home/u/b.txt", '/', "/home/u", "b.txt"},
        {"name", '/', "", ""},
        {"", '/', "", ""},
        {"dir/", '/', "dir", ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand because text without a separator must empty both outputs; "name" does
        // not end up in the right part.
        std::string l = "x", r = "y";
        SplitPath(c.text, l, r, c.sep);
        EXPECT_EQ(l, c.left) << c.text;
        EXPECT_EQ(r, c.right) << c.text;
    }
}

TEST(FormatNowText, BothForms) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so month 2 prints as 03.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 7;
    tm.tm_sec = 3;
    EXPECT_EQ(FormatNowText(tm, true), "2024년03월05일09시07분03초");
    EXPECT_EQ(FormatNowText(tm, false), "2024년03월05일09시07분");
    // The clock's value is unknown here, but zero-padded fields give each time the same length.
    EXPECT_EQ(GetNowText(false).size(), FormatNowText(tm, false).size());
}

// The text "#amp;" comes out as "&amp;", just like a lone ampersand, whereas "&amp;" is escaped
// once more. Quotes pass unchanged.
TEST(EscapeHtml, Cases) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a<b & c>\n", "a&lt;b &amp; c&gt;<br />"},
        {"#amp;", "&amp;"},
        {"&amp;", "&amp;amp;"},
        {"\"q\" 'a'", "\"q\" 'a'"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.in), c.out) << c.in;
}

// Two BEL characters and what lies between them become one U+25A1; a BEL without a partner stays,
// as the last one in the fourth row does.
TEST(MaskBelSegments, Cases) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"x\ak1\ay", "x\u25A1y"},
        {"x\ay", "x\ay"},
        {"\aa\a-\aa\a", "\u25A1-\u25A1"},
        {"\aa\a\a", "\u25A1\a"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskBelSegments(c.in), c.out);
    std::string t = "<b>\ak\a";
    // Works in place and does both jobs, masking the BEL pair and escaping the brackets.
    ToHtmlText(t);
    EXPECT_EQ(t, "&lt;b&gt;\u25A1");
}

TEST(SortPtrArray, StableInsertionOrder) {
    struct Item {
        int key;
        char tag;
    };
    Item a{3, 'a'}, b{1, 'b'}, c{2, 'c'}, d{1, 'd'};
    std::vector<void*> items{&a, &b, &c, &d};
    // The comparison returns 1 when x belongs before y. Items b and d share key 1 and keep their
    // input order, which gives b, d, c, a.
    SortPtrArray(
        items,
        [](const void* x, const void* y, std::uintptr_t) {
            return static_cast<const Item*>(x)->key < static_cast<const Item*>(y)->key ? 1 : 0;
        },
        0);
    std::string order;
    for (void* p : items) order.push_back(static_cast<Item*>(p)->tag);
    EXPECT_EQ(order, "bdca");
    std::vector<void*> same = items;
    // Without a comparison function the array keeps its order.
    SortPtrArray(same, nullptr, 0);
    EXPECT_EQ(same, items);
}

// These forms work on bytes and write lower-case hex, so each byte of a multi-byte character gets
// its own escape. The row with a NUL passes its length, since a plain literal would end there.
TEST(UrlEncoding, EncodeA) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a b/\xc3\xa9", "a%20b/%c3%a9"},
        {"@.\\-_:09AZaz", "@.\\-_:09AZaz"},
        {"&=?+%#~", "%26%3d%3f%2b%25%23%7e"},
        {std::string("\0\x7f\xff", 3), "%00%7f%ff"},
        {"\xea\xb0\x80", "%ea%b0%80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UrlEncodeA(c.in), c.out);
        EXPECT_EQ(UrlEncodeUtf8(c.in), c.out);
    }
}

// A plus sign becomes a space, and an escape cut off by the end of the text stays as it is.
TEST(UrlEncoding, DecodeA) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a+b%41", "a bA"}, {"50%", "50%"}, {"%4", "%4"}, {"%e3%81%82", "\xe3\x81\x82"}, {"%%41", "T1"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(UrlDecodeA(s), c.out) << c.in;
    }
    EXPECT_EQ(HexPairToByte('4', '1'), 0x41);
    EXPECT_EQ(HexPairToByte('f', 'F'), 0xFF);
    // The digits are not checked: '%' is 37, so 16 * (37 - 48) + 4 = -172, which is 84 or 'T' in a
    // byte. That is why "%%41" decodes to "T1" above.
    EXPECT_EQ(HexPairToByte('%', '4'), static_cast<std::uint8_t>(16 * ('%' - 48) + 4));
}

// The wide forms work on code points and write upper-case hex: U+00E9 is one %E9 here but %c3%a9
// in the byte forms, so the two families cannot be mixed. A pair that is not hex is left alone.
TEST(UrlEncoding, WideForms) {
    EXPECT_EQ(UrlEncodeW("a b"), "a%20b");
    EXPECT_EQ(UrlEncodeW("\xc3\xa9"), "%E9");                  // U+00E9 is below 256
    EXPECT_EQ(UrlEncodeW("\xea\xb0\x80-"), "\xea\xb0\x80%2D");  // U+AC00 stays
    EXPECT_EQ(UrlDecodeW("%4g"), "%4g");
    EXPECT_EQ(UrlDecodeW("%41%e9"), "A\xc3\xa9");
    EXPECT_EQ(UrlDecodeW("%"), "%");
    EXPECT_EQ(UrlDecodeW(UrlEncodeW("x/y \xea\xb0\x80")), "x/y \xea\xb0\x80");
}

TEST(HashString, Bounded) {
    // A bound of 0 gives 0, so the remainder is never taken by zero.
    EXPECT_EQ(HashString("abc", 0), 0u);
    EXPECT_LT(HashString("abc", 7), 7u);
    // e^n overflows double for long texts; the result is still defined.
    EXPECT_EQ(HashString(std::string(2000, 'x'), 1000), 0u);
    // For one character the sum is e * 31 * 97, about 8173.87; it is cut to 8173, and the
    // remainder by 1000 is 173.
    EXPECT_EQ(HashString("a", 1000u), static_cast<std::uint32_t>(static_cast<long long>(2.718281828459045 * 31 * 97)) % 1000u);
}

// FormatTraceText takes a va_list, so this variadic wrapper builds one from ordinary arguments.
std::size_t Trace(char* buf, std::size_t size, std::size_t max, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::size_t n = FormatTraceText(buf, size, max, fmt, ap);
    va_end(ap);
    return n;
}

// The smaller limit wins. With max 4 "abc-12" is cut to "abc-"; with max 100 the 8-byte buffer
// leaves room for 7 characters and the terminator.
TEST(FormatTraceText, Truncates) {
    char buf[8];
    EXPECT_EQ(Trace(buf, sizeof buf, 4, "%s-%d", "abc", 12), 4u);
    EXPECT_STREQ(buf, "abc-");
    EXPECT_EQ(Trace(buf, sizeof buf, 100, "%s", "0123456789"), 7u);
    EXPECT_STREQ(buf, "0123456");
    DebugPrint("EXCEPTION", "%s", std::string(10000, 'x').c_str());  // writes nothing, no overflow
}

}  // namespace
}  // namespace orvi

#include "platform/text.h"

#include <gtest/gtest.h>

namespace orvi {
namespace {

TEST(Text, Utf16CountsAndRoundTrips) {
    struct Case {
        const char* utf8;
        std::size_t units;
    } cases[] = {
        {"", 0}, {"abc", 3}, {"\xEA\xB0\x80\xEB\x82\x98", 2},  // 가나
        {"\xF0\x9F\x98\x80", 2},                               // one emoji: a surrogate pair
        {"a\xE2\x80\xA8z", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16Length(c.utf8), c.units) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.utf8)), c.utf8);
    }
}

TEST(Text, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong NUL
    EXPECT_EQ(Utf8ToUtf16("\xE0\xA0"), u"\uFFFD\uFFFD");  // cut short
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));             // a surrogate spelled in UTF-8
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Text, ScanUtf8AtEveryBoundary) {
    // The edges of each sequence length, also past and within a run of 8 ASCII bytes
    // (the fast path), and a character cut at the end.
    struct Case {
        std::string bytes;
        bool valid;
        std::size_t units;
    } cases[] = {
        {"", true, 0},
        {"abcdefgh", true, 8},
        {"abcdefghi", true, 9},
        {"abcdefg\xEA\xB0\x80xyz1234567", true, 18},
        {"abcdefgh\xEA\xB0", false, 0},
        {"\x80", false, 0},
        {"\xC1\xBF", false, 0},  // overlong
        {"\xC2\x80", true, 1},
        {"\xDF\xBF", true, 1},
        {"\xE0\x9F\xBF", false, 0},  // overlong
        {"\xE0\xA0\x80", true, 1},
        {"\xED\x9F\xBF", true, 1},
        {"\xED\xA0\x80", false, 0},  // a surrogate
        {"\xEF\xBF\xBD", true, 1},
        {"\xEF\xBF\xBF", true, 1},
        {"\xF0\x8F\xBF\xBF", false, 0},  // overlong
        {"\xF0\x90\x80\x80", true, 2},
        {"\xF4\x8F\xBF\xBF", true, 2},
        {"\xF4\x90\x80\x80", false, 0},  // past U+10FFFF
        {"\xF5\x80\x80\x80", false, 0},
        {"\xE2\x80", false, 0},
        {"\xE2\x80z", false, 0},
        {std::string("a\0b", 3), true, 3},
    };
    for (const auto& c : cases) {
        const Utf8Scan scan = ScanUtf8(c.bytes);
        EXPECT_EQ(scan.valid, c.valid) << testing::PrintToString(c.bytes);
        if (c.valid) {
            EXPECT_EQ(scan.units, c.units) << testing::PrintToString(c.bytes);
        }
        // The same verdict as a round trip through UTF-16, which replaces what is bad.
        const bool same = Utf16ToUtf8(Utf8ToUtf16(c.bytes)) == c.bytes;
        EXPECT_EQ(scan.valid, same) << testing::PrintToString(c.bytes);
        EXPECT_EQ(Utf16Length(c.bytes), Utf8ToUtf16(c.bytes).size()) << testing::PrintToString(c.bytes);
    }
}

TEST(Text, TruncateNeverSplitsACharacter) {
    EXPECT_EQ(TruncateUtf16("\xEA\xB0\x80\xEB\x82\x98", 1), "\xEA\xB0\x80");
    EXPECT_EQ(TruncateUtf16("a\xF0\x9F\x98\x80", 2), "a");
    EXPECT_EQ(TruncateUtf16("a\xF0\x9F\x98\x80", 3), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(TruncateUtf16("abc", 0), "");
}

TEST(Text, Cp949RoundTripsKoreanAndMarksWhatItLacks) {
    const std::string hangul = "\xED\x95\x9C\xEA\xB8\x80";  // 한글
    const std::string cp = Utf8ToCp949(hangul);
    EXPECT_EQ(cp, "\xC7\xD1\xB1\xDB");
    EXPECT_EQ(Cp949ToUtf8(cp), hangul);
    EXPECT_EQ(Utf8ToCp949("A\xF0\x9F\x98\x80" "B"), "A?B");
    EXPECT_EQ(Cp949ToUtf8("x\xFF"), "x?");
}

}  // namespace
}  // namespace orvi

/*
 * Checks the text helpers for record lines: splitting into trimmed fields, reading numbers that
 * yield a value for every input, the strict Y flag, HTML escaping and the masking of BEL-delimited
 * segments. Most of the cases sit in tables whose input is streamed into the failure message.
 */
#include "messenger/core/stores/record_text.h"

#include <gtest/gtest.h>

namespace orvi::rectext {
namespace {

TEST(RecordTextTest, SplitTrimsAndKeepsEmptyPieces) {
    struct Case {
        std::string text;
        CStringArray want;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {" a \b b\t\bc ", {"a", "b", "c"}},
        {"a\b", {"a", ""}},           // a trailing separator gives one more, empty, piece
        {"\b\b", {"", "", ""}},
        {"   ", {""}},                // not empty: one blank piece
        {"\r\n x \f\v", {"x"}},
        {"김철수\b영업부", {"김철수", "영업부"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.want) << c.text;
    EXPECT_EQ(Split("a, b ,c", ','), (CStringArray{"a", "b", "c"}));
}

// Leading blanks and one sign are accepted, and reading stops at the first non-digit, so "12abc"
// gives 12 and "abc" gives 0. Values out of range clamp to the nearest limit instead of wrapping.
TEST(RecordTextTest, LenientNumbers) {
    struct Case {
        const char* text;
        int want;
    } cases[] = {
        {"42", 42},  {"  -17", -17}, {"+8", 8},          {"12abc", 12},        {"abc", 0},
        {"", 0},     {"-", 0},       {" 3 4", 3},        {"2147483647", 2147483647},
        {"2147483648", 2147483647},  {"-2147483648", -2147483647 - 1},      {"-99999999999", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(ToInt(c.text), c.want) << c.text;

    // This is 2^53 + 1, which a double cannot hold; a detour through one would give
    // 9007199254740992.
    EXPECT_EQ(ToInt64("9007199254740993"), 9007199254740993LL);
    EXPECT_EQ(ToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(ToInt64("9223372036854775808"), INT64_MAX);
    EXPECT_EQ(ToInt64("x1"), 0);
}

TEST(RecordTextTest, Flags) {
    EXPECT_TRUE(IsY("Y"));
    for (const char* no : {"y", "N", "", "YES", "1"}) EXPECT_FALSE(IsY(no)) << no;
}

TEST(RecordTextTest, EscapeHtml) {
    EXPECT_EQ(EscapeHtml("a<b & c>\n"), "a&lt;b &amp; c&gt;<br />");
    // The token becomes a finished entity, so its ampersand must not be escaped a second time.
    EXPECT_EQ(EscapeHtml("#amp;"), "&amp;");
    EXPECT_EQ(EscapeHtml("&amp;"), "&amp;amp;");
    EXPECT_EQ(EscapeHtml("\"q\" 'q'"), "\"q\" 'q'");
}

TEST(RecordTextTest, MaskBelSegments) {
    EXPECT_EQ(MaskBelSegments("x\x07k1\x07y"), "x□y");
    // The literals are split because a hex escape swallows every hex digit after it: "\x07b" would
    // be the single character 0x7b.
    EXPECT_EQ(MaskBelSegments("a\x07" "b\x07" "c"), "a□c");
    EXPECT_EQ(MaskBelSegments("a\x07" "b"), "a\x07" "b");  // no closing mark: stays
    EXPECT_EQ(MaskBelSegments("\x07" "1\x07-\x07" "1\x07"), "□-□");
    EXPECT_EQ(MaskBelSegments("\x07\x07"), "□");
    std::string t = "<\x07s\x07";
    ToHtmlText(t);
    EXPECT_EQ(t, "&lt;□");
}

}  // namespace
}  // namespace orvi::rectext

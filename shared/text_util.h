#pragma once
// Text, time and URL-encoding helpers used throughout both programs. Texts are UTF-8
// std::string; "characters" below are Unicode characters unless bytes are named.
// No function holds state.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvi {

using CStringArray = std::vector<std::string>;
using CUIntArray = std::vector<std::uint32_t>;

// Comparator of SortPtrArray: non-zero when a belongs before b.
using PtrCompareProc = int (*)(const void* a, const void* b, std::uintptr_t userValue);

// Stable insertion sort: each element goes before the first element it belongs before
// (comparator non-zero), else to the end. Nothing happens for a null comparator.
void SortPtrArray(std::vector<void*>& items, PtrCompareProc compare, std::uintptr_t userValue);

// The same over any element type (shared_ptr records, plain pointers); compare(a, b)
// answers whether a belongs before b.
template <class T, class Compare>
void SortPtrArray(std::vector<T>& items, Compare compare) {
    std::vector<T> work;
    work.swap(items);
    items.reserve(work.size());
    for (auto& e : work) {
        std::size_t j = 0;
        for (; j < items.size(); ++j)
            if (compare(e, items[j])) break;
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(j), std::move(e));
    }
}

// The white space that the split functions trim: space, tab, line feed, vertical tab,
// form feed, carriage return.
std::string TrimText(std::string_view text);

// Appends the pieces of text between separators, each trimmed; a trailing separator
// gives one more, empty, piece; an empty text appends nothing. The separator is one
// ASCII character (a UTF-8 text is never split inside a character).
void SplitString(std::string_view text, CStringArray& out, char separator);

// Appends the decimal value of each trimmed piece (leading digits, 0 when none). An
// empty text appends one 0.
void SplitStringToUIntArray(std::string_view text, CUIntArray& out, char separator = ',');

// Index of the last element equal to text (case-sensitive), or -1; with remove set that
// element is removed.
int FindStringInArray(CStringArray& items, std::string_view text, bool remove);

// "%d byte" up to 1024, "%d K byte" up to 1048576, above that "%.2fM byte" with
// fractionalMega set, else "%d M byte".
std::string FormatByteSize(std::int64_t bytes, bool fractionalMega);

// Splits at the last separator: left everything before it, right everything after it.
// Both outputs are empty when the text is empty or has no separator.
void SplitPath(std::string_view text, std::string& left, std::string& right, char separator);

// Local time now as "%Y년%m월%d일%H시%M분%S초" (withSeconds) or "%Y년%m월%d일%H시%M분".
std::string GetNowText(bool withSeconds);
// The same for a given broken-down time.
std::string FormatNowText(const std::tm& when, bool withSeconds);

// "&" -> "&amp;" (a "#amp;" in the text also becomes "&amp;"), "<" -> "&lt;",
// ">" -> "&gt;", line feed -> "<br />". Quotes stay.
std::string EscapeHtml(std::string_view text);
// & < > " ' as character references: text for an HTML attribute or element.
std::string EscapeHtmlAttribute(std::string_view text);
// Replaces every U+0007-enclosed segment (both BELs included) by "□"; an opening BEL
// without a closing one stays.
std::string MaskBelSegments(std::string_view text);
// EscapeHtml, then MaskBelSegments, in place.
void ToHtmlText(std::string& text);

// Appends text to errors, after a U+0008 when errors is not empty (the error texts of
// transfers and version checks are joined so).
void AppendErrorText(std::string& errors, const std::string& text);

// Formats into buf (size chars) at most maxCount characters plus a terminator,
// truncating; returns the number of characters written.
std::size_t FormatTraceText(char* buf, std::size_t size, std::size_t maxCount, const char* format, va_list args);
// Formats the message (at most 4095 characters) and hands it to the debug sink, which
// writes nothing unless the environment variable ORVI_DEBUG_PRINT is set (then stderr).
void DebugPrint(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Where DebugPrint's texts go besides (tests): called with the category and the text;
// null ends it.
void SetDebugSink(std::function<void(const std::string& category, const std::string& text)> sink);

// Sum over the UTF-16 units c at i = 0..n-1 of e^(n-i) * 31 * c, truncated to 64 bits,
// low 32 bits modulo modulus (0 for a modulus of 0).
std::uint32_t HashString(std::string_view text, std::uint32_t modulus);

// Percent-encoding for web requests: bytes other than 0-9, A-Z, a-z and @ . / \ - _ :
// become "%" and two lower-case hex digits.
std::string UrlEncodeA(std::string_view bytes);
// The text's UTF-8 bytes encoded by UrlEncodeA (the result is ASCII).
std::string UrlEncodeUtf8(std::string_view text);
// In place: "%" and two characters -> HexPairToByte of them, "+" -> space, else copied
// ("%" with fewer than two characters after it stays). Returns the text.
std::string& UrlDecodeA(std::string& bytes);
// 16 * value(first) + value(second), 8 bits; value(d) = d - 48 up to '@', else
// (d & ~0x20) - 55. No validation.
std::uint8_t HexPairToByte(char first, char second);
// Characters below 256 other than ASCII letters and digits -> "%" and two upper-case
// hex digits of the character; the rest copied.
std::string UrlEncodeW(std::string_view text);
// "%" and two hex digits (either case) -> the character of that value (0-255);
// anything else copied unchanged.
std::string UrlDecodeW(std::string_view text);

}  // namespace orvi

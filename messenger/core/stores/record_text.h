#pragma once
// Record texts: one directory record as a line whose fields are separated by U+0008
// (backspace), each field trimmed of white space at both ends. Numbers are decimal text
// read the lenient way (leading blanks, an optional sign, the digits that follow; 0 when
// there are none; out-of-range values saturate); room ids are signed 64-bit; flags are
// "Y" for true and anything else for false.
//
// The split and escape rules are the shared library's (shared/text_util.h); this header
// gathers what the stores use of them under one name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/text_util.h"

namespace orvi {

namespace rectext {

// The field separator of a record text.
constexpr char kSep = '\x08';

// Trims space, tab, line feed, vertical tab, form feed and carriage return at both ends.
std::string_view Trim(std::string_view text);

// Splits at sep, trimming each piece. A trailing separator gives one more, empty, piece;
// an empty text gives no piece at all.
CStringArray Split(std::string_view text, char sep = kSep);
void SplitInto(std::string_view text, CStringArray& out, char sep = kSep);

// Lenient decimal conversions (see above).
int ToInt(std::string_view text);
std::int64_t ToInt64(std::string_view text);
// True only for the text "Y".
inline bool IsY(std::string_view text) { return text == "Y"; }

// The field at index i, or an empty text when the array is shorter.
const std::string& FieldAt(const CStringArray& fields, std::size_t i);

// EscapeHtml, MaskBelSegments and ToHtmlText of the shared library.
using ::orvi::EscapeHtml;
using ::orvi::MaskBelSegments;
using ::orvi::ToHtmlText;

// Joins the texts with sep.
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

}  // namespace rectext
}  // namespace orvi

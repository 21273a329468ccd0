#pragma once
// Text conversions. Code holds UTF-8 std::string; where a limit or a record field is
// counted in UTF-16 units, these helpers count and convert (char16_t, never wchar_t).
// "The thread's ANSI code page" of the other platform is CP949 here.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvi {

// UTF-8 to UTF-16; each invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// Number of UTF-16 units the UTF-8 text takes.
std::size_t Utf16Length(std::string_view utf8);
// The longest prefix of the text that fits in maxUnits UTF-16 units, never splitting a
// character (a surrogate pair counts two).
std::string TruncateUtf16(std::string_view utf8, std::size_t maxUnits);
// True when the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 to CP949 and back. A character that CP949 lacks becomes "?" (as the other
// platform's best-fit conversion does); invalid input bytes become "?" too.
std::string Utf8ToCp949(std::string_view utf8);
std::string Cp949ToUtf8(std::string_view cp949);

}  // namespace orvi

#pragma once
// Text conversions. Code holds UTF-8 std::string; where a limit or a record field is
// counted in UTF-16 units, these helpers count and convert (char16_t, never wchar_t).
// "The thread's ANSI code page" of the other platform is CP949 here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orvi {

// One pass over UTF-8 bytes: whether they are valid (no stray continuation byte, no
// overlong form, no surrogate, nothing past U+10FFFF, no character cut at the end) and,
// when they are, how many UTF-16 units they take. Runs of ASCII are taken 8 bytes at a
// time. The packet codec and the text helpers below share it.
struct Utf8Scan {
    bool valid;
    std::size_t units;  // UTF-16 units; 0 when not valid
    std::size_t size;   // bytes scanned: all of them, or those before the first NUL (ScanUtf8Text)
};

namespace detail {

template <bool kStopAtNul>
inline Utf8Scan ScanUtf8Impl(const char* data, std::size_t n) noexcept {
    const auto* const begin = reinterpret_cast<const unsigned char*>(data);
    const auto* p = begin;
    const unsigned char* const e = p + n;
    std::size_t units = 0;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const Utf8Scan bad{false, 0, 0};
    while (p < e) {
        while (e - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // The lowest set bit marks the first byte that is not plain ASCII (or is 0).
            std::uint64_t stop = w & kHigh;
            if (kStopAtNul) stop |= (w - kOnes) & ~w & kHigh;
            if (stop) {
                const int ascii = __builtin_ctzll(stop) >> 3;
                p += ascii;
                units += static_cast<std::size_t>(ascii);
                break;
            }
            p += 8;
            units += 8;
        }
        if (p == e) break;
        const unsigned c = *p;
        if (c < 0x80) {
            if (kStopAtNul && c == 0) break;
            ++p;
            ++units;
            continue;
        }
        const std::ptrdiff_t left = e - p;
        if (c < 0xC2) return bad;  // a continuation byte, or an overlong lead
        if (c < 0xE0) {
            if (left < 2 || (p[1] & 0xC0) != 0x80) return bad;
            p += 2;
            ++units;
            continue;
        }
        if (c < 0xF0) {
            // Three-byte characters (Hangul among them) come in runs: taken in a loop.
            unsigned lead = c;
            for (;;) {
                if (e - p < 3 || ((p[1] | (p[2] << 8)) & 0xC0C0) != 0x8080) return bad;
                if (lead == 0xE0 && p[1] < 0xA0) return bad;   // overlong
                if (lead == 0xED && p[1] >= 0xA0) return bad;  // a surrogate
                p += 3;
                ++units;
                if (p == e || (*p & 0xF0) != 0xE0) break;
                lead = *p;
            }
            continue;
        }
        if (c < 0xF5) {
            if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return bad;
            if (c == 0xF0 && p[1] < 0x90) return bad;   // overlong
            if (c == 0xF4 && p[1] >= 0x90) return bad;  // past U+10FFFF
            p += 4;
            units += 2;
            continue;
        }
        return bad;
    }
    return {true, units, static_cast<std::size_t>(p - begin)};
}

}  // namespace detail

inline Utf8Scan ScanUtf8(std::string_view bytes) noexcept {
    return detail::ScanUtf8Impl<false>(bytes.data(), bytes.size());
}

// The same over a text that ends at its first NUL byte (or at n): size is its length.
// valid is false (and size unknown, 0) when the text before the NUL is not valid UTF-8.
inline Utf8Scan ScanUtf8Text(const char* data, std::size_t n) noexcept {
    return detail::ScanUtf8Impl<true>(data, n);
}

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
inline bool IsValidUtf8(std::string_view bytes) { return ScanUtf8(bytes).valid; }

// UTF-8 to CP949 and back. A character that CP949 lacks becomes "?" (as the other
// platform's best-fit conversion does); invalid input bytes become "?" too.
std::string Utf8ToCp949(std::string_view utf8);
std::string Cp949ToUtf8(std::string_view cp949);

}  // namespace orvi

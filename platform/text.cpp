/*
 * Converts text between UTF-8, UTF-16 and CP949, and measures or cuts UTF-8 by its UTF-16 units.
 * The UTF-16 side rests on DecodeUtf8, which moves forward at least one byte per call and yields
 * U+FFFD for a bad one, so conversion, length and truncation agree on malformed input. The CP949
 * side goes through iconv in Convert, which puts "?" where a character fails. No state is kept
 * between calls.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace orvi {

namespace {

// Decodes one UTF-8 character at s[i]; returns the code point (U+FFFD for a bad byte)
// and advances i past it.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    // The caller must ensure i < s.size(); it is not checked here.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    // The lead byte gives the length and the top bits. EA B0 80 has len 3 and cp 0x0A, then 0x2B0,
    // then 0xAC00.
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // Just the lead byte is skipped, so EA B0 at the end of the text yields two U+FFFD.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // Moving one byte lets the byte that broke the sequence be decoded afresh: E2 41 42
        // becomes U+FFFD, "A", "B".
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it is refused.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    // With no converter the input comes back unchanged, still in its source encoding.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Appended before the result is checked, because iconv may have converted part of the
        // input before it failed.
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer was full: src has already moved past what was converted, so the loop goes
            // on with an empty buffer.
            if (errno == E2BIG) continue;
            // EILSEQ: not representable or a bad input byte; EINVAL: cut short at the end.
            out += '?';
            if (errno == EILSEQ && std::string_view(from) == "UTF-8") {
                // Skip the whole character, not only its first byte.
                std::string_view rest(src, srcLeft);
                // A four-byte character that CP949 lacks thus gives one "?", not four; a bad byte
                // moves i by one.
                std::size_t i = 0;
                DecodeUtf8(rest, i);
                src += i;
                srcLeft -= i;
            } else {
                ++src;
                --srcLeft;
            }
        }
    }
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    // Null input makes iconv write any closing sequence the target encoding needs.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    iconv_close(cd);
    return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = DecodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the high ten bits, 0x3D, give D83D and the low ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Three bytes per unit is enough: a surrogate pair takes two units but four bytes.
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate in last place fails the bounds test and falls to the U+FFFD branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t Utf16Length(std::string_view utf8) {
    const Utf8Scan scan = ScanUtf8(utf8);
    if (scan.valid) return scan.units;
    // Each bad byte counts as the U+FFFD it becomes.
    std::size_t n = 0, i = 0;
    while (i < utf8.size()) n += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    return n;
}

std::string TruncateUtf16(std::string_view utf8, std::size_t maxUnits) {
    std::size_t units = 0, i = 0;
    while (i < utf8.size()) {
        std::size_t start = i;
        std::size_t w = DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
        // i is already past the character, so the cut is at start. "a", U+1F600 with maxUnits 2
        // returns "a", as 1 + 2 exceeds 2. Bad bytes in the kept part stay as they are.
        if (units + w > maxUnits) return std::string(utf8.substr(0, start));
        units += w;
    }
    return std::string(utf8);
}

std::string Utf8ToCp949(std::string_view utf8) { return Convert("CP949", "UTF-8", utf8); }
std::string Cp949ToUtf8(std::string_view cp949) { return Convert("UTF-8", "CP949", cp949); }

}  // namespace orvi

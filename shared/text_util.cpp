/*
 * Splits, trims, escapes, encodes and formats texts held as UTF-8. Much of it works byte by byte,
 * which suits ASCII separators because each byte of a multi-byte UTF-8 character is 0x80 or above;
 * HashString, UrlEncodeW and UrlDecodeW go through UTF-16 units instead. The debug sink is the
 * state shared between calls: a mutex guards it, and an atomic flag lets DebugPrint skip the lock
 * while no sink is set.
 */
#include "shared/text_util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/text.h"

namespace orvi {

void SortPtrArray(std::vector<void*>& items, PtrCompareProc compare, std::uintptr_t userValue) {
    if (!compare) return;
    // Passes on to the template, which inserts the elements one by one. A comparator that answers
    // 0 throughout leaves the order unchanged, as each element then goes to the end.
    SortPtrArray(items, [&](void* a, void* b) { return compare(a, b, userValue) != 0; });
}

namespace {
bool IsTrimSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading decimal number as the C library's atoi reads it (white space, sign, digits),
// saturating instead of overflowing.
long long LeadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsTrimSpace(s[i])) ++i;
    bool negative = false;
    // One sign at most is taken: " -7x" gives -7, while "+-5" stops at the second sign and gives
    // 0.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Digits are added only while v is below 10^12, so v stays below 10^13 and cannot
        // overflow; further digits are skipped.
        if (v < 1000000000000LL) v = v * 10 + (s[i] - '0');
    }
    return negative ? -v : v;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text would match at pos without moving it, and the loop would never end.
    if (from.empty()) return;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        // The search goes on behind the hit in the source text, so inserted text is not searched
        // again; otherwise "&" to "&amp;" would not terminate.
        pos = hit + from.size();
    }
    // Each hit moves pos by at least one, so 0 means no hit and the text stays as it is.
    if (pos == 0) return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}
}  // namespace

std::string TrimText(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsTrimSpace(text[b])) ++b;
    while (e > b && IsTrimSpace(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

void SplitString(std::string_view text, CStringArray& out, char separator) {
    if (text.empty()) return;
    // Room for every piece at once (a record text has a dozen and more).
    out.reserve(out.size() + 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), separator)));
    std::size_t start = 0;
    for (;;) {
        std::size_t hit = text.find(separator, start);
        if (hit == std::string_view::npos) {
            // The last piece is appended even when empty: "a;b;" split at ';' gives "a", "b" and
            // "".
            out.push_back(TrimText(text.substr(start)));
            return;
        }
        out.push_back(TrimText(text.substr(start, hit - start)));
        start = hit + 1;
    }
}

void SplitStringToUIntArray(std::string_view text, CUIntArray& out, char separator) {
    std::size_t start = 0;
    for (;;) {
        std::size_t hit = text.find(separator, start);
        std::string_view piece = text.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
        // The cast keeps the low 32 bits, so "-1" is stored as 4294967295. An empty piece counts
        // as 0: "1,,x" gives 1, 0, 0.
        out.push_back(static_cast<std::uint32_t>(LeadingNumber(TrimText(piece))));
        if (hit == std::string_view::npos) return;
        start = hit + 1;
    }
}

int FindStringInArray(CStringArray& items, std::string_view text, bool remove) {
    // The test comes before the decrement, so the unsigned index doesn't wrap inside the body, and
    // an empty array skips the loop.
    for (std::size_t i = items.size(); i-- > 0;) {
        if (items[i] == text) {
            if (remove) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string FormatByteSize(std::int64_t n, bool fractionalMega) {
    char buf[64];
    // The limits belong to the smaller unit: 1024 gives "1024 byte" and 1025 gives "1 K byte",
    // since the division drops the rest. 1572864 gives "1.50M byte" or "1 M byte".
    if (n <= 1024)
        std::snprintf(buf, sizeof buf, "%lld byte", static_cast<long long>(n));
    else if (n <= 1048576)
        std::snprintf(buf, sizeof buf, "%lld K byte", static_cast<long long>(n / 1024));
    else if (fractionalMega)
        std::snprintf(buf, sizeof buf, "%.2fM byte", static_cast<double>(n) / 1048576.0);
    else
        std::snprintf(buf, sizeof buf, "%lld M byte", static_cast<long long>(n / 1048576));
    return buf;
}

void SplitPath(std::string_view text, std::string& left, std::string& right, char separator) {
    // Both outputs are cleared before text is read, so text must not be a view of either. "a/b/c"
    // at '/' gives "a/b" and "c".
    left.clear();
    right.clear();
    std::size_t hit = text.rfind(separator);
    if (text.empty() || hit == std::string_view::npos) return;
    left.assign(text.substr(0, hit));
    right.assign(text.substr(hit + 1));
}

std::string FormatNowText(const std::tm& when, bool withSeconds) {
    char buf[128];
    const char* format = withSeconds ? "%Y년%m월%d일%H시%M분%S초" : "%Y년%m월%d일%H시%M분";
    std::size_t n = std::strftime(buf, sizeof buf, format, &when);
    return std::string(buf, n);
}

std::string GetNowText(bool withSeconds) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's structure, so threads do not share the static buffer that
    // localtime uses.
    localtime_r(&now, &local);
    return FormatNowText(local, withSeconds);
}

std::string EscapeHtml(std::string_view text) {
    std::string s(text);
    // Ampersands go first; later, the "&" of an inserted "&lt;" would be escaped a second time.
    ReplaceAll(s, "&", "#amp;");
    ReplaceAll(s, "#amp;", "&amp;");
    ReplaceAll(s, "<", "&lt;");
    ReplaceAll(s, ">", "&gt;");
    ReplaceAll(s, "\n", "<br />");
    return s;
}

std::string EscapeHtmlAttribute(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source never meets its own output, so the order of the cases doesn't
    // matter here.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string MaskBelSegments(std::string_view text) {
    std::vector<std::string> segments;
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = text.find('\a', pos);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find('\a', open + 1);
        if (close == std::string_view::npos) break;
        segments.emplace_back(text.substr(open, close - open + 1));
        // A closing BEL cannot also open the next segment: of three BELs the first two form a pair
        // and the third stays.
        pos = close + 1;
    }
    std::string s(text);
    // Replaces a segment wherever its text occurs. One that was collected twice is gone after its
    // first pass, and the second finds nothing.
    for (const auto& seg : segments) ReplaceAll(s, seg, "\u25A1");
    return s;
}

// Escaping leaves the BEL bytes alone, so masking still finds the pairs and drops whatever was
// escaped between them.
void ToHtmlText(std::string& text) { text = MaskBelSegments(EscapeHtml(text)); }

void AppendErrorText(std::string& errors, const std::string& text) {
    if (!errors.empty()) errors.push_back('\b');
    errors += text;
}

std::size_t FormatTraceText(char* buf, std::size_t size, std::size_t maxCount, const char* format, va_list args) {
    if (!buf || size == 0) return 0;
    // The limit counts the terminator: the smaller of maxCount + 1 and the buffer size.
    std::size_t limit = maxCount + 1 < size ? maxCount + 1 : size;
    int n = std::vsnprintf(buf, limit, format ? format : "", args);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text would have had. With a limit of 10, a text of 25
    // characters reports the 9 that were written.
    return static_cast<std::size_t>(n) < limit ? static_cast<std::size_t>(n) : limit - 1;
}

namespace {

std::mutex& DebugSinkMutex() {
    // Built on first use, so a DebugPrint during static initialisation finds it ready.
    static std::mutex m;
    return m;
}

std::function<void(const std::string&, const std::string&)>& DebugSink() {
    static std::function<void(const std::string&, const std::string&)> sink;
    return sink;
}

std::atomic<bool> g_debugSinkSet{false};

}  // namespace

void SetDebugSink(std::function<void(const std::string& category, const std::string& text)> sink) {
    std::lock_guard<std::mutex> lock(DebugSinkMutex());
    // Set under the same lock as the sink; DebugPrint reads it without the lock and then checks
    // the sink again, which may have been removed in between.
    g_debugSinkSet = static_cast<bool>(sink);
    DebugSink() = std::move(sink);
}

void DebugPrint(const char* category, const char* format, ...) {
    char buf[4096];
    va_list args;
    va_start(args, format);
    FormatTraceText(buf, sizeof buf, 4095, format, args);
    va_end(args);
    // The sink writes nothing; for debugging it can be pointed at stderr.
    static const bool toStderr = std::getenv("ORVI_DEBUG_PRINT") != nullptr;
    if (toStderr) std::fprintf(stderr, "[%s] %s\n", category ? category : "", buf);
    if (g_debugSinkSet.load()) {
        std::lock_guard<std::mutex> lock(DebugSinkMutex());
        // The sink runs with the mutex held, so calls to it never overlap, and it must call
        // neither DebugPrint nor SetDebugSink.
        if (DebugSink()) DebugSink()(category ? category : "", buf);
    }
}

std::uint32_t HashString(std::string_view text, std::uint32_t modulus) {
    std::u16string units = Utf8ToUtf16(text);
    const std::size_t n = units.size();
    double sum = 0;
    // The first unit weighs most. "A" gives e * 31 * 65 = 5477.3, truncated to 5477, and 77 for a
    // modulus of 100. Doubles round at each addition, so another order of summing could change the
    // result.
    for (std::size_t i = 0; i < n; ++i) sum += std::exp(static_cast<double>(n - i)) * (31.0 * units[i]);
    std::int64_t truncated;
    // Converting a double that is out of range is undefined in C++, so the range is tested first.
    // The upper literal rounds to 2^63, which no longer fits, hence ">=".
    if (!std::isfinite(sum) || sum >= 9223372036854775807.0 || sum < -9223372036854775808.0)
        truncated = INT64_MIN;  // what the processor's conversion yields out of range
    else
        truncated = static_cast<std::int64_t>(sum);
    std::uint32_t low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated) & 0xFFFFFFFFu);
    return modulus ? low % modulus : 0;
}

std::string UrlEncodeA(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 3);
    // Unsigned, so that the shift gives an index from 0 to 15 for bytes above 0x7F too: 0xEA
    // becomes "%ea".
    for (unsigned char c : bytes) {
        bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' ||
                    c == '.' || c == '/' || c == '\\' || c == '-' || c == '_' || c == ':';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string UrlEncodeUtf8(std::string_view text) { return UrlEncodeA(text); }

std::uint8_t HexPairToByte(char first, char second) {
    auto value = [](char ch) -> int {
        int d = static_cast<unsigned char>(ch);
        // '7' gives 55 - 48 = 7; 'a' loses its case bit, 0x61 to 0x41, and gives 65 - 55 = 10.
        // "7a" is thus 16 * 7 + 10 = 122.
        return d <= 0x40 ? d - 48 : (d & ~0x20) - 55;
    };
    return static_cast<std::uint8_t>((16 * value(first) + value(second)) & 0xFF);
}

std::string& UrlDecodeA(std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '%' && i + 2 < bytes.size()) {
            out.push_back(static_cast<char>(HexPairToByte(bytes[i + 1], bytes[i + 2])));
            // Skips two characters and the loop skips the third, so a decoded "%" or "+" is not
            // decoded again.
            i += 2;
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    bytes.swap(out);
    return bytes;
}

namespace {
bool IsAsciiAlnum(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string UrlEncodeW(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string in = Utf8ToUtf16(text), out;
    out.reserve(in.size());
    for (char16_t c : in) {
        // The unit's value is encoded, not its UTF-8 bytes: U+00E9 becomes "%E9", where UrlEncodeA
        // gives "%c3%a9".
        if (c < 256 && !IsAsciiAlnum(c)) {
            out.push_back(u'%');
            out.push_back(static_cast<char16_t>(kHex[c >> 4]));
            out.push_back(static_cast<char16_t>(kHex[c & 15]));
        } else {
            out.push_back(c);
        }
    }
    return Utf16ToUtf8(out);
}

std::string UrlDecodeW(std::string_view text) {
    std::u16string in = Utf8ToUtf16(text), out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'%' && i + 2 < in.size()) {
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            // Without two hex digits just the "%" is copied and the next character is looked at
            // afresh: "%%41" gives "%A".
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char16_t>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return Utf16ToUtf8(out);
}

}  // namespace orvi

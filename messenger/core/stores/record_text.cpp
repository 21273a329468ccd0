#include "messenger/core/stores/record_text.h"

#include <climits>

namespace orvi::rectext {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Int>
Int ParseLenient(std::string_view text, Int lo, Int hi) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the lowest value fits.
    Int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const Int digit = static_cast<Int>(text[i] - '0');
        if (value < (lo + digit) / 10) return negative ? lo : hi;  // out of range: saturate
        value = static_cast<Int>(value * 10 - digit);
    }
    if (negative) return value;
    if (value < -hi) return hi;
    return static_cast<Int>(-value);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::string out;
    std::size_t pos = 0;
    bool any = false;
    for (;;) {
        std::size_t at = text.find(from.data(), pos, from.size());
        if (at == std::string::npos) break;
        if (!any) out.reserve(text.size() + to.size());
        any = true;
        out.append(text, pos, at - pos);
        out.append(to);
        pos = at + from.size();
    }
    if (!any) return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

const std::string kEmpty;

}  // namespace

std::string_view Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

void SplitInto(std::string_view text, CStringArray& out, char sep) {
    if (text.empty()) return;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(Trim(text.substr(start)));
            return;
        }
        out.emplace_back(Trim(text.substr(start, at - start)));
        start = at + 1;
    }
}

CStringArray Split(std::string_view text, char sep) {
    CStringArray out;
    SplitInto(text, out, sep);
    return out;
}

int ToInt(std::string_view text) { return ParseLenient<int>(text, INT_MIN, INT_MAX); }

std::int64_t ToInt64(std::string_view text) {
    return ParseLenient<std::int64_t>(text, INT64_MIN, INT64_MAX);
}

const std::string& FieldAt(const CStringArray& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : kEmpty;
}

std::string EscapeHtml(std::string_view text) {
    std::string s(text);
    ReplaceAll(s, "&", "#amp;");
    ReplaceAll(s, "#amp;", "&amp;");
    ReplaceAll(s, "<", "&lt;");
    ReplaceAll(s, ">", "&gt;");
    ReplaceAll(s, "\n", "<br />");
    return s;
}

std::string MaskBelSegments(std::string_view text) {
    std::vector<std::string> segments;
    std::size_t pos = 0;
    for (;;) {
        std::size_t open = text.find('\x07', pos);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find('\x07', open + 1);
        if (close == std::string_view::npos) break;
        segments.emplace_back(text.substr(open, close - open + 1));
        pos = close + 1;
    }
    std::string s(text);
    for (const auto& seg : segments) ReplaceAll(s, seg, "\xE2\x96\xA1");  // U+25A1
    return s;
}

void ToHtmlText(std::string& text) { text = MaskBelSegments(EscapeHtml(text)); }

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace orvi::rectext

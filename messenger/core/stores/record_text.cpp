/*
 * Turns record text into fields and numbers and joins texts again. Splitting is handed to the
 * shared SplitString, while both number conversions run through one template that never fails:
 * text without digits gives 0 and large values stop at the limits of the type. Nothing here keeps
 * state between calls.
 */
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
        // Tests before multiplying, so the step below cannot overflow. For int, after 214748364 a
        // digit 8 still fits (limit -214748364), but a digit 9 moves the limit to -214748363 and
        // saturates.
        if (value < (lo + digit) / 10) return negative ? lo : hi;  // out of range: saturate
        value = static_cast<Int>(value * 10 - digit);
    }
    if (negative) return value;
    // Only the lowest value has no positive counterpart: "2147483648" arrives here as INT_MIN and
    // becomes INT_MAX.
    if (value < -hi) return hi;
    return static_cast<Int>(-value);
}

// FieldAt returns a reference, so the empty result needs an object that outlives the call.
const std::string kEmpty;

}  // namespace

std::string_view Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

void SplitInto(std::string_view text, CStringArray& out, char sep) { SplitString(text, out, sep); }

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

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Tests the index, not the output, so an empty first part still gets its separator.
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace orvi::rectext

#pragma once
// Bytes as lower-case hex text and back, for the test programs that record what they
// receive (header-only: they link no test support).

#include <cstddef>
#include <string>

namespace orvi::test {

inline std::string HexText(const void* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string UnhexText(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace orvi::test

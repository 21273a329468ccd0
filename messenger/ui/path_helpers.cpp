/*
 * Cuts folder, file and extension parts out of path strings by text alone, without looking at the
 * disk.
 */
#include "messenger/ui/path_helpers.h"

namespace orvi {

namespace {
constexpr const char* kSeparators = "/\\";
constexpr int kMaxCuts = 1000;

// Drops the front part up to each separator in turn: "a/b\c" becomes "b\c", then "c". A text that
// ends with a separator ends up empty.
std::string CutRepeatedly(std::string text, const char* separators) {
    for (int i = 0; i < kMaxCuts; ++i) {
        const std::size_t p = text.find_first_of(separators);
        if (p == std::string::npos) break;
        text.erase(0, p + 1);
    }
    return text;
}
}  // namespace

std::string GetLastFolderName(const std::string& path) {
    std::string p = path;
    // Only one separator is dropped: "/a/b/" gives "b", while "/a/b//" gives an empty name.
    if (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    const std::size_t s = p.find_last_of(kSeparators);
    return s == std::string::npos ? p : p.substr(s + 1);
}

std::string CutToLastBackslash(const std::string& text) { return CutRepeatedly(text, kSeparators); }
std::string CutToLastDot(const std::string& text) { return CutRepeatedly(text, "."); }

std::string GetFileExtension(const std::string& path) {
    const std::size_t d = path.rfind('.');
    return d == std::string::npos ? path : path.substr(d + 1);
}

}  // namespace orvi

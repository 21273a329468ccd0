/*
 * Feeds one arbitrary text to the page-command parser, the URL and HTML text helpers and the
 * number splitter, aborting when a checked property fails. A refused command must leave no pieces,
 * and every piece must be trimmed and free of form feeds. The other helpers only have to return.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/message_box.h"
#include "shared/page_command.h"
#include "shared/text_util.h"

namespace {

// Boxes answer at once and print nothing.
struct QuietBoxes : orvi::MessageBoxes {
    int Show(const orvi::MessageBoxRequest&) override { return orvi::IDOK; }
};

bool IsTrimmed(const std::string& s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    return s.empty() || (!space(s.front()) && !space(s.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initializer runs once per process, although the fuzzer calls this function for
    // every input.
    static bool installed = [] {
        orvi::SetMessageBoxes(std::make_shared<QuietBoxes>());
        return true;
    }();
    (void)installed;
    const std::string text(reinterpret_cast<const char*>(data), size);

    orvi::CStringArray pieces;
    const bool accepted = orvi::ParseToAppUrl(text, pieces);
    if (!accepted && !pieces.empty()) std::abort();
    for (const auto& p : pieces) {
        if (!IsTrimmed(p) || p.find('\f') != std::string::npos) std::abort();
    }
    // Only a match at position 0 counts; the same text further in may be accepted.
    if (accepted && text.find("ToApp(") == 0) std::abort();

    std::string copy = text;
    orvi::UrlDecodeA(copy);
    if (copy.size() > text.size()) std::abort();
    (void)orvi::UrlDecodeW(text);
    (void)orvi::UrlEncodeW(text);
    std::string html = text;
    orvi::ToHtmlText(html);
    orvi::CUIntArray numbers;
    orvi::SplitStringToUIntArray(text, numbers, ',');
    return 0;
}

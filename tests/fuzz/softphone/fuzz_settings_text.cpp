// Arbitrary bytes as the texts the settings store and the list read from outside: a
// stored value's letters, a digits-only cell, a picker cell, a spaced-out text's widths.
// Letters must decode to the bytes that encode to them again; grouping gives digits and
// commas only; the spaced-out layout places every character or none.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "softphone/core/list_model.h"
#include "softphone/core/settings_store.h"

using namespace orvi::softphone;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string bytes;
    if (ProfileLettersToBytes(text, bytes)) {
        if (bytes.size() != text.size() / 2) std::abort();
        const std::string again =
            BytesToProfileLetters(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (again != text.substr(0, bytes.size() * 2)) std::abort();
    }

    const std::string grouped = GroupThousands(text);
    if (grouped.size() > 49) std::abort();
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        const char c = grouped[i];
        if (!((c >= '0' && c <= '9') || c == ',' || (c == '-' && i == 0))) std::abort();
    }

    for (int type : {kListColumnDate, kListColumnTime}) {
        if (const auto v = ParsePickerText(type, text)) FormatPickerText(type, *v);
    }

    std::vector<int> widths;
    for (std::size_t i = 0; i + 1 < size && widths.size() < 64; i += 2) widths.push_back(data[i] % 40);
    const int cell = size ? data[size - 1] : 0;
    const std::vector<int> x = SpacedOutPositions(widths, cell);
    if (!x.empty() && x.size() != widths.size()) std::abort();
    return 0;
}

// Any stored name either is refused or yields a relative path that stays inside the
// program folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "updater/package_install.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string stored(reinterpret_cast<const char*>(data), size);
    std::string relative;
    if (!orvi::updater::CheckEntryName(stored, &relative)) return 0;
    if (!relative.empty() && relative[0] == '/') std::abort();
    if (relative.find('\\') != std::string::npos) std::abort();
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) std::abort();
        start = end + 1;
    }
    return 0;
}

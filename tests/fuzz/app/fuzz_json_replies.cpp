// Arbitrary bytes as a company list and as a version reply: either parsed or refused,
// never a crash or an escaping exception.
#include <cstdint>
#include <string>
#include <vector>

#include "messenger/core/app/company_list.h"
#include "messenger/core/app/version_check.h"
#include "shared/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    orvi::ParseCompanyListText(bytes, lines);
    orvi::CVersionInfo info(true);
    orvi::ParseVersionReply(bytes, info);
    return 0;
}

// Arbitrary URLs through the navigation table of every window kind, the new-window
// check and the script literal; checks the properties the host relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messenger/windows/web_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    for (auto kind : {orvi::WebWindowKind::Main, orvi::WebWindowKind::Chat, orvi::WebWindowKind::Picker}) {
        const orvi::NavDecision d = orvi::ClassifyNavigation(kind, url);
        // Only the chat window sends files, and a sent path is never empty nor holds NUL.
        if (d.action == orvi::NavAction::SendFile &&
            (kind != orvi::WebWindowKind::Chat || d.path.empty() || d.path.find('\0') != std::string::npos))
            std::abort();
        // A command URL never loads.
        const std::string decoded = orvi::PercentDecode(url);
        if (decoded.rfind("appscript:", 0) == 0 && orvi::LooksLikeCommandUrl(decoded) &&
            d.action == orvi::NavAction::Load)
            std::abort();
    }
    (void)orvi::OpensExternally(url);
    // A script literal never holds a raw quote, line break or "</".
    const std::string lit = orvi::ScriptStringLiteral(url);
    for (std::size_t i = 1; i + 1 < lit.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(lit[i]);
        if (c < 0x20 || (c == '"' && lit[i - 1] != '\\') || (c == '/' && lit[i - 1] == '<')) std::abort();
    }
    std::string out;
    (void)orvi::AcceptPageMessage("token", url, out);
    return 0;
}

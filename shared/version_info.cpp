#include "shared/version_info.h"

#include <cstdlib>
#include <mutex>

#include "platform/message_box.h"

namespace orvi {

namespace {
// The built-in default: the development server on this machine.
constexpr const char* kBuiltInServerAddress = "127.0.0.1";
std::mutex g_mutex;
std::string g_address;
}  // namespace

std::string DefaultServerAddress() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_address.empty()) return g_address;
    const char* env = std::getenv("ORVI_DEFAULT_SERVER");
    return env && *env ? env : kBuiltInServerAddress;
}

void SetDefaultServerAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_address = address;
}

CVersionInfo::CVersionInfo(bool withDefaultServer) {
    if (withDefaultServer) ServerIP = DefaultServerAddress();
}

int MessageBoxTimeoutW(const WindowHandle& owner, const std::string& text, const std::string& caption,
                       unsigned style, std::uint16_t /*languageId*/, unsigned timeoutMs) {
    return ShowMessageBoxTimeout(owner, text, caption, style, timeoutMs);
}

int MessageBoxTimeoutA(const WindowHandle& owner, const std::string& text, const std::string& caption,
                       unsigned style, std::uint16_t languageId, unsigned timeoutMs) {
    return MessageBoxTimeoutW(owner, text, caption, style, languageId, timeoutMs);
}

}  // namespace orvi

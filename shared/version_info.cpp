/*
 * Chooses the default server address and forwards the timed message boxes. The address set in the
 * process comes first, then the environment, then the built-in constant, and the choice is made
 * anew at each call.
 */
#include "shared/version_info.h"

#include <cstdlib>
#include "platform/message_box.h"
#include "platform/process_value.h"

namespace orvi {

namespace {
// The built-in default: the development server on this machine.
constexpr const char* kBuiltInServerAddress = "127.0.0.1";
ProcessValue<std::string> g_address;
}  // namespace

std::string DefaultServerAddress() {
    std::string address = g_address.Get();
    if (!address.empty()) return address;
    const char* env = std::getenv("ORVI_DEFAULT_SERVER");
    // A variable that is set but empty counts as unset.
    return env && *env ? env : kBuiltInServerAddress;
}

void SetDefaultServerAddress(const std::string& address) { g_address.Set(address); }

CVersionInfo::CVersionInfo(bool withDefaultServer) {
    // A copy taken at construction: a later SetDefaultServerAddress does not change existing
    // records.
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

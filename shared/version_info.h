#pragma once
// The server information record (the seven texts of the version reply) and the timed
// message boxes.

#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace orvi {

// The messenger's default messaging-server address: a setting. ORVI_DEFAULT_SERVER in
// the environment overrides the built-in default; SetDefaultServerAddress overrides both.
std::string DefaultServerAddress();
void SetDefaultServerAddress(const std::string& address);

class CVersionInfo {
public:
    // All seven texts empty (the softphone's record).
    CVersionInfo() = default;
    // withDefaultServer: ServerIP starts as DefaultServerAddress() (the messenger's record).
    explicit CVersionInfo(bool withDefaultServer);
    virtual ~CVersionInfo() = default;

    std::string ProtocolCD;
    std::string AppVer;
    std::string InstallURL;
    std::string ServerIP;
    std::string UploadURL;
    std::string DownloadURL;
    std::string ProfileRoot;
};

// A message box that closes itself after timeoutMs; returns the pressed button,
// IDTIMEOUT when it closed itself, 0 when no box could be shown. languageId plays no
// part here.
int MessageBoxTimeoutW(const WindowHandle& owner, const std::string& text, const std::string& caption,
                       unsigned style, std::uint16_t languageId, unsigned timeoutMs);
// The same for byte-string texts (taken as UTF-8).
int MessageBoxTimeoutA(const WindowHandle& owner, const std::string& text, const std::string& caption,
                       unsigned style, std::uint16_t languageId, unsigned timeoutMs);

}  // namespace orvi

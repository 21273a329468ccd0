#pragma once
// The settings pages' logic without their windows: the nine account, server and codec
// values as the advanced page and the dial page read them, the checks and the write
// order of a save, what reaches the VoIP engine adapter, and the general options of the
// basic page with the autostart entry.

#include <string>

#include "platform/messages.h"

namespace orvi::softphone {

// What the settings hand the VoIP engine adapter (the adapter implements it).
class VoipAccountTarget {
public:
    virtual ~VoipAccountTarget() = default;
    virtual void SetUser(const std::string& user) = 0;
    virtual void SetDomain(const std::string& domain) = 0;
    virtual void SetRegister(bool on) = 0;
    virtual void SetTransport(const std::string& transport) = 0;
    virtual void SetProxyAddress(const std::string& address) = 0;
    virtual void SetProxyPort(int port) = 0;
    virtual void SetAuthId(const std::string& id) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetNotifyWindow(WindowHandle window) = 0;
    virtual void SetStarted(bool started) = 0;
};

// The process's engine adapter (GetVoipManager) as the settings feed it.
VoipAccountTarget& EngineAccountTarget();

// The nine values, in the order the pages read them.
struct AccountSettings {
    std::string user, id, password, displayName;
    std::string domain, proxyIp, proxyPort;
    std::string audio, video;
};

// The nine enciphered values of the profile (empty when missing).
AccountSettings ReadAccountSettings();

// The number of the text that names the first empty required field (user, ID,
// password, domain, proxy address, proxy port; the user and the ID share 5005), or 0
// when all six are filled.
unsigned FirstMissingAccountField(const AccountSettings& values);

// Writes the values in the save's order: user, ID, password; the display name only when
// not empty; domain, proxy address, proxy port; audio and video only when not empty.
// False when a write failed (the later ones are still tried).
bool WriteAccountSettings(const AccountSettings& values);

// The adapter feed of a save and of the stored account: user, domain, register on,
// transport "TCP", proxy address, proxy port (its leading decimal number; "abc" gives
// 0), authentication ID, password, the window that gets the call states.
void FeedVoipAccount(VoipAccountTarget& adapter, const AccountSettings& values, WindowHandle notifyWindow);

// The dial page's engine account set-up: reads the nine values; with the six required
// ones filled feeds the adapter, otherwise clears its started flag.
void ApplyStoredAccount(VoipAccountTarget& adapter, WindowHandle notifyWindow);

// The basic page's options.
struct GeneralSettings {
    bool autoStart = false;
    bool autoHide = false;
    bool topMost = false;
};
// The three options of the profile (missing or not a number: off).
GeneralSettings ReadGeneralSettings();
// A save of the basic page: sets or removes the autostart entry, then writes AUTO_START,
// AUTO_HIDE and TOP_MOST. When the entry cannot be written, AUTO_START is stored as "0"
// and the returned options have autoStart off, so the page never shows a start that will
// not happen.
GeneralSettings SaveGeneralSettings(const GeneralSettings& wanted);

}  // namespace orvi::softphone

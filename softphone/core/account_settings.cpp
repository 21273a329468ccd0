/*
 * Moves the softphone's settings between its profile, the settings pages and the VoIP engine
 * adapter. Account, server and codec values go through the encrypted profile routines, the general
 * options through the plain text ones. ApplyStoredAccount runs the whole path of read, check and
 * feed, while WriteAccountSettings and FeedVoipAccount check nothing themselves, so a caller has
 * to run FirstMissingAccountField before them. No settings are cached here: each read goes back to
 * the profile.
 */
#include "softphone/core/account_settings.h"

#include "platform/ini_file.h"
#include "softphone/core/settings_store.h"
#include "softphone/core/voice_app.h"
#include "softphone/core/voip_manager.h"

namespace orvi::softphone {

// The forwarder holds no state and asks GetVoipManager() again on every call. As a local static it
// is built on first use and lives until the process ends, so callers may keep the reference.
VoipAccountTarget& EngineAccountTarget() {
    struct Forward : VoipAccountTarget {
        void SetUser(const std::string& v) override { GetVoipManager().SetUser(v); }
        void SetDomain(const std::string& v) override { GetVoipManager().SetDomain(v); }
        void SetRegister(bool on) override { GetVoipManager().SetRegister(on); }
        void SetTransport(const std::string& v) override { GetVoipManager().SetTransport(v); }
        void SetProxyAddress(const std::string& v) override { GetVoipManager().SetProxyAddress(v); }
        void SetProxyPort(int port) override { GetVoipManager().SetProxyPort(port); }
        void SetAuthId(const std::string& v) override { GetVoipManager().SetAuthId(v); }
        void SetPassword(const std::string& v) override { GetVoipManager().SetPassword(v); }
        void SetNotifyWindow(WindowHandle w) override { GetVoipManager().SetNotifyWindow(w); }
        void SetStarted(bool on) override { GetVoipManager().SetStarted(on); }
    };
    static Forward forward;
    return forward;
}

AccountSettings ReadAccountSettings() {
    AccountSettings v;
    v.user = ReadEncryptedProfile(kAccountSettings, kKeyUser);
    v.id = ReadEncryptedProfile(kAccountSettings, kKeyId);
    v.password = ReadEncryptedProfile(kAccountSettings, kKeyPassword);
    v.displayName = ReadEncryptedProfile(kAccountSettings, kKeyDisplayName);
    v.domain = ReadEncryptedProfile(kServerSettings, kKeyDomain);
    v.proxyIp = ReadEncryptedProfile(kServerSettings, kKeyProxyIp);
    v.proxyPort = ReadEncryptedProfile(kServerSettings, kKeyProxyPort);
    v.audio = ReadEncryptedProfile(kCodecPriority, kKeyAudio);
    v.video = ReadEncryptedProfile(kCodecPriority, kKeyVideo);
    return v;
}

// Table order decides which text is reported: with both password and domain empty, the result is
// 5007, not 5008. Only emptiness is tested, so a proxy port of "abc" passes and reaches the
// adapter as 0.
unsigned FirstMissingAccountField(const AccountSettings& v) {
    const struct {
        const std::string& value;
        unsigned text;
    } required[] = {
        {v.user, 5005}, {v.id, 5005}, {v.password, 5007}, {v.domain, 5008}, {v.proxyIp, 5009}, {v.proxyPort, 5010},
    };
    for (const auto& r : required)
        if (r.value.empty()) return r.text;
    return 0;
}

bool WriteAccountSettings(const AccountSettings& v) {
    const struct {
        const char* section;
        const char* key;
        const std::string& value;
        // True leaves the stored value alone when the new one is empty, so emptying the display
        // name on a page does not erase it from the profile. The required values are written even
        // when empty.
        bool onlyWhenSet;
    } writes[] = {
        {kAccountSettings, kKeyUser, v.user, false},
        {kAccountSettings, kKeyId, v.id, false},
        {kAccountSettings, kKeyPassword, v.password, false},
        {kAccountSettings, kKeyDisplayName, v.displayName, true},
        {kServerSettings, kKeyDomain, v.domain, false},
        {kServerSettings, kKeyProxyIp, v.proxyIp, false},
        {kServerSettings, kKeyProxyPort, v.proxyPort, false},
        {kCodecPriority, kKeyAudio, v.audio, true},
        {kCodecPriority, kKeyVideo, v.video, true},
    };
    // One failure sticks but does not stop the loop and nothing is rolled back, so after false the
    // profile may hold a mix of new and old values.
    bool ok = true;
    for (const auto& w : writes) {
        if (w.onlyWhenSet && w.value.empty()) continue;
        if (!WriteEncryptedProfile(w.section, w.key, w.value)) ok = false;
    }
    return ok;
}

void FeedVoipAccount(VoipAccountTarget& adapter, const AccountSettings& v, WindowHandle notifyWindow) {
    adapter.SetUser(v.user);
    adapter.SetDomain(v.domain);
    adapter.SetRegister(true);
    adapter.SetTransport("TCP");
    adapter.SetProxyAddress(v.proxyIp);
    adapter.SetProxyPort(detail::LeadingDecimal(v.proxyPort));
    adapter.SetAuthId(v.id);
    adapter.SetPassword(v.password);
    adapter.SetNotifyWindow(notifyWindow);
}

void ApplyStoredAccount(VoipAccountTarget& adapter, WindowHandle notifyWindow) {
    const AccountSettings v = ReadAccountSettings();
    // With a required value missing, the adapter keeps whatever account it was fed earlier; only
    // its started flag changes.
    if (FirstMissingAccountField(v) == 0) FeedVoipAccount(adapter, v, notifyWindow);
    else adapter.SetStarted(false);
}

GeneralSettings ReadGeneralSettings() {
    GeneralSettings g;
    // Any number other than zero counts as on, so "2" reads like "1".
    g.autoStart = detail::LeadingDecimal(ReadProfileText(kGeneralSettings, kKeyAutoStart)) != 0;
    g.autoHide = detail::LeadingDecimal(ReadProfileText(kGeneralSettings, kKeyAutoHide)) != 0;
    g.topMost = detail::LeadingDecimal(ReadProfileText(kGeneralSettings, kKeyTopMost)) != 0;
    return g;
}

GeneralSettings SaveGeneralSettings(const GeneralSettings& wanted) {
    GeneralSettings saved = wanted;
    // The autostart entry comes first because its outcome decides what AUTO_START stores. A failed
    // removal needs no correction, since the wanted value is already off.
    if (!SetAutoStart(wanted.autoStart) && wanted.autoStart) saved.autoStart = false;
    WriteProfileText(kGeneralSettings, kKeyAutoStart, saved.autoStart ? "1" : "0");
    WriteProfileText(kGeneralSettings, kKeyAutoHide, saved.autoHide ? "1" : "0");
    WriteProfileText(kGeneralSettings, kKeyTopMost, saved.topMost ? "1" : "0");
    return saved;
}

}  // namespace orvi::softphone

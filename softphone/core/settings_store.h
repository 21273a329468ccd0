#pragma once
// The softphone's settings store: what the INI profile holds (sections, keys, defaults),
// the enciphered account, server and codec values, the registry operations and the
// start-with-the-desktop entry. Free functions for the UI thread; they keep no state
// between calls (the settings key is derived again on every enciphered read and write).
//
// Enciphered values: the text's CP949 bytes (no terminating zero; at most 511 bytes, a
// longer value is refused, never cut), enciphered with the settings key (PBKDF2 of the
// pass phrase and salt, 4096 iterations, 16 bytes) by the platform's block cipher
// (ARIA-CBC, PKCS#7) under a vector whose bytes all hold the store's IV byte, and written
// in the letter form: per byte "A" + its low four bits, then "A" + its high four bits.
// A value that does not decipher (bad letters, wrong length, bad padding) reads as "".
//
// The pass phrase, the salt and the IV byte are settings: section [SettingsStore] of
// ORVIVoiceStore.ini in the program folder (keys PassPhrase, Salt, IvByte), defaults
// "9587", "qopvug" and 0x5C. Every installation that shares profiles must use the same.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvi::softphone {

// Sections and keys of the profile.
inline constexpr const char* kGeneralSettings = "GENERAL_SETTINGS";
inline constexpr const char* kKeyAutoStart = "AUTO_START";
inline constexpr const char* kKeyAutoHide = "AUTO_HIDE";
inline constexpr const char* kKeyTopMost = "TOP_MOST";
inline constexpr const char* kAccountSettings = "ACCOUNT_SETTINGS";
inline constexpr const char* kKeyUser = "USER";
inline constexpr const char* kKeyId = "ID";
inline constexpr const char* kKeyPassword = "PASSWORD";
inline constexpr const char* kKeyDisplayName = "DISPLAY_NAME";
inline constexpr const char* kServerSettings = "SERVER_SETTINGS";
inline constexpr const char* kKeyDomain = "DOMAIN";
inline constexpr const char* kKeyProxyIp = "PROXY_IP";
inline constexpr const char* kKeyProxyPort = "PROXY_PORT";
inline constexpr const char* kCodecPriority = "CODEC_PRIORITY";
inline constexpr const char* kKeyAudio = "AUDIO";
inline constexpr const char* kKeyVideo = "VIDEO";

// The store's cipher settings.
struct SettingsCipherConfig {
    std::string passPhrase = "9587";
    std::string salt = "qopvug";
    std::uint8_t ivByte = 0x5C;
};
// The settings file of the cipher settings: ORVIVoiceStore.ini in the program folder.
std::string SettingsCipherConfigPath();
// The cipher settings now in force (read on every call).
SettingsCipherConfig CurrentSettingsCipherConfig();

// The outside library's entries the store calls; the platform's cipher by default.
class SettingsCipherLibrary {
public:
    virtual ~SettingsCipherLibrary() = default;
    // PBKDF2: 1 when the key was derived, 0 on failure. A null pass phrase or salt has length 0.
    virtual int DeriveKey(const std::uint8_t* pass, std::size_t passLen, const std::uint8_t* salt,
                          std::size_t saltLen, int iterations, std::uint8_t* key, std::size_t keyLen);
    // The output length, 0 on failure (keyBytes 16, 24 or 32; iv 32 bytes).
    virtual int Encrypt(std::size_t keyBytes, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
                        int len, std::uint8_t* out);
    virtual int Decrypt(std::size_t keyBytes, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
                        int len, std::uint8_t* out);
};
// Replaces the library (tests count its calls); null goes back to the platform's.
void SetSettingsCipherLibrary(SettingsCipherLibrary* library);

// Buffer sizes of the enciphered values.
inline constexpr std::size_t kSettingsBufferSize = 512;
inline constexpr int kSettingsKeyIterations = 4096;
inline constexpr std::size_t kSettingsKeyBytes = 16;

// True when the enciphered value was stored. False for a value whose CP949 form is
// longer than 511 bytes, a cipher failure or a failed write.
bool WriteEncryptedProfile(const std::string& section, const std::string& key, const std::string& value);
// The deciphered value; "" when missing, empty (no key derived) or not decipherable.
std::string ReadEncryptedProfile(const std::string& section, const std::string& key);

// The key from the pass phrase and salt (CP949 bytes; null counts as no bytes): the
// library's result. The size in bits plays no part, keyLen decides.
int DeriveSettingsKey(int keyBits, const char* passPhrase, const char* salt, std::uint8_t* key, std::size_t keyLen);
// The output length; 0 for a key size other than 128, 192 or 256 (the library is not called).
int EncryptSettingsValue(int keyBits, const std::uint8_t* key, const std::uint8_t* in, int len, std::uint8_t* out);
int DecryptSettingsValue(int keyBits, const std::uint8_t* key, const std::uint8_t* in, int len, std::uint8_t* out);
// 16, 24, 32 for 128, 192, 256 bits; else 0.
int KeyBitsToBytes(int keyBits);

// The letter form of byte values in a profile, and back. Reading ignores an unpaired
// last letter and fails (false) on a letter outside "A" to "P".
std::string BytesToProfileLetters(const std::uint8_t* bytes, std::size_t count);
bool ProfileLettersToBytes(const std::string& letters, std::string& bytes);

// Profile texts of a named INI file; the read gives at most 511 UTF-16 units, "" when missing.
bool WriteIniText(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& path);
std::string ReadIniText(const std::string& section, const std::string& key, const std::string& path);

// Registry roots. The machine-wide root maps to the same per-user store.
enum class RegRoot { CurrentUser, LocalMachine };
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;
// The key of the programs that start with the desktop session.
inline constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// The name of the softphone's autostart entry.
inline constexpr const char* kAutoStartName = "ORVIVoice";

// True when the key exists or was created.
bool CreateRegKey(RegRoot root, const std::string& subKey);
// True when the key existed and was deleted.
bool DeleteRegKey(RegRoot root, const std::string& subKey);
// A text value (at most 255 UTF-16 units; a value of more than 512 bytes or of a
// non-text type fails); out is left alone on failure.
bool QueryRegValue(RegRoot root, const std::string& subKey, const std::string& name, std::string& out);
// Stores the text (UTF-16 with its terminating zero) with the given type, creating the
// key when it is missing.
bool SetRegValue(RegRoot root, const std::string& subKey, const std::string& name, const std::string& value,
                 std::uint32_t type);
// True when the value existed and was deleted.
bool DeleteRegValue(RegRoot root, const std::string& subKey, const std::string& name);

// Writes (enable) or removes the per-user autostart entry "ORVIVoice" that starts the
// softphone's program file (quoted). True when the entry is as asked afterwards.
bool SetAutoStart(bool enable);
// The softphone's program file as the autostart entry starts it.
std::string SoftphoneProgramPath();

}  // namespace orvi::softphone

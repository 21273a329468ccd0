/*
 * Keeps the softphone's settings in the INI profile and the registry, enciphering some profile
 * values on the way. An enciphered write converts the text to CP949, derives the key, enciphers
 * and turns the bytes into letters before storing them; the read undoes these steps and gives an
 * empty string when one fails. Both go through one replaceable library pointer and fetch the
 * cipher settings from their file at the time of use, so a value has to be read under the settings
 * it was written with.
 */
#include "softphone/core/settings_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/autostart.h"
#include "platform/block_cipher.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

SettingsCipherLibrary g_platformLibrary;
// Borrowed and never null: SetSettingsCipherLibrary swaps null for the platform object, so callers
// use it unchecked. A replacement must stay alive for as long as it is set.
SettingsCipherLibrary* g_library = &g_platformLibrary;

// Zeroes a buffer when it goes out of scope (keys and plain texts).
template <std::size_t N>
struct WipedBuffer {
    std::uint8_t data[N] = {};
    ~WipedBuffer() {
        // The volatile pointer keeps the compiler from dropping these writes, which it could
        // otherwise do because the buffer is not read again before it dies.
        volatile std::uint8_t* p = data;
        for (std::size_t i = 0; i < N; ++i) p[i] = 0;
    }
};

// The settings key of the current configuration; false when it cannot be derived.
bool DeriveKey(std::uint8_t key[kSettingsKeyBytes]) {
    const SettingsCipherConfig config = CurrentSettingsCipherConfig();
    // Any result but 1 counts as failure. The language does not enforce the array size in the
    // parameter, so callers must pass at least 16 bytes.
    return DeriveSettingsKey(128, config.passPhrase.c_str(), config.salt.c_str(), key, kSettingsKeyBytes) == 1;
}

int RunCipher(bool encrypt, int keyBits, const std::uint8_t* key, const std::uint8_t* in, int len, std::uint8_t* out) {
    const int keyBytes = KeyBitsToBytes(keyBits);
    // An unsupported size ends here as 0, the same value that reports a cipher failure.
    if (keyBytes == 0) return 0;
    std::uint8_t iv[kCipherIvSize];
    // The vector is not stored with the value, so enciphering and deciphering each rebuild it from
    // the settings.
    std::memset(iv, CurrentSettingsCipherConfig().ivByte, sizeof iv);
    return encrypt ? g_library->Encrypt(static_cast<std::size_t>(keyBytes), key, iv, in, len, out)
                   : g_library->Decrypt(static_cast<std::size_t>(keyBytes), key, iv, in, len, out);
}

}  // namespace

int SettingsCipherLibrary::DeriveKey(const std::uint8_t* pass, std::size_t passLen, const std::uint8_t* salt,
                                     std::size_t saltLen, int iterations, std::uint8_t* key, std::size_t keyLen) {
    // A null pointer with a length above zero would make an invalid view, so the length is forced
    // to zero with it.
    const std::string_view phrase(reinterpret_cast<const char*>(pass), pass ? passLen : 0);
    return DeriveKeyFromPassword(phrase, salt, salt ? saltLen : 0, iterations, key, keyLen) ? 1 : 0;
}

int SettingsCipherLibrary::Encrypt(std::size_t keyBytes, const std::uint8_t* key, const std::uint8_t* iv,
                                   const std::uint8_t* in, int len, std::uint8_t* out) {
    return BlockEncrypt(key, keyBytes, iv, in, len, out);
}

int SettingsCipherLibrary::Decrypt(std::size_t keyBytes, const std::uint8_t* key, const std::uint8_t* iv,
                                   const std::uint8_t* in, int len, std::uint8_t* out) {
    return BlockDecrypt(key, keyBytes, iv, in, len, out);
}

void SetSettingsCipherLibrary(SettingsCipherLibrary* library) { g_library = library ? library : &g_platformLibrary; }

std::string SettingsCipherConfigPath() { return PathJoin(ProgramDir(), "ORVIVoiceStore.ini"); }

SettingsCipherConfig CurrentSettingsCipherConfig() {
    SettingsCipherConfig config;
    const IniFile file(SettingsCipherConfigPath());
    const std::string pass = file.GetString("SettingsStore", "PassPhrase");
    const std::string salt = file.GetString("SettingsStore", "Salt");
    const std::string iv = file.GetString("SettingsStore", "IvByte");
    // An empty result keeps the default of that field alone, so the file may override just one of
    // the three.
    if (!pass.empty()) config.passPhrase = pass;
    if (!salt.empty()) config.salt = salt;
    if (!iv.empty()) {
        char* end = nullptr;
        // Base 0 accepts decimal, hexadecimal and octal: "92" and "0x5C" both give 92, "010" gives
        // 8. Trailing characters, as in "92x", or a value above 255 leave the default in place.
        const unsigned long v = std::strtoul(iv.c_str(), &end, 0);
        if (end && *end == '\0' && v <= 0xFF) config.ivByte = static_cast<std::uint8_t>(v);
    }
    return config;
}

int KeyBitsToBytes(int keyBits) {
    switch (keyBits) {
        case 128: return 16;
        case 192: return 24;
        case 256: return 32;
        default: return 0;
    }
}

int DeriveSettingsKey(int /*keyBits*/, const char* passPhrase, const char* salt, std::uint8_t* key, std::size_t keyLen) {
    // The key depends on the exact bytes, so this conversion is part of the stored format: another
    // encoding would give another key for a pass phrase or salt with Korean letters.
    const std::string pass = passPhrase ? Utf8ToCp949(passPhrase) : std::string();
    const std::string s = salt ? Utf8ToCp949(salt) : std::string();
    return g_library->DeriveKey(passPhrase ? reinterpret_cast<const std::uint8_t*>(pass.data()) : nullptr, pass.size(),
                                salt ? reinterpret_cast<const std::uint8_t*>(s.data()) : nullptr, s.size(),
                                kSettingsKeyIterations, key, keyLen);
}

// The output needs room for the padding: PKCS#7 adds 1 to 16 bytes, so 5 bytes become 16 and 16
// become 32.
int EncryptSettingsValue(int keyBits, const std::uint8_t* key, const std::uint8_t* in, int len, std::uint8_t* out) {
    return RunCipher(true, keyBits, key, in, len, out);
}

int DecryptSettingsValue(int keyBits, const std::uint8_t* key, const std::uint8_t* in, int len, std::uint8_t* out) {
    return RunCipher(false, keyBits, key, in, len, out);
}

std::string BytesToProfileLetters(const std::uint8_t* bytes, std::size_t count) {
    std::string letters;
    letters.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The low half comes first: 0x3A splits into 10 and 3 and gives "KD".
        // ProfileLettersToBytes relies on this order.
        letters += static_cast<char>('A' + (bytes[i] & 0x0F));
        letters += static_cast<char>('A' + (bytes[i] >> 4));
    }
    return letters;
}

// "KDA" gives the single byte 0x3A. After a bad letter the output still holds the pairs decoded
// before it, so callers must check the result first.
bool ProfileLettersToBytes(const std::string& letters, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i + 1 < letters.size(); i += 2) {
        const char lo = letters[i], hi = letters[i + 1];
        if (lo < 'A' || lo > 'P' || hi < 'A' || hi > 'P') return false;
        bytes += static_cast<char>((lo - 'A') | ((hi - 'A') << 4));
    }
    return true;
}

bool WriteEncryptedProfile(const std::string& section, const std::string& key, const std::string& value) {
    // The plain text ends at its first zero, as a text in a zeroed buffer does.
    const std::string cp949 = Utf8ToCp949(std::string_view(value.c_str()));
    // The limit leaves room for the padding: 511 bytes grow to 512 and just fill the cipher
    // buffer, while 512 would grow to 528.
    if (cp949.size() >= kSettingsBufferSize) return false;
    WipedBuffer<kSettingsBufferSize> plain;
    std::memcpy(plain.data, cp949.data(), cp949.size());
    WipedBuffer<kSettingsKeyBytes> settingsKey;
    if (!DeriveKey(settingsKey.data)) return false;
    std::uint8_t cipher[kSettingsBufferSize] = {};
    const int n = EncryptSettingsValue(128, settingsKey.data, plain.data, static_cast<int>(cp949.size()), cipher);
    // Checked before the conversion to an unsigned size, where a negative result would turn into a
    // huge count.
    if (n <= 0 || static_cast<std::size_t>(n) > sizeof cipher) return false;
    return WriteProfileText(section, key, BytesToProfileLetters(cipher, static_cast<std::size_t>(n)));
}

std::string ReadEncryptedProfile(const std::string& section, const std::string& key) {
    const std::string letters = ReadProfileText(section, key);
    if (letters.empty()) return std::string();
    std::string bytes;
    if (!ProfileLettersToBytes(letters, bytes) || bytes.empty() || bytes.size() > kSettingsBufferSize) return std::string();
    WipedBuffer<kSettingsKeyBytes> settingsKey;
    if (!DeriveKey(settingsKey.data)) return std::string();
    // The input is at most 512 bytes here, and the extra block gives the cipher room beyond that.
    WipedBuffer<kSettingsBufferSize + kCipherBlockSize> plain;
    const int n = DecryptSettingsValue(128, settingsKey.data, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       static_cast<int>(bytes.size()), plain.data);
    if (n <= 0) return std::string();
    // The text ends at its first zero or after 511 bytes, whichever comes first, so it needs no
    // terminator.
    const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(n), kSettingsBufferSize - 1);
    const char* text = reinterpret_cast<const char*>(plain.data);
    return Cp949ToUtf8(std::string_view(text, strnlen(text, taken)));
}

bool WriteIniText(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& path) {
    return IniFile(path).WriteString(section, key, value);
}

std::string ReadIniText(const std::string& section, const std::string& key, const std::string& path) {
    return IniFile(path).GetString(section, key, "", kSettingsBufferSize);
}

// ---- registry ----

namespace {
// Both roots are the user's own store here.
Registry StoreFor(RegRoot) { return Registry::User(); }
}  // namespace

bool CreateRegKey(RegRoot root, const std::string& subKey) { return StoreFor(root).CreateKey(subKey) == ERROR_SUCCESS; }

bool DeleteRegKey(RegRoot root, const std::string& subKey) {
    Registry reg = StoreFor(root);
    // Opening first makes a missing key fail, whatever the deletion would report for it.
    if (reg.OpenKey(subKey) != ERROR_SUCCESS) return false;
    return reg.DeleteKey(subKey) == ERROR_SUCCESS;
}

bool QueryRegValue(RegRoot root, const std::string& subKey, const std::string& name, std::string& out) {
    const Registry reg = StoreFor(root);
    if (reg.OpenKey(subKey) != ERROR_SUCCESS) return false;
    RegValue value;
    if (reg.QueryValue(subKey, name, value) != ERROR_SUCCESS) return false;
    // 512 bytes are 256 UTF-16 units, or 255 and a terminating zero, which agrees with the cut
    // below.
    if (value.bytes.size() > kSettingsBufferSize) return false;
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return false;
    out = TruncateUtf16(value.AsString(), 255);
    return true;
}

bool SetRegValue(RegRoot root, const std::string& subKey, const std::string& name, const std::string& value,
                 std::uint32_t type) {
    Registry reg = StoreFor(root);
    // Any failed open is treated as a missing key: it is created and opened again, and the value
    // is written only after an open has succeeded.
    if (reg.OpenKey(subKey) != ERROR_SUCCESS) {
        if (!CreateRegKey(root, subKey)) return false;
        if (reg.OpenKey(subKey) != ERROR_SUCCESS) return false;
    }
    RegValue data = RegValue::String(value);
    // Only the type changes; the bytes stay those of a text even when the caller gives a non-text
    // type.
    data.type = type;
    return reg.SetValue(subKey, name, data) == ERROR_SUCCESS;
}

bool DeleteRegValue(RegRoot root, const std::string& subKey, const std::string& name) {
    Registry reg = StoreFor(root);
    if (reg.OpenKey(subKey) != ERROR_SUCCESS) return false;
    return reg.DeleteValue(subKey, name) == ERROR_SUCCESS;
}

// The two parts are joined as they stand, so a separator between them has to come from one of the
// parts.
std::string SoftphoneProgramPath() { return GetAppPath() + kSoftphoneProgram; }

bool SetAutoStart(bool enable) {
    if (enable) return SetAutostart(kAutoStartName, SoftphoneProgramPath());
    return RemoveAutostart(kAutoStartName);
}

}  // namespace orvi::softphone

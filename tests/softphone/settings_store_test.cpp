// The settings store without a display: enciphered values in the profile, the cipher
// choice, the general options, the registry operations, the autostart entry, and the
// pages' account logic (checks, write order, what reaches the engine adapter).

#include "softphone/core/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "softphone/core/account_settings.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/recording_adapter.h"
#include "tests/support/test_support.h"

namespace orvi::softphone {
namespace {

// The platform's cipher, counting its calls.
struct CountingCipher : SettingsCipherLibrary {
    // The counters let a test prove that no cipher work took place. Each override forwards to the
    // real library after counting, so the results stay genuine.
    int derives = 0, encrypts = 0, decrypts = 0;
    int DeriveKey(const std::uint8_t* p, std::size_t pl, const std::uint8_t* s, std::size_t sl, int it, std::uint8_t* k,
                  std::size_t kl) override {
        ++derives;
        // Checked on each derivation, because another iteration count gives another key and would
        // make values already stored unreadable.
        EXPECT_EQ(it, 4096);
        return SettingsCipherLibrary::DeriveKey(p, pl, s, sl, it, k, kl);
    }
    int Encrypt(std::size_t kb, const std::uint8_t* k, const std::uint8_t* iv, const std::uint8_t* in, int len,
                std::uint8_t* out) override {
        ++encrypts;
        return SettingsCipherLibrary::Encrypt(kb, k, iv, in, len, out);
    }
    int Decrypt(std::size_t kb, const std::uint8_t* k, const std::uint8_t* iv, const std::uint8_t* in, int len,
                std::uint8_t* out) override {
        ++decrypts;
        return SettingsCipherLibrary::Decrypt(kb, k, iv, in, len, out);
    }
    int Calls() const { return derives + encrypts + decrypts; }
};

// Each test gets its own home with a program folder inside it, so cipher settings can be written
// and deleted freely. The counting cipher is installed by address and belongs to the fixture.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder (where the cipher settings live) inside the temporary home.
        MakeDirs(home.Join("program"));
        setenv("ORVI_PROGRAM_DIR", home.Join("program").c_str(), 1);
        theApp.SetProfileFile(nullptr);
        SetSettingsCipherLibrary(&cipher);
    }
    void TearDown() override {
        // The library is put back before the fixture's members are destroyed, so no pointer to the
        // counting cipher is left behind.
        SetSettingsCipherLibrary(nullptr);
        unsetenv("ORVI_PROGRAM_DIR");
    }
    // Gives the text exactly as it stands in the profile. For enciphered keys that is the letter
    // form, which ReadEncryptedProfile would turn back into the value.
    static std::string Stored(const char* section, const char* key) { return ReadProfileText(section, key); }

    test::TempHome home;
    CountingCipher cipher;
};

// Each syllable takes three bytes in UTF-8 but two in CP949, which is the form whose length
// counts. Korean(255) is therefore 765 bytes as passed in and 510 as enciphered.
std::string Korean(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += u8"가";
    return s;
}

TEST_F(SettingsStoreTest, ValuesRoundTripInTheLetterForm) {
    // The two long cases sit just below the limit, with 510 and 511 CP949 bytes; the short ones
    // fit in a single cipher block.
    const std::string cases[] = {"sip.orvi.test", "7001", Korean(255), std::string(511, 'x'), u8"홍길동 (Hong)"};
    for (const std::string& value : cases) {
        SCOPED_TRACE(value.substr(0, 20));
        ASSERT_TRUE(WriteEncryptedProfile(kAccountSettings, kKeyUser, value));
        const std::string letters = Stored(kAccountSettings, kKeyUser);
        // Sixteen letters are enough for one half of a byte each, hence nothing beyond P.
        EXPECT_EQ(letters.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
        // PKCS#7: the CP949 length rounded up to the next whole block, two letters a byte.
        const std::size_t plain = Utf8ToCp949(value).size();
        // "7001" has 4 bytes, so 4 / 16 + 1 = 1 block of 16 bytes, or 32 letters. For 511 bytes it
        // is 32 blocks and 1024 letters. A length that is already a multiple of 16 still gains a
        // whole block of padding.
        EXPECT_EQ(letters.size(), 2 * (plain / 16 + 1) * 16);
        EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyUser), value);
    }
}

TEST_F(SettingsStoreTest, OneStoredValueMatchesTheCommandLineCipher) {
    // openssl kdf -keylen 16 -kdfopt digest:SHA256 -kdfopt pass:9587 -kdfopt salt:qopvug
    //   -kdfopt iter:4096 PBKDF2  (B503E7AA5329C64B6A953BC8055ABDBA), then
    // printf 'sip.orvi.test' | openssl enc -aria-128-cbc -K <key> -iv 5c5c...5c (16 bytes)
    const char* kLetters = "FNKHIFADLMALHPGJJECKLCELKKAMLGAA";
    // A round trip would still pass if both directions changed in the same way, so the stored form
    // is pinned to letters computed outside the program. Key and IV are fixed, so the same value
    // gives the same letters each time.
    ASSERT_TRUE(WriteEncryptedProfile(kServerSettings, kKeyDomain, "sip.orvi.test"));
    EXPECT_EQ(Stored(kServerSettings, kKeyDomain), kLetters);
    // The letters are placed directly under a different key, which tests deciphering on its own
    // and shows that the name of the key plays no part in the result.
    ASSERT_TRUE(WriteProfileText(kServerSettings, kKeyProxyIp, kLetters));
    EXPECT_EQ(ReadEncryptedProfile(kServerSettings, kKeyProxyIp), "sip.orvi.test");
}

TEST_F(SettingsStoreTest, ALongerValueIsRefusedNeverCut) {
    // Stored first so that the last check can tell a refused write, which leaves the old value
    // alone, from one that clears or shortens it.
    WriteEncryptedProfile(kAccountSettings, kKeyUser, "kept");
    // The limit is 511 bytes after conversion to CP949. 256 syllables make 512 and are one too
    // many, just like 512 plain letters in the next call.
    EXPECT_FALSE(WriteEncryptedProfile(kAccountSettings, kKeyUser, Korean(256)));  // 512 CP949 bytes
    EXPECT_FALSE(WriteEncryptedProfile(kAccountSettings, kKeyUser, std::string(512, 'x')));
    EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyUser), "kept");
}

TEST_F(SettingsStoreTest, MissingEmptyAndUndecipherableValuesReadEmpty) {
    EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyUser), "");
    ASSERT_TRUE(WriteProfileText(kAccountSettings, kKeyId, ""));
    EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyId), "");
    // Key derivation with its 4096 rounds is the costly step, so both reads have to return before
    // reaching it.
    EXPECT_EQ(cipher.Calls(), 0) << "no key derived for a missing or empty value";

    ASSERT_TRUE(WriteEncryptedProfile(kAccountSettings, kKeyPassword, "secret"));
    const std::string good = Stored(kAccountSettings, kKeyPassword);
    std::string badPadding = good;
    // Swapping between A and B makes sure the letter really changes. In CBC mode a change in a
    // cipher block scrambles all of that block's plain text, padding included, and with a fixed
    // key the outcome is the same on each run.
    badPadding[good.size() - 1] = badPadding[good.size() - 1] == 'A' ? 'B' : 'A';  // the last byte's padding
    // "secret" fills one block, so its stored form has 32 letters. Cut to 31 or 30 letters it
    // yields only 15 full bytes, less than a block, and reads empty. With one letter added, the
    // 33rd has no partner and is ignored, so the value still comes back.
    const struct {
        const char* what;
        std::string letters;
        std::string expected;
    } cases[] = {
        {"garbage", "hello, world! not letters", ""},
        {"letters beyond P", std::string(32, 'Z'), ""},
        {"odd count, short of a block", good.substr(0, 31), ""},
        {"odd count, last letter unpaired", good + "C", "secret"},
        {"not a whole block", good.substr(0, 30), ""},
        {"bad padding", badPadding, ""},
        {"another key's value", "FNKHIFADLMALHPGJJECKLCELKKAMLGAB", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain profile call puts the letters in as they are, since WriteEncryptedProfile
        // could never produce these forms.
        ASSERT_TRUE(WriteProfileText(kAccountSettings, kKeyPassword, c.letters));
        EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyPassword), c.expected);
    }
}

TEST_F(SettingsStoreTest, TheCipherFollowsTheKeySize) {
    // Zero bytes marks a key size that must be refused. The valid ones are simply bits / 8, for
    // example 192 / 8 = 24; 160 is divisible too but is not among the sizes accepted.
    const struct {
        int bits, bytes;
    } sizes[] = {{128, 16}, {192, 24}, {256, 32}, {160, 0}, {0, 0}, {-128, 0}};
    // Long enough for the largest size, 256 bits; the smaller sizes use only its beginning.
    std::uint8_t key[32] = {1, 2, 3};
    const std::uint8_t plain[] = "0123456789";
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.bits);
        EXPECT_EQ(KeyBitsToBytes(s.bits), s.bytes);
        std::uint8_t out[64] = {}, back[64] = {};
        // Taken afresh for each size, because the earlier valid sizes have already raised the
        // counters.
        const int before = cipher.Calls();
        const int n = EncryptSettingsValue(s.bits, key, plain, 10, out);
        if (s.bytes == 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(DecryptSettingsValue(s.bits, key, plain, 16, back), 0);
            EXPECT_EQ(cipher.Calls(), before) << "nothing is called";
            continue;
        }
        // The ten digits, passed without their terminating zero, gain six bytes of padding and
        // fill one block of 16. Deciphering strips the padding again and returns 10.
        ASSERT_EQ(n, 16);
        ASSERT_EQ(DecryptSettingsValue(s.bits, key, out, n, back), 10);
        EXPECT_EQ(std::memcmp(back, plain, 10), 0);
    }
}

TEST_F(SettingsStoreTest, PassPhraseSaltAndIvAreSettings) {
    ASSERT_TRUE(WriteEncryptedProfile(kServerSettings, kKeyDomain, "sip.orvi.test"));
    // Reference letters made with no settings file entries; each changed setting below must give
    // something different for the same text.
    const std::string withDefaults = Stored(kServerSettings, kKeyDomain);
    const std::string config = SettingsCipherConfigPath();
    ASSERT_EQ(PathParent(config), home.Join("program"));
    const struct {
        const char* key;
        const char* value;
    } settings[] = {{"PassPhrase", "another phrase"}, {"Salt", "pepper"}, {"IvByte", "0x11"}};
    // One setting is changed at a time and removed again before the next, so a difference can come
    // only from that setting. The changes take effect on the next call, with no restart or reload
    // in between.
    for (const auto& s : settings) {
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(IniFile(config).WriteString("SettingsStore", s.key, s.value));
        ASSERT_TRUE(WriteEncryptedProfile(kServerSettings, kKeyDomain, "sip.orvi.test"));
        EXPECT_NE(Stored(kServerSettings, kKeyDomain), withDefaults);
        EXPECT_EQ(ReadEncryptedProfile(kServerSettings, kKeyDomain), "sip.orvi.test");
        ASSERT_TRUE(IniFile(config).DeleteKey("SettingsStore", s.key));
        // The value stays as written while the setting returns to its default. For the IV, each
        // plain byte then comes out XORed with 0x11 ^ 0x5C = 0x4D: the 13 characters had padding
        // 0x03, which turns into 0x4E, and no padding can exceed 16. Changing these settings thus
        // makes all earlier values unreadable.
        EXPECT_EQ(ReadEncryptedProfile(kServerSettings, kKeyDomain), "") << "another key's value reads empty";
    }
    EXPECT_EQ(CurrentSettingsCipherConfig().ivByte, 0x5C);
}

TEST_F(SettingsStoreTest, TheProfileIsPrivate) {
    ASSERT_TRUE(WriteEncryptedProfile(kAccountSettings, kKeyPassword, "secret"));
    // The word struct is needed because the function stat has the same name.
    struct stat st {};
    ASSERT_EQ(stat(theApp.ProfilePath().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. The profile is open to its owner
    // only, and its folder as well, where the owner's execute bit is needed to enter it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(PathParent(theApp.ProfilePath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A profile left wider by an older version is narrowed at start.
    chmod(theApp.ProfilePath().c_str(), 0644);
    chmod(PathParent(theApp.ProfilePath()).c_str(), 0755);
    // Selecting the profile is the step that narrows the rights, for both the file and its folder,
    // even when nothing is written afterwards.
    theApp.SetProfileFile(nullptr);
    ASSERT_EQ(stat(theApp.ProfilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(PathParent(theApp.ProfilePath()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsStoreTest, GeneralOptionsDefaultToOff) {
    GeneralSettings g = ReadGeneralSettings();
    EXPECT_FALSE(g.autoStart || g.autoHide || g.topMost) << "no GENERAL_SETTINGS";
    // Text that is not a number counts as off and raises no error, just like a missing key or a
    // stored "0". These options are written as plain text, not enciphered.
    WriteProfileText(kGeneralSettings, kKeyAutoStart, "abc");
    WriteProfileText(kGeneralSettings, kKeyAutoHide, "1");
    WriteProfileText(kGeneralSettings, kKeyTopMost, "0");
    g = ReadGeneralSettings();
    EXPECT_FALSE(g.autoStart);
    EXPECT_TRUE(g.autoHide);
    EXPECT_FALSE(g.topMost);
}

TEST_F(SettingsStoreTest, RegistryOperations) {
    const std::string key = "SOFTWARE\\Orvi\\Test";
    // A recognisable start value shows that a failed query leaves the caller's string untouched.
    std::string out = "unchanged";
    EXPECT_FALSE(QueryRegValue(HKEY_LOCAL_MACHINE, key, "V", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_FALSE(DeleteRegValue(HKEY_LOCAL_MACHINE, key, "V")) << "no key";
    EXPECT_FALSE(DeleteRegKey(HKEY_LOCAL_MACHINE, key));

    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, key, "V", u8"값 value", REG_SZ)) << "the missing key is created";
    ASSERT_TRUE(QueryRegValue(HKEY_CURRENT_USER, key, "V", out)) << "both roots are one store";
    EXPECT_EQ(out, u8"값 value");
    RegValue raw;
    // Reads the stored bytes directly, past the conversion to UTF-8 that QueryRegValue makes.
    ASSERT_EQ(Registry::User().QueryValue(key, "V", raw), ERROR_SUCCESS);
    EXPECT_EQ(raw.type, REG_SZ);
    // The text has 7 UTF-16 units, so with the closing zero it takes (7 + 1) * 2 = 16 bytes.
    EXPECT_EQ(raw.bytes.size(), (Utf8ToUtf16(u8"값 value").size() + 1) * 2) << "UTF-16 with its zero";

    // The size counts in UTF-16 with the closing zero: 300 characters need 301 * 2 = 602 bytes and
    // do not fit. The 255 characters below need 256 * 2 = 512 and fill the buffer exactly, so that
    // is the longest text a query can return.
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, key, "Long", std::string(300, 'x'), REG_SZ));
    EXPECT_FALSE(QueryRegValue(HKEY_LOCAL_MACHINE, key, "Long", out)) << "more than the 512-byte buffer";
    ASSERT_TRUE(SetRegValue(HKEY_LOCAL_MACHINE, key, "Mid", std::string(255, 'y'), REG_SZ));
    ASSERT_TRUE(QueryRegValue(HKEY_LOCAL_MACHINE, key, "Mid", out));
    EXPECT_EQ(out, std::string(255, 'y'));

    EXPECT_TRUE(DeleteRegValue(HKEY_LOCAL_MACHINE, key, "V"));
    EXPECT_FALSE(DeleteRegValue(HKEY_LOCAL_MACHINE, key, "V")) << "already gone";
    EXPECT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, key)) << "an existing key";
    // The key still holds "Long" and "Mid" at this point, so deleting it takes its values along;
    // they need not be removed first.
    EXPECT_TRUE(DeleteRegKey(HKEY_LOCAL_MACHINE, key));
    EXPECT_FALSE(QueryRegValue(HKEY_LOCAL_MACHINE, key, "Mid", out));
}

TEST_F(SettingsStoreTest, AutostartEntryFollowsTheBasicPage) {
    const std::string entry = AutostartFilePath(kAutoStartName);
    GeneralSettings want;
    want.autoStart = true;
    want.topMost = true;
    // The returned settings tell what has really taken effect, not what was asked for. The basic
    // page has to show these, since autostart can fail while the rest is stored.
    GeneralSettings saved = SaveGeneralSettings(want);
    EXPECT_TRUE(saved.autoStart);
    std::string text, program;
    ASSERT_TRUE(ReadFile(entry, text));
    // The program path is quoted in the entry, so a path with spaces stays one word.
    EXPECT_NE(text.find("Exec=\"" + SoftphoneProgramPath() + "\""), std::string::npos) << text;
    ASSERT_TRUE(GetAutostart(kAutoStartName, &program));
    EXPECT_EQ(program, SoftphoneProgramPath());
    EXPECT_EQ(Stored(kGeneralSettings, kKeyAutoStart), "1");
    EXPECT_EQ(Stored(kGeneralSettings, kKeyTopMost), "1");

    want.autoStart = false;
    saved = SaveGeneralSettings(want);
    EXPECT_FALSE(saved.autoStart);
    EXPECT_FALSE(GetAutostart(kAutoStartName)) << "disabled: gone";
    EXPECT_EQ(Stored(kGeneralSettings, kKeyAutoStart), "0");
    // Removing an entry that does not exist counts as success, so a save with autostart off can be
    // repeated freely.
    EXPECT_TRUE(SetAutoStart(false)) << "disabled again: quiet";

    // The entry cannot be written: a folder stands where its file goes.
    ASSERT_TRUE(MakeDirs(entry));
    want.autoStart = true;
    EXPECT_FALSE(SetAutoStart(true));
    saved = SaveGeneralSettings(want);
    EXPECT_FALSE(saved.autoStart);
    // The stored option follows the outcome, so the profile never claims an autostart entry that
    // could not be made.
    EXPECT_EQ(Stored(kGeneralSettings, kKeyAutoStart), "0");
    // The folder has to go before its parent can be removed below. rmdir works only on an empty
    // folder, so this also shows that the failed saves left nothing inside it.
    ASSERT_EQ(rmdir(entry.c_str()), 0);

    // A file stands where the autostart folder should be.
    ASSERT_EQ(rmdir(AutostartDir().c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(AutostartDir(), "not a folder"));
    saved = SaveGeneralSettings(want);
    EXPECT_FALSE(saved.autoStart);
    EXPECT_EQ(Stored(kGeneralSettings, kKeyAutoStart), "0");
    // The failed autostart does not hold up the other options, which keep the values asked for.
    EXPECT_TRUE(saved.topMost);
}


// All nine fields are filled, so a test can blank or change one and know that the result comes
// from that field alone.
AccountSettings FullAccount() {
    AccountSettings v;
    v.user = "7001";
    v.id = "auth7001";
    v.password = "pw";
    v.displayName = u8"홍길동";
    v.domain = "sip.orvi.test";
    v.proxyIp = "10.0.0.5";
    v.proxyPort = "5060";
    v.audio = "PCMU,PCMA";
    v.video = "H264";
    return v;
}

TEST_F(SettingsStoreTest, RequiredFieldsAreCheckedInOrder) {
    const struct {
        // A pointer to member lets one loop blank a different field in each round; v.*c.field
        // reads as v.*(c.field).
        std::string AccountSettings::*field;
        unsigned text;
    } cases[] = {
        {&AccountSettings::user, 5005},     {&AccountSettings::id, 5005},      {&AccountSettings::password, 5007},
        {&AccountSettings::domain, 5008},   {&AccountSettings::proxyIp, 5009}, {&AccountSettings::proxyPort, 5010},
        {&AccountSettings::displayName, 0}, {&AccountSettings::audio, 0},      {&AccountSettings::video, 0},
    };
    for (const auto& c : cases) {
        AccountSettings v = FullAccount();
        v.*c.field = "";
        EXPECT_EQ(FirstMissingAccountField(v), c.text);
    }
    // With everything empty the check reports the first gap only. User and ID share text 5005, so
    // the number alone does not tell which of the two is missing.
    EXPECT_EQ(FirstMissingAccountField(AccountSettings{}), 5005u);
}

TEST_F(SettingsStoreTest, ASaveKeepsStoredOptionalValuesAndFeedsTheAdapter) {
    ASSERT_TRUE(WriteAccountSettings(FullAccount()));
    EXPECT_EQ(ReadAccountSettings().displayName, u8"홍길동");

    // The second save mixes changed, emptied and malformed fields, so the read after it shows how
    // each kind is merged with what the first save stored.
    AccountSettings second = FullAccount();
    second.user = "7002";
    second.displayName = "";
    second.audio = "";
    second.video = "";
    second.proxyPort = "abc";
    ASSERT_TRUE(WriteAccountSettings(second));
    const AccountSettings stored = ReadAccountSettings();
    EXPECT_EQ(stored.user, "7002");
    EXPECT_EQ(stored.displayName, u8"홍길동") << "an emptied display name keeps the stored one";
    EXPECT_EQ(stored.audio, "PCMU,PCMA");
    EXPECT_EQ(stored.video, "H264");
    EXPECT_EQ(stored.proxyPort, "abc") << "stored as typed";

    RecordingAdapter adapter;
    // Feeds what was read back from the profile, not what was typed, so the adapter gets the
    // merged account.
    FeedVoipAccount(adapter, stored, WindowHandle());
    EXPECT_EQ(adapter.calls, (std::vector<std::string>{"user 7002", "domain sip.orvi.test", "register 1",
                                                       "transport TCP", "proxy 10.0.0.5", "port 0", "id auth7001",
                                                       "password pw", "window"}));
}

TEST_F(SettingsStoreTest, ApplyStoredAccountNeedsAllSixValues) {
    RecordingAdapter none;
    ApplyStoredAccount(none, WindowHandle());
    // An incomplete account stops the engine with this single call; none of the account values are
    // sent.
    EXPECT_EQ(none.calls, (std::vector<std::string>{"started 0"}));

    ASSERT_TRUE(WriteAccountSettings(FullAccount()));
    RecordingAdapter full;
    ApplyStoredAccount(full, WindowHandle());
    // A complete account gives the same sequence as a save from the page and no "started" call at
    // all.
    EXPECT_EQ(full.calls, (std::vector<std::string>{"user 7001", "domain sip.orvi.test", "register 1",
                                                    "transport TCP", "proxy 10.0.0.5", "port 5060", "id auth7001",
                                                    "password pw", "window"}));

    // One of the six missing (the proxy address written empty).
    ASSERT_TRUE(WriteProfileText(kServerSettings, kKeyProxyIp, ""));
    RecordingAdapter missing;
    ApplyStoredAccount(missing, WindowHandle());
    EXPECT_EQ(missing.calls, (std::vector<std::string>{"started 0"}));
}

}  // namespace
}  // namespace orvi::softphone

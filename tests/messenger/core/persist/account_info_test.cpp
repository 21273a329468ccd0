/*
 * Checks how options and account data are loaded from the registry, changed in memory and written
 * back. Most tests save through one object, either by calling Save or by letting its destructor do
 * it, and then read the result through a second object or straight from the registry. Objects that
 * only read switch off the save on destruction, so that they do not write on their way out. The
 * password tests also follow the key text, which can come from a default, a setting or an
 * override.
 */
#include "messenger/core/persist/account_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include "messenger/core/persist/registry_access.h"
#include "platform/autostart.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// False for a missing path as well as for one that is not a directory.
bool IsDir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The temporary home is a member, so every test gets its own and starts without values stored by
// another.
class AccountTest : public ::testing::Test {
protected:
    // The override lives outside the objects under test. It is reset here rather than at the end
    // of a test, because TearDown also runs after a failed ASSERT.
    void TearDown() override { SetAccountKeyTextOverride(""); }
    test::TempHome home;
};

TEST_F(AccountTest, OptionsWithoutAnyValueAreTheDefaults) {
    COptionInfo opt;
    // Without this the destructor would store the defaults when the object goes.
    opt.SetSaveOnDestroy(false);
    OptionData d = opt.Snapshot();
    EXPECT_EQ(d.popup, 1);
    EXPECT_EQ(d.autoRun, 1);
    EXPECT_EQ(d.autoLogin, 0);
    EXPECT_EQ(d.hideStart, 0);
    EXPECT_EQ(d.topMost, 0);
    EXPECT_EQ(d.fontFace, "");
    EXPECT_EQ(d.receiveDevice, "");
    EXPECT_EQ(d.fontSize, 12);
    EXPECT_EQ(d.autoWay, 1);
    EXPECT_EQ(d.wayMin, 10);
    EXPECT_EQ(d.msgPop, 1);
    EXPECT_EQ(d.notiSec, 5);
    EXPECT_EQ(d.fullScreen, 1);
    EXPECT_EQ(d.alarmSound, 1);
    EXPECT_EQ(d.autoAwayActive, 0);
    const std::string folder = PathJoin(DocumentsDir(), u8"Quen 받은 파일");
    EXPECT_EQ(d.downloadFolder, folder);
    // Loading creates the download folder on disk, although it leaves the registry alone.
    EXPECT_TRUE(IsDir(folder));
    // Loading writes nothing.
    EXPECT_EQ(Registry::User().OpenKey(kRegSettings), ERROR_FILE_NOT_FOUND);
}

TEST_F(AccountTest, OptionsSaveAndReload) {
    {
        // The inner block ends the object's life, and with it comes the save, before the second
        // object loads.
        COptionInfo opt;
        opt.SetAutoRun(0);
        opt.SetAutoLogin(1);
        opt.SetHideStart(1);
        opt.SetTopMost(1);
        opt.SetFontFace(u8"굴림체");
        opt.SetReceiveDevice("H");
        opt.SetFontSize(16);
        opt.SetDownloadFolder(home.Join(std::string(200, 'd')));
        opt.SetAutoWay(0);
        opt.SetWayMin(30);
        opt.SetMsgPop(0);
        opt.SetNotiSec(9);
        opt.SetFullScreen(0);
        opt.SetAlarmSound(0);
        opt.SetPopup(0);          // not stored
        opt.SetCallSetting(3, "x");  // not stored
        // The destructor saves.
    }
    COptionInfo opt;
    opt.SetSaveOnDestroy(false);
    OptionData d = opt.Snapshot();
    EXPECT_EQ(d.autoRun, 0);
    EXPECT_EQ(d.autoLogin, 1);
    EXPECT_EQ(d.hideStart, 1);
    EXPECT_EQ(d.topMost, 1);
    EXPECT_EQ(d.fontFace, u8"굴림체");
    EXPECT_EQ(d.receiveDevice, "H");
    EXPECT_EQ(d.fontSize, 16);
    EXPECT_EQ(d.downloadFolder, home.Join(std::string(200, 'd')));
    EXPECT_EQ(d.autoWay, 0);
    EXPECT_EQ(d.wayMin, 30);
    EXPECT_EQ(d.msgPop, 0);
    EXPECT_EQ(d.notiSec, 9);
    EXPECT_EQ(d.fullScreen, 0);
    EXPECT_EQ(d.alarmSound, 0);
    // Popup was set to 0 but comes back as its default 1, because it is not stored.
    EXPECT_EQ(d.popup, 1);
    EXPECT_EQ(opt.CallSetting(3), "");
    EXPECT_EQ(opt.CallSetting(0), "");
    EXPECT_EQ(opt.CallSetting(8), "");
    // The fallback 7 differs from every value saved here, so a missing entry cannot pass for a
    // stored one.
    EXPECT_EQ(ReadRegDword(kRegSettings, "AutoRun", 7), 0u);
    EXPECT_EQ(ReadRegDword(kRegSettings, "FontSize", 7), 16u);
}

TEST_F(AccountTest, ASmallFontSizeLoadsAndSavesAsTwelve) {
    // Written straight to the registry, past the setter, to test the limit on loading. The setter
    // with 8 below tests it on saving.
    WriteRegDword(kRegSettings, "FontSize", 9);
    COptionInfo opt;
    EXPECT_EQ(opt.FontSize(), 12);
    opt.SetFontSize(8);
    opt.Save();
    EXPECT_EQ(opt.FontSize(), 12);
    // The stored value is corrected too, not just the one in memory.
    EXPECT_EQ(ReadRegDword(kRegSettings, "FontSize", 0), 12u);
    opt.SetSaveOnDestroy(false);
}

TEST_F(AccountTest, AutoRunSetsAndRemovesTheAutostartEntry) {
    COptionInfo opt;
    opt.SetSaveOnDestroy(false);
    opt.SetAutoRun(1);
    // The autostart entry follows the option when Save is called, in both directions: 1 creates it
    // and 0 removes it.
    opt.Save();
    std::string program;
    ASSERT_TRUE(GetAutostart("Orvi", &program));
    EXPECT_EQ(program, PathJoin(ProgramDir(), "Orvi"));
    opt.SetAutoRun(0);
    opt.Save();
    EXPECT_FALSE(GetAutostart("Orvi"));
}

TEST_F(AccountTest, ALegacyPlainPasswordIsLoadedAndSavedEnciphered) {
    // Builds an account as an older store left it: a readable password in LoginPW and no
    // LoginPWEnc.
    WriteRegString(kRegAccount, "CompanyCode", "C01");
    WriteRegString(kRegAccount, "LoginID", "hong");
    WriteRegString(kRegAccount, "LoginPW", "abc");
    {
        CMyInfo me;
        EXPECT_EQ(me.CompanyCode(), "C01");
        EXPECT_EQ(me.LoginId(), "hong");
        EXPECT_EQ(me.Password(), "abc");
        me.Save();
    }
    // Saving moves the password: the plain value is emptied and only the enciphered one remains.
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginPW"), "");
    const std::string enc = ReadRegString(kRegAccount, "LoginPWEnc");
    EXPECT_FALSE(enc.empty());
    EXPECT_EQ(enc.find("abc"), std::string::npos);
    // With the plain value gone, this object can get the password only by deciphering.
    CMyInfo again;
    again.SetSaveOnDestroy(false);
    EXPECT_EQ(again.Password(), "abc");
}

TEST_F(AccountTest, SavedPasswordsRoundTrip) {
    // Covers quotes and a backslash, text outside ASCII, and lengths up to 511 bytes, the longest
    // password that is kept whole.
    const std::string cases[] = {
        "a",
        "p@ss w0rd!\"\\",
        u8"비밀번호123",
        std::string(16, 'k'),
        std::string(120, 'z'),  // longer than any cut the old store had
        std::string(511, 'm'),
    };
    for (const auto& pw : cases) {
        {
            CMyInfo me;
            me.SetCredentials("C01", "hong", pw);
        }
        CMyInfo again;
        again.SetSaveOnDestroy(false);
        // On a failure the length is enough to tell which case it was.
        EXPECT_EQ(again.Password(), pw) << pw.size();
    }
    // Longer than the 511-byte buffer: cut to 511 bytes, never a crash.
    {
        CMyInfo me;
        // 700 bytes go in and the first 511 come back after the save and reload.
        me.SetPassword(std::string(700, 'q'));
    }
    CMyInfo again;
    again.SetSaveOnDestroy(false);
    EXPECT_EQ(again.Password(), std::string(511, 'q'));
}

TEST_F(AccountTest, AnEmptyPasswordSavesEmpty) {
    {
        // Stores a real password first, so the empty one has something to replace.
        CMyInfo me;
        me.SetCredentials("C01", "hong", "secret");
    }
    {
        // This object loads the stored account before its password is emptied, which is why the
        // login name survives the save.
        CMyInfo me;
        me.SetPassword("");
    }
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginPWEnc"), "");
    CMyInfo again;
    again.SetSaveOnDestroy(false);
    EXPECT_EQ(again.Password(), "");
    EXPECT_EQ(again.LoginId(), "hong");
}

TEST_F(AccountTest, TheKeyTextIsASettingWithTheOldDefault) {
    EXPECT_EQ(AccountKeyText(), "vorelquy");
    std::string enc;
    ASSERT_TRUE(EncipherSavedPassword("abc", "vorelquy", enc));
    EXPECT_EQ(DecipherSavedPassword(enc, "vorelquy"), "abc");
    // Deciphering with another key text must not give the password back. What it gives instead is
    // left open.
    EXPECT_NE(DecipherSavedPassword(enc, "otherkey"), "abc");

    // A key text in the settings takes the place of the default.
    WriteRegString(kRegSettings, "AccountKeyText", "qwertyui");
    EXPECT_EQ(AccountKeyText(), "qwertyui");
    WriteRegString(kRegAccount, "LoginPWEnc", enc);  // saved under the old text
    {
        CMyInfo me;
        me.SetSaveOnDestroy(false);
        EXPECT_NE(me.Password(), "abc");
    }
    // The override wins over the setting that is still in the registry. A new object is needed to
    // see it, since the password is deciphered while loading.
    SetAccountKeyTextOverride("vorelquy");
    CMyInfo me;
    me.SetSaveOnDestroy(false);
    EXPECT_EQ(me.Password(), "abc");
}

TEST_F(AccountTest, DamagedSavedPasswordsLoadEmpty) {
    std::string valid;
    // Starting from a properly enciphered password makes the cut case below differ from a good one
    // only in its length.
    ASSERT_TRUE(EncipherSavedPassword("abcdef", kDefaultAccountKeyText, valid));
    const std::string cases[] = {
        " QUJD",               // starts with a blank: nothing decodes
        "!!!!",                // no Base64 at all
        "QUJD",                // 3 bytes: not a whole block
        valid.substr(0, 10),   // cut
        std::string(4000, 'A'),  // longer than the buffer
        "=",
    };
    // Every damaged value must give an empty password, not remains of a partly deciphered one.
    for (const auto& c : cases) {
        WriteRegString(kRegAccount, "LoginPWEnc", c);
        CMyInfo me;
        me.SetSaveOnDestroy(false);
        EXPECT_EQ(me.Password(), "") << c.substr(0, 20);
    }
}

TEST_F(AccountTest, ResetEmptiesMemoryAndKeepsTheRegistry) {
    // As the program holds it: saved again when it goes.
    auto owned = std::make_unique<CMyInfo>();
    // A reference lets the test use the object plainly and still destroy it at a chosen moment
    // through the pointer.
    CMyInfo& me = *owned;
    me.SetCredentials("C01", "hong", "pw");
    me.SetUserSeq(12);
    me.SetDeptSeq(3);
    me.SetToken("777");
    me.SetStatusLetter("O");
    me.SetPhotoChangeCode(88);
    me.SetPhotoChangePending(true);
    me.SetDeviceChangePending(true);
    EXPECT_EQ(me.UserSeqText(), "12");
    // Stores the account before the reset, so there is something that later saves could wrongly
    // empty.
    me.Save();
    me.Reset();
    MyInfoData d = me.Snapshot();
    EXPECT_EQ(d.statusLetter, "X");
    EXPECT_EQ(d.companyCode, "");
    EXPECT_EQ(d.loginId, "");
    EXPECT_EQ(d.password, "");
    EXPECT_EQ(d.userSeq, 0);
    // The text form is emptied as well and does not become "0".
    EXPECT_EQ(d.userSeqText, "");
    EXPECT_EQ(d.deptSeq, 0);
    EXPECT_EQ(d.token, "");
    EXPECT_FALSE(d.ownUser);
    // Not touched by a reset.
    EXPECT_EQ(d.photoChangeCode, 88);
    EXPECT_TRUE(d.photoChangePending);
    EXPECT_TRUE(d.deviceChangePending);
    EXPECT_EQ(ReadRegString(kRegAccount, "CompanyCode"), "C01");
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginID"), "hong");
    // A save after the reset, and the one at the end, keep what is stored.
    me.Save();
    // Runs the destructor and its save here, so the registry can be checked afterwards.
    owned.reset();
    EXPECT_EQ(ReadRegString(kRegAccount, "CompanyCode"), "C01");
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginID"), "hong");
    {
        CMyInfo again;
        again.SetSaveOnDestroy(false);
        EXPECT_EQ(again.Password(), "pw");
    }

    // New values after a reset are saved again, also by the end.
    {
        CMyInfo next;
        // The reset alone holds back saving. Setting credentials afterwards turns it on again, so
        // the destructor stores the new account.
        next.Reset();
        next.SetCredentials("C02", "kim", "pw2");
    }
    CMyInfo last;
    last.SetSaveOnDestroy(false);
    EXPECT_EQ(last.CompanyCode(), "C02");
    EXPECT_EQ(last.LoginId(), "kim");
    EXPECT_EQ(last.Password(), "pw2");
}

TEST_F(AccountTest, ThePasswordIsNeverStoredInTheClear) {
    {
        CMyInfo me;
        me.SetCredentials("C01", "hong", "VerySecret1");
    }
    std::string text;
    // Searches the whole registry file as raw text, so the password would be found under any value
    // name.
    ASSERT_TRUE(ReadFile(Registry::DefaultFilePath(), text));
    EXPECT_EQ(text.find("VerySecret1"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(Registry::DefaultFilePath().c_str(), &st), 0);
    // The mask leaves only the permission bits: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace orvi

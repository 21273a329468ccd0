// Settings, folders and their file URLs, the sticker catalogue.

#include <gtest/gtest.h>

#include <cstdlib>

#include "messenger/core/app/app_env.h"
#include "messenger/core/persist/registry_access.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi::test {
namespace {

TEST(AppEnv, WebBaseAndPortComeFromTheEnvironmentThenTheRegistry) {
    TempHome home;
    // The variables may be set in the shell that runs the tests, which would hide the defaults.
    unsetenv("ORVI_WEB_BASE");
    unsetenv("ORVI_MESSAGING_PORT");
    EXPECT_EQ(WebServerBaseUrl(), kDefaultWebBase);
    EXPECT_EQ(MessagingServerPort(), 5000);
    WriteRegString(kRegSettings, kRegWebBaseValue, "http://reg.example/");
    WriteRegDword(kRegSettings, kRegServerPortValue, 6000);
    // The stored address ends in a slash and comes back without it; the environment value further
    // down loses two.
    EXPECT_EQ(WebServerBaseUrl(), "http://reg.example");
    EXPECT_EQ(MessagingServerPort(), 6000);
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:8080//", 1);
    setenv("ORVI_MESSAGING_PORT", "7001", 1);
    EXPECT_EQ(WebServerBaseUrl(), "http://127.0.0.1:8080");
    EXPECT_EQ(MessagingServerPort(), 7001);
    // Zero, a number above 65535, trailing letters and an empty text are each refused. The result
    // is then the registry's 6000, not the default 5000, so a bad variable counts as an absent
    // one.
    for (const char* bad : {"0", "70000", "12ab", ""}) {
        setenv("ORVI_MESSAGING_PORT", bad, 1);
        EXPECT_EQ(MessagingServerPort(), 6000) << bad;
    }
    unsetenv("ORVI_WEB_BASE");
    unsetenv("ORVI_MESSAGING_PORT");
}

TEST(AppEnv, FolderUrls) {
    // One slash ends the URL whether or not the folder had one. The "." step is dropped, and
    // space, percent, hash and question mark are escaped because they have a meaning of their own
    // in URLs.
    EXPECT_EQ(FolderToFileUrl("/opt/My Messenger"), "file:///opt/My%20Messenger/");
    EXPECT_EQ(FolderToFileUrl("/opt/a/./b/"), "file:///opt/a/b/");
    EXPECT_EQ(FolderToFileUrl("/x/100%#?"), "file:///x/100%25%23%3F/");
    TempHome home;
    setenv("ORVI_PROGRAM_DIR", "/opt/Orvi Suite", 1);
    EXPECT_EQ(GetResourceDir(), "/opt/Orvi Suite/resource");
    EXPECT_EQ(GetImagesDir(), "/opt/Orvi Suite/resource/main/images");
    EXPECT_EQ(GetSkinBitmapPath("a_u.bmp"), "/opt/Orvi Suite/resource/main/bmp/a_u.bmp");
    EXPECT_EQ(GetMainUrl(), "file:///opt/Orvi%20Suite/resource/main/");
    EXPECT_EQ(GetImagesUrl(), "file:///opt/Orvi%20Suite/resource/main/images/");
    EXPECT_EQ(GetUpdaterPath(), "/opt/Orvi Suite/OrviRun");
    unsetenv("ORVI_PROGRAM_DIR");
}

TEST(Stickers, CatalogueStopsAtTheFirstGapAndFavouritesMustPair) {
    TempHome home;
    const std::string ini = home.Join("sticker.ini");
    // G2 is missing, so G3 is not reached and one group remains; in the same way S3 is missing and
    // S4 is dropped.
    ASSERT_TRUE(WriteFileAtomic(ini, "[GROUP]\nG1=기본\nG3=셋째\n[G1]\nS1=a.gif\nS2=b.gif\nS4=d.gif\n"));
    WriteRegString(kRegSettings, "FavStickerList", "1;2;3");
    // Three ids against two names cannot be paired, so both lists load empty.
    WriteRegString(kRegSettings, "FavStickerNameList", "a;b");
    StickerCatalogue c;
    c.Load(ini);
    EXPECT_EQ(c.groups, std::vector<std::string>{"기본"});
    ASSERT_EQ(c.stickers.size(), 1u);
    EXPECT_EQ(c.stickers[0], (std::vector<std::string>{"a.gif", "b.gif"}));
    EXPECT_TRUE(c.favouriteIds.empty());
    EXPECT_TRUE(c.favouriteNames.empty());

    // Empty favourites leave the stored values alone; a pair is written back.
    c.SaveFavourites();
    // Had the empty lists been saved, the mismatched but stored ids would be lost.
    EXPECT_EQ(ReadRegString(kRegSettings, "FavStickerList"), "1;2;3");
    c.favouriteIds = {"7", "8"};
    c.favouriteNames = {"웃음", "하트"};
    c.SaveFavourites();
    StickerCatalogue again;
    again.Load(ini);
    EXPECT_EQ(again.favouriteIds, (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(again.favouriteNames, (std::vector<std::string>{"웃음", "하트"}));
    StickerCatalogue none;
    // A missing file gives an empty catalogue and no failure.
    none.Load(home.Join("missing.ini"));
    EXPECT_TRUE(none.groups.empty());
}

}  // namespace
}  // namespace orvi::test

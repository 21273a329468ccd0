// The sticker panel in the real chat page: the installed catalogue built into the page,
// the tabs switched over the tabs that exist, the favourites kept to twelve, a name with a
// quote handed back to the program unchanged, and the images served from the program's
// sticker folder. Screenshot: chat_sticker_panel.png.
#include <gtest/gtest.h>

#include "messenger/core/app/app_env.h"
#include "messenger/windows/sticker_panel.h"
#include "messenger/windows/web_browser.h"
#include "platform/paths.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

constexpr int kChatPage = 236;

TEST(StickerPage, PanelTabsFavouritesAndImages) {
    test::TempHome home;
    setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
    StickerCatalogue catalogue;
    catalogue.Load(PathJoin(PathJoin(ORVI_DIST_DIR, "resource/sticker"), "sticker.ini"));
    ASSERT_EQ(catalogue.groups.size(), 5u);
    // A name with quotes, as a catalogue may hold one.
    catalogue.stickers[0][1] = "윙크 \"찡긋\" it's";
    // Fifteen favourites, newest first: the page keeps the twelve newest.
    std::vector<std::string> favIds, favNames;
    for (int i = 1; i <= 15; ++i) {
        favIds.push_back(i <= 8 ? MakeStickerId(2, i) : MakeStickerId(3, i - 8));
        favNames.push_back("즐겨찾기" + std::to_string(i));
    }

    test::PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage, 420, 560));
    w.Bridge().CallPageScript("setInfo", test::DemoSetInfoArgs());
    BuildStickerPanel(w.Bridge(), {kPageResourceRoot, kPageImageRoot, &catalogue.groups, &catalogue.stickers, &favIds,
                                   &favNames});
    w.Run("ShowHideSticker();");
    w.Settle();

    EXPECT_EQ(w.Eval("document.querySelectorAll('#stickerGroups li').length").asInt(), 6);
    EXPECT_EQ(w.Eval("document.getElementById('containerSTK0').children.length").asInt(), 12);
    EXPECT_EQ(w.EvalString("document.getElementById('containerSTK0').children[0].id"), "favStk_" + favIds[0]);
    EXPECT_EQ(w.Eval("document.getElementById('containerSTK3').children.length").asInt(), 8);

    // Tabs: the chosen one shows and is marked; a tab that does not exist changes nothing.
    w.Run("SelectTab('STK1');");
    EXPECT_EQ(w.EvalString("document.getElementById('containerSTK1').style.display"), "block");
    EXPECT_EQ(w.EvalString("document.getElementById('containerSTK0').style.display"), "none");
    EXPECT_EQ(w.EvalString("document.getElementById('tabSTK1').className"), "STK1 on");
    EXPECT_EQ(w.EvalString("document.getElementById('tabSTK0').className"), "STK0");
    w.Run("SelectTab('STK9'); SelectTab('x');");
    EXPECT_EQ(w.EvalString("document.getElementById('containerSTK1').style.display"), "block");

    // The images come from the program's sticker folder.
    ASSERT_TRUE(test::WaitFor([&] {
        return w.Eval("(function(){var i=document.querySelector('#containerSTK1 img');"
                      "return i.complete && i.naturalWidth;})()")
                   .asInt() == 60;
    }));
    ASSERT_TRUE(w.SaveScreenshot("chat_sticker_panel"));

    // The quoted name reaches the program as it is, and the preview shows.
    w.commands.clear();
    w.Run("document.querySelectorAll('#containerSTK1 img')[1].click();");
    ASSERT_TRUE(w.WaitCommands(1));
    const auto picks = w.CommandsNamed("SetSticker");
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0][1], "01_02");
    EXPECT_EQ(picks[0][2], "윙크 \"찡긋\" it's");
    EXPECT_EQ(w.EvalString("document.getElementById('stickerInpuImg').getAttribute('src')"),
              std::string(kPageResourceRoot) + "/sticker/sticker01_02.png");
}

}  // namespace
}  // namespace orvi

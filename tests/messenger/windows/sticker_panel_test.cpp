// The sticker panel's fragments (golden texts) and the order in which the panel reaches
// the page, against the recording page bridge.

#include <gtest/gtest.h>

#include "messenger/windows/page_bridge.h"
#include "messenger/windows/sticker_panel.h"

namespace orvi {
namespace {

// Compares the markup builders with complete expected strings, then runs BuildStickerPanel against
// a recording bridge and reads back its calls. The header, the tabs and the containers each go out
// through setAppValueAll just before the page function that places them, so the two calls must
// stay paired and in order. Favourites come last and carry their markup as an argument of their
// own call. The panel tests reuse the builders for their expected values, which is why the
// builders are pinned down first.
const std::string kRes = "file:///opt/orvi/resource";

// Both parts are padded to two digits, but a longer number is kept whole: sticker 100 gives
// "05_100".
TEST(StickerPanel, StickerIds) {
    EXPECT_EQ(MakeStickerId(1, 1), "01_01");
    EXPECT_EQ(MakeStickerId(3, 12), "03_12");
    EXPECT_EQ(MakeStickerId(5, 100), "05_100");
}

TEST(StickerPanel, GoldenFragments) {
    // An ordinary item has no id. The two spaces after the tag name mark the place where a
    // favourite has one, and they count in the comparison.
    EXPECT_EQ(MakeStickerItemHtml(kRes, "01_01", "웃음", false),
              "<img  src=\"file:///opt/orvi/resource/sticker/sticker_s_01_01.png\" alt=\"웃음\" title=\"웃음\" "
              "onclick=\"SelectSticker('01_01', '웃음');\" />");
    // The same sticker can stand in its group and among the favourites, so only the favourite copy
    // carries an id, made from the sticker id.
    EXPECT_EQ(MakeStickerItemHtml(kRes, "02_03", "하트", true),
              "<img id=\"favStk_02_03\" src=\"file:///opt/orvi/resource/sticker/sticker_s_02_03.png\" alt=\"하트\" "
              "title=\"하트\" onclick=\"SelectSticker('02_03', '하트');\" />");
    EXPECT_EQ(MakeStickerHeaderHtml("file:///opt/orvi/resource/main/images/"),
              "<h4>스티커 선택</h4><img src=\"file:///opt/orvi/resource/main/images/btnimg_popup_close.gif\" "
              "alt=\"닫기\" title=\"닫기\" onclick=\"ShowHideSticker();\" />");
    // One group gives two tabs: the history tab is put in front as number 0 and marked as chosen,
    // and the groups count from 1.
    EXPECT_EQ(MakeStickerTabsHtml(kRes, {"기본"}),
              "<ul><li class=\"on\" onClick=\"SelectTab('STK0');\" id=\"tabSTK0\"><span class=\"STK0\"><img "
              "src=\"file:///opt/orvi/resource/sticker/sticker_cate00.png\" alt=\"히스토리\" title=\"히스토리\" "
              "/></span></li><li onClick=\"SelectTab('STK1');\" id=\"tabSTK1\"><span class=\"STK1\"><img "
              "src=\"file:///opt/orvi/resource/sticker/sticker_cate01.png\" alt=\"기본\" title=\"기본\" "
              "/></span></li></ul>");
    EXPECT_EQ(MakeStickerContainerHtml(kRes, 0, {}), "<div class=\"contentWrapper\" id=\"containerSTK0\"></div>");
    // Only container 0 starts visible, matching the tab marked at the start; a container with
    // another number is hidden until its tab is chosen.
    EXPECT_EQ(MakeStickerContainerHtml(kRes, 4, {}),
              "<div class=\"contentWrapper\" id=\"containerSTK4\" style=\"display:none\"></div>");
}

TEST(StickerPanel, QuotesAndTagsInNamesStayText) {
    // In alt and title an attribute value; in onclick a script string inside the attribute:
    // the page's parser turns &#39; back into ', which the script then reads as \'.
    EXPECT_EQ(MakeStickerItemHtml(kRes, "01_02", "It's \"<b>\"\\", false),
              "<img  src=\"file:///opt/orvi/resource/sticker/sticker_s_01_02.png\" "
              "alt=\"It&#39;s &quot;&lt;b&gt;&quot;\\\" title=\"It&#39;s &quot;&lt;b&gt;&quot;\\\" "
              "onclick=\"SelectSticker('01_02', 'It\\&#39;s \\&quot;\\x3cb\\x3e\\&quot;\\\\');\" />");
    EXPECT_NE(MakeStickerTabsHtml(kRes, {"a\"b&c"}).find("alt=\"a&quot;b&amp;c\" title=\"a&quot;b&amp;c\""),
              std::string::npos);
    // A raw line break would end the script string early, so it becomes an escape; the control
    // character gets the four-digit form.
    EXPECT_EQ(EscapeScriptString("a\nb\x01"), "a\\nb\\u0001");
}

TEST(StickerPanel, BuildPushesEveryPartInOrder) {
    CRecordingPageBridge page;
    const std::vector<std::string> groups{"기본", "빈 묶음"};
    const std::vector<std::vector<std::string>> stickers{{"웃음", "하트"}, {}};
    const std::vector<std::string> favIds{"01_02", "01_01"}, favNames{"하트", "웃음"};
    BuildStickerPanel(page, {kRes, "file:///img/", &groups, &stickers, &favIds, &favNames});

    std::vector<std::string> order;
    std::vector<std::string> markup;  // app value 1 of each push
    for (const auto& c : page.calls) {
        order.push_back(c.function);
        // Collects the pushed markup in order: 0 is the header, 1 the tabs, 2 the history
        // container, and 3 and 4 are the two groups.
        if (c.function == "setAppValueAll") markup.push_back(c.args.at(0));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"SetResRoot", "setAppValueAll", "SetStickerHeaderInnerHTML",
                                               "setAppValueAll", "SetStickerGroupsInnerHTML", "setAppValueAll",
                                               "AddStickerItemsInnerHTML", "setAppValueAll", "AddStickerItemsInnerHTML",
                                               "setAppValueAll", "AddStickerItemsInnerHTML",
                                               "AddFavStickerImageInnerHTML", "AddFavStickerImageInnerHTML"}));
    EXPECT_EQ(page.calls[0].args, std::vector<std::string>{kRes});
    ASSERT_EQ(markup.size(), 5u);
    EXPECT_NE(markup[1].find("id=\"tabSTK2\""), std::string::npos);  // a group of no stickers keeps its tab
    EXPECT_EQ(markup[3], MakeStickerContainerHtml(kRes, 1, stickers[0]));
    // The sticker id comes from the position, with group and sticker both counted from 1, so the
    // first name of the first group is 01_01.
    EXPECT_NE(markup[3].find("sticker/sticker_s_01_01.png"), std::string::npos);
    EXPECT_EQ(markup[4], MakeStickerContainerHtml(kRes, 2, {}));
    // Oldest favourite first, so the page leaves the newest at the front.
    const auto favs = page.CallsOf("AddFavStickerImageInnerHTML");
    // The ids and names are parallel lists, newest first. They are walked from the back, so 01_01
    // goes out before 01_02, each with its own name.
    EXPECT_EQ(favs[0].args, (std::vector<std::string>{"01_01", MakeStickerItemHtml(kRes, "01_01", "웃음", true)}));
    EXPECT_EQ(favs[1].args[0], "01_02");
}

// Null group and sticker lists are accepted and count as no groups; the favourites are still sent.
TEST(StickerPanel, NoGroupsGiveTheHistoryTabOnly) {
    CRecordingPageBridge page;
    const std::vector<std::string> favIds{"03_04"}, favNames{"별"};
    BuildStickerPanel(page, {kRes, "file:///img/", nullptr, nullptr, &favIds, &favNames});
    EXPECT_EQ(page.CallsOf("AddStickerItemsInnerHTML").size(), 1u);
    // Call 3 is the tabs' markup, after the resource root, the header's markup and the header's
    // own call.
    const auto tabs = page.calls[3].args.at(0);
    EXPECT_NE(tabs.find("tabSTK0"), std::string::npos);
    EXPECT_EQ(tabs.find("tabSTK1"), std::string::npos);
    EXPECT_EQ(page.CallsOf("AddFavStickerImageInnerHTML").size(), 1u);
}

}  // namespace
}  // namespace orvi

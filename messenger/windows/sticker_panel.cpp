/*
 * Builds the sticker panel's markup as strings and sends it to the chat page piece by piece.
 * BuildStickerPanel drives it all: the Make functions turn names and numbers into fragments, and
 * the page's script functions insert them. Tab, container and image names are tied together by the
 * group number alone, with 0 for the history and groups counting from 1. The order of the pushes
 * matters, as the favourites go into a history container that must already be there.
 */
#include "messenger/windows/sticker_panel.h"

#include <algorithm>
#include <cstdio>

#include "messenger/windows/chat_window_logic.h"
#include "messenger/windows/page_bridge.h"
#include "shared/text_util.h"

namespace orvi {

// Group 3 and sticker 7 give "03_07". Two digits are a minimum, not a limit: group 100 gives
// "100_07". The id is also part of the image's file name, so the format and the image files must
// change together.
std::string MakeStickerId(int group, int sticker) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d_%02d", group, sticker);
    return buf;
}

std::string EscapeScriptString(std::string_view text) {
    // A JSON string's inside is a script string's too; the single quote and the angle
    // brackets are added.
    const std::string json = EscapeJsonText(std::string(text));
    // This pass runs after the JSON escaping, as that would double the backslashes added here. The
    // text it's becomes it\'s with one backslash. Going byte by byte is fine for UTF-8, whose
    // multi-byte characters contain none of the three characters looked for.
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        switch (c) {
            case '\'': out += "\\'"; break;
            case '<': out += "\\x3c"; break;
            case '>': out += "\\x3e"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {
// A value for an onclick string literal: a script string inside an HTML attribute.
std::string InScriptAttribute(std::string_view text) { return EscapeHtmlAttribute(EscapeScriptString(text)); }
}  // namespace

std::string MakeStickerItemHtml(const std::string& resourceUrl, const std::string& stickerId, const std::string& name,
                                bool favourite) {
    // Only the history copy carries an id, because the same sticker can also stand in its group's
    // grid and an id must be unique in a page.
    const std::string idAttr = favourite ? "id=\"favStk_" + EscapeHtmlAttribute(stickerId) + "\"" : std::string();
    const std::string n = EscapeHtmlAttribute(name);
    // The name is needed in two forms. In alt and title HTML escaping is enough; in onclick the
    // browser first undoes the HTML layer and then runs the script, so the script escaping has to
    // be the inner one.
    return "<img " + idAttr + " src=\"" + EscapeHtmlAttribute(resourceUrl) + "/sticker/sticker_s_" +
           EscapeHtmlAttribute(stickerId) + ".png\" alt=\"" + n + "\" title=\"" + n + "\" onclick=\"SelectSticker('" +
           InScriptAttribute(stickerId) + "', '" + InScriptAttribute(name) + "');\" />";
}

std::string MakeStickerHeaderHtml(const std::string& imagesUrl) {
    // The images URL ends in "/" and the format adds one: one is dropped, as an empty path
    // segment names no file of the program's resources.
    std::string root = imagesUrl;
    // The empty test comes first because back() on an empty string is undefined.
    if (!root.empty() && root.back() == '/') root.pop_back();
    return "<h4>스티커 선택</h4><img src=\"" + EscapeHtmlAttribute(root) +
           "/btnimg_popup_close.gif\" alt=\"닫기\" title=\"닫기\" onclick=\"ShowHideSticker();\" />";
}

std::string MakeStickerTabsHtml(const std::string& resourceUrl, const std::vector<std::string>& groups) {
    const std::string root = EscapeHtmlAttribute(resourceUrl);
    // The history tab is the one marked "on", which matches its container being the only one
    // written without display:none.
    std::string tabs = "<li class=\"on\" onClick=\"SelectTab('STK0');\" id=\"tabSTK0\"><span class=\"STK0\"><img src=\"" +
                       root + "/sticker/sticker_cate00.png\" alt=\"히스토리\" title=\"히스토리\" /></span></li>";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Index 0 becomes tab STK1 with the image sticker_cate01.png: ids take the plain number,
        // only the image name is padded.
        const int n = static_cast<int>(i) + 1;
        const std::string num = std::to_string(n);
        char cate[16];
        std::snprintf(cate, sizeof cate, "%02d", n);
        const std::string name = EscapeHtmlAttribute(groups[i]);
        tabs += "<li onClick=\"SelectTab('STK" + num + "');\" id=\"tabSTK" + num + "\"><span class=\"STK" + num +
                "\"><img src=\"" + root + "/sticker/sticker_cate" + cate + ".png\" alt=\"" + name + "\" title=\"" +
                name + "\" /></span></li>";
    }
    return "<ul>" + tabs + "</ul>";
}

std::string MakeStickerContainerHtml(const std::string& resourceUrl, int group, const std::vector<std::string>& names) {
    // The history container starts visible and empty, and names is ignored for it; its stickers
    // come later through PushFavouriteSticker.
    if (group == 0) return "<div class=\"contentWrapper\" id=\"containerSTK0\"></div>";
    std::string items;
    // A sticker's number is its place in names plus one, so reordering a list changes the ids and
    // the images shown.
    for (std::size_t s = 0; s < names.size(); ++s)
        items += MakeStickerItemHtml(resourceUrl, MakeStickerId(group, static_cast<int>(s) + 1), names[s], false);
    return "<div class=\"contentWrapper\" id=\"containerSTK" + std::to_string(group) + "\" style=\"display:none\">" +
           items + "</div>";
}

namespace {
// The markup travels in app value 0 and the script call itself has an empty argument, so the
// values must be set before the call.
void PushWithAppValue(IPageBridge& page, const std::string& function, const std::string& markup) {
    PageAppValues values;
    values[0] = markup;
    page.SetPageAppValues(values);
    page.CallPageScript(function, "");
}
}  // namespace

void PushFavouriteSticker(IPageBridge& page, const std::string& resourceUrl, const std::string& stickerId,
                          const std::string& name) {
    page.CallPageScriptArgs("AddFavStickerImageInnerHTML",
                            {stickerId, MakeStickerItemHtml(resourceUrl, stickerId, name, true)});
}

void BuildStickerPanel(IPageBridge& page, const StickerPanelSource& src) {
    // Null lists in the source count as empty. The static empties give the references below
    // something lasting to bind to, without copying the real lists.
    static const std::vector<std::string> kNone;
    static const std::vector<std::vector<std::string>> kNoLists;
    const auto& groups = src.groups ? *src.groups : kNone;
    const auto& stickers = src.stickers ? *src.stickers : kNoLists;
    const auto& favIds = src.favouriteIds ? *src.favouriteIds : kNone;
    const auto& favNames = src.favouriteNames ? *src.favouriteNames : kNone;

    page.CallPageScript("SetResRoot", src.resourceUrl);
    PushWithAppValue(page, "SetStickerHeaderInnerHTML", MakeStickerHeaderHtml(src.imagesUrl));
    PushWithAppValue(page, "SetStickerGroupsInnerHTML", MakeStickerTabsHtml(src.resourceUrl, groups));
    PushWithAppValue(page, "AddStickerItemsInnerHTML", MakeStickerContainerHtml(src.resourceUrl, 0, {}));
    // A group without a sticker list still gets an empty container, so each tab has one to show.
    for (std::size_t g = 0; g < groups.size(); ++g)
        PushWithAppValue(page, "AddStickerItemsInnerHTML",
                         MakeStickerContainerHtml(src.resourceUrl, static_cast<int>(g) + 1,
                                                  g < stickers.size() ? stickers[g] : kNone));
    // Uneven lists were emptied when they were loaded; the shorter one bounds the walk.
    const std::size_t n = std::min(favIds.size(), favNames.size());
    // The test compares before it decrements, so n = 3 visits 2, 1, 0 and n = 0 visits nothing,
    // with no wrap below zero in the unsigned index.
    for (std::size_t i = n; i-- > 0;) PushFavouriteSticker(page, src.resourceUrl, favIds[i], favNames[i]);
}

}  // namespace orvi

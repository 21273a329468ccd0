#pragma once
// The chat page's sticker panel: the header, a history tab and one tab per sticker group,
// and a grid of stickers per tab, built once when the page starts and pushed through the
// page bridge; the history tab holds the favourites, most recent first.
//
// The fragments keep their formats exactly; every name (group or sticker) is escaped for
// an HTML attribute, and inside onclick first as a script string, so a quote or a tag in
// a name stays text.

#include <string>
#include <string_view>
#include <vector>

namespace orvi {

class IPageBridge;

// "%02d_%02d" of the group number and the sticker number (both from 1).
std::string MakeStickerId(int group, int sticker);
// The inside of a script string literal in either quote: backslash, both quotes, the
// line breaks and control characters, and "<" / ">" (no "</script>" can close a block).
std::string EscapeScriptString(std::string_view text);

// One sticker of the grid or, with favourite set, of the history tab (then it carries
// id="favStk_<id>"). resourceUrl is the program's resource URL (no trailing "/").
std::string MakeStickerItemHtml(const std::string& resourceUrl, const std::string& stickerId, const std::string& name,
                                bool favourite);
// The header (close button from the images URL; its trailing "/" is not doubled).
std::string MakeStickerHeaderHtml(const std::string& imagesUrl);
// "<ul>..</ul>": the history tab, then one tab per group.
std::string MakeStickerTabsHtml(const std::string& resourceUrl, const std::vector<std::string>& groups);
// The container of a group (number from 1) with its grid items; group 0 is the history's.
std::string MakeStickerContainerHtml(const std::string& resourceUrl, int group, const std::vector<std::string>& names);

struct StickerPanelSource {
    std::string resourceUrl;  // GetResourceUrl()
    std::string imagesUrl;    // GetImagesUrl()
    const std::vector<std::string>* groups = nullptr;
    const std::vector<std::vector<std::string>>* stickers = nullptr;  // parallel to groups
    const std::vector<std::string>* favouriteIds = nullptr;          // newest first
    const std::vector<std::string>* favouriteNames = nullptr;        // parallel to the ids
};

// The page's sticker panel: SetResRoot, the header, the tabs, the history container, one
// container per group, then the favourites from the oldest to the newest (the page puts
// each first, so the newest ends up first).
void BuildStickerPanel(IPageBridge& page, const StickerPanelSource& source);
// One favourite into the history tab (first; an older item of the same id goes).
void PushFavouriteSticker(IPageBridge& page, const std::string& resourceUrl, const std::string& stickerId,
                          const std::string& name);

}  // namespace orvi

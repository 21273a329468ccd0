#pragma once
// What every chat window gets beyond its frame: the room menu and its actions (invite,
// leave, rename, keep on top, save the conversation, open the download folder, the chat
// font options), the sticker panel at the page start, the page's font, and the favourite
// stickers that the panel and the send path share.

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messenger/windows/chat_dlg.h"
#include "messenger/windows/room_actions.h"

namespace orvi {

class COrviAppCore;
class IUserPicker;

class CChatWindowExtras : public IChatWindowExtras {
public:
    // The favourites start from the application's (the registry's) and are written back
    // into it at every change, so that the application saves them at exit.
    explicit CChatWindowExtras(COrviAppCore& app);

    // The user picker of the invitations (the main window's); none: no invitations.
    IUserPicker* picker = nullptr;
    // The favourites every chat window's send path uses (ChatWindowServices::favourites).
    FavouriteStickers& Favourites() { return favourites_; }

    // Seams for tests: the menu item chosen at the menu button (the popup menu when
    // empty; 0 for none) and how a dialog runs modally (ShowModal when empty).
    std::function<int(const std::vector<ChatMenuItem>&)> chooseMenuItem;
    std::function<int(wxDialog&)> runModal;

    // A room-menu command (and 32845, the options, which no menu offers) for a window;
    // false for any other command.
    bool RunCommand(CChatDlg& window, int id);

    // ---- IChatWindowExtras ----
    void OnPageStart(CChatDlg& window) override;
    void OnRoomMenu(CChatDlg& window) override;
    void OnStickerButton(CChatDlg& window) override;
    bool OnPageCommand(CChatDlg& window, const CStringArray& args) override;
    void OnStickerSent(CChatDlg& window, const std::string& number, const std::string& name) override;

private:
    class WindowActions;
    int RunModal(wxDialog& dialog);

    COrviAppCore& app_;
    FavouriteStickers favourites_;
};

}  // namespace orvi

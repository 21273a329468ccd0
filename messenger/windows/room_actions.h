#pragma once
// The chat window's room menu and what it does to the room as a whole, without the
// toolkit: what each room kind may do in a chat window, the menu's items and state,
// inviting through the user picker (within the member limit), leaving, keeping the
// window on top, opening the download folder, saving the conversation, the chat font
// options and the page font. The window hands in its chat logic and host and the few
// services below; tests fake them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messenger/core/stores/ptr_array.h"
#include "platform/messages.h"

namespace orvi {

class CChatWindowLogic;
class CNvPacket;
class COptionInfo;
class COrgManger;
class CRoomManager;
class IChatWindowHost;
class IPageBridge;
class IUserPicker;

// What the chat window lets a room kind do.
struct ChatRoomRights {
    bool canSend = false;       // sending, files, stickers, invitations, the room menu
    bool groupLayout = false;   // member count, no peer
    bool readMarks = false;     // read marks and unread counts
    bool profileLayer = false;  // the page may open its profile card
};
// "S": all but the group layout; "M": all; "X": no read marks; "N": receive-only group;
// "B": nothing; any other kind: receive-only with the profile card.
ChatRoomRights ChatRoomKindRights(std::string_view kind);

// The room menu's commands (the first popup) and the find command of Ctrl+F.
enum ChatMenuCommand : int {
    ID_CHAT_TOPMOST = 32791,
    ID_CHAT_INVITE = 32792,
    ID_CHAT_SAVE_TRANSCRIPT = 32793,
    ID_CHAT_LEAVE = 32794,
    ID_CHAT_FIND = 32815,
    ID_CHAT_OPEN_DOWNLOADS = 32817,
    ID_CHAT_RENAME = 32843,
    ID_CHAT_OPTIONS = 32845,  // no menu offers it; the command still works
};

struct ChatMenuItem {
    int id = 0;  // 0: a separator
    std::string text;
    bool enabled = true;
    bool checked = false;
};
// The room menu as the window shows it: empty for a receive-only room (no menu); leaving
// only once the room exists; the check mark while the window stays on top.
std::vector<ChatMenuItem> ChatRoomMenu(std::string_view kind, std::int64_t roomId, bool topMost);

// At most this many members in one room (checked before anything is sent).
inline constexpr int kRoomMemberLimit = 50;
// The room title dialog's limit, in UTF-16 units.
inline constexpr std::size_t kRoomTitleUnits = 20;
// The chat page's font size when the options name none.
inline constexpr int kDefaultChatFontSize = 12;

// CMD_ROOM 31 with the full room id as decimal text, the new title and "Y".
std::unique_ptr<CNvPacket> MakeRoomTitlePacket(std::int64_t roomId, const std::string& title);
// CMD_ROOM 51 with the room id as decimal text.
std::unique_ptr<CNvPacket> MakeLeaveRoomPacket(std::int64_t roomId);

// The page's font: changeFont with "face\bsize".
void ApplyChatFont(IPageBridge& page, const std::string& face, int size);
// The page start applies the font only when the options differ from the page's default.
inline bool ChatFontDiffersFromDefault(const std::string& face, int size) {
    return !face.empty() || size != kDefaultChatFontSize;
}
// The chat option dialog's answer into the options: the face always; the size only when
// above 0 (the page would draw 0-pixel text), though the dialog returns what was typed.
void StoreChatFontChoice(COptionInfo& options, const std::string& face, int size);

// "대화내용 저장": the conversation saved as an HTML file.
class IChatTranscript {
public:
    virtual ~IChatTranscript() = default;
    virtual void SaveTranscript() = 0;
};

// The chat window's downloads as the room menu needs them.
class IChatDownloads {
public:
    virtual ~IChatDownloads() = default;
    // The folder of that event's downloaded file; the download folder for event 0.
    virtual void OpenDownloadFolder(int eventNumber) = 0;
};

// What the room actions ask of the window beyond the chat logic's host.
class IRoomActionsHost {
public:
    virtual ~IRoomActionsHost() = default;
    // Yes/No box with the application title as caption; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual WindowHandle Handle() const = 0;
    // The window is disabled while the picker runs.
    virtual void EnableWindow(bool enable) = 0;
    // The main window opens (or shows) the group chat of these users; false without one.
    virtual bool OpenGroupChat(const std::string& seqs) = 0;
    virtual void SetTopMost(bool on) = 0;
    // The room title dialog at the menu button (it sends the rename itself).
    virtual void RunRoomTitleDialog() = 0;
    // The chat option dialog with the window's font as face and size; true for IDOK,
    // with the dialog's choice in *face and *size.
    virtual bool RunChatOptionDialog(std::string* face, int* size) = 0;
};

class CRoomActions {
public:
    struct Deps {
        CChatWindowLogic& chat;
        IChatWindowHost& host;
        IRoomActionsHost& window;
        IPageBridge& page;
        COrgManger& org;
        CRoomManager& rooms;
        COptionInfo& options;
        int ownSeq = 0;
        IUserPicker* picker = nullptr;
        IChatTranscript* transcript = nullptr;
        IChatDownloads* downloads = nullptr;
    };
    // topMost: whether the window stays on top now.
    explicit CRoomActions(Deps deps, bool topMost = false) : d_(deps), topMost_(topMost) {}

    // A menu command; false for a command that is not the room menu's.
    bool OnCommand(int id);
    // The menu to show at the menu button (empty: none).
    std::vector<ChatMenuItem> Menu() const;

    void OnInviteMembers();
    void OnLeaveRoom();
    void OnTopMost();
    void OnChatOptions();
    // The page's font from the options.
    void ApplyFont();
    bool TopMost() const { return topMost_; }

    // The members the picker starts from: the window's member ids while the room does not
    // exist, else the room's active members in the store ("" when the store lacks it).
    std::string CurrentMemberText() const;

private:
    Deps d_;
    bool topMost_ = false;
};

}  // namespace orvi

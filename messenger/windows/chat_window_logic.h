#pragma once
// The chat window's behaviour without the toolkit: the page's navigations and commands,
// the page start, the room's events with paging, unread counts and read marks, and
// sending (long texts in pieces, stickers, the first message creating the room). The
// window around it reaches its page only through the page bridge; tests drive it with
// the recording bridge, real stores and a fake host.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "messenger/core/stores/data_obj.h"
#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/ptr_array.h"
#include "messenger/core/stores/room_manager.h"
#include "messenger/windows/chat_transfers_iface.h"
#include "messenger/core/stores/tbuddy_manager.h"
#include "messenger/windows/page_bridge.h"

namespace orvi {

class CNvPacket;

// What the logic asks of its window and of the program around it.
class IChatWindowHost {
public:
    virtual ~IChatWindowHost() = default;
    // WM_CLOSE posted (runs after the handler) or sent (the window closes now; it is
    // destroyed once the handler has returned).
    virtual void PostClose() = 0;
    virtual void SendClose() = 0;
    // Activated and not minimised.
    virtual bool IsActive() const = 0;
    virtual void ShowOrFlash(bool show) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A Yes/No question (caption "Quen"); true for Yes. A host without boxes answers No.
    virtual bool Confirm(const std::string&) { return false; }
    // The link to the server; Reconnect starts a connection attempt.
    virtual bool IsConnected() const = 0;
    virtual void Reconnect() = 0;
    // Takes ownership; false when it was not sent.
    virtual bool SendPacket(std::unique_ptr<CNvPacket> packet) = 0;
    // The main page's unread count of the room becomes 0.
    virtual void ResetRoomReadCount(std::int64_t roomId) = 0;
    // The room's record asked for again (refresh).
    virtual void RequestRoomInfo(const std::string& roomIdText) = 0;
    // A command the chat page does not know: the main window's dispatcher.
    virtual void ForwardCommand(const CStringArray& args) = 0;
    // The window's title and members from the stores.
    virtual void RefreshRoomInfo() = 0;
};

// What the page start hands the page (setInfo's nine texts).
struct ChatPageInfo {
    std::string productType, token, webRoot, mainUrl, imagesUrl, profileRoot, downloadUrl;
    std::string moreInfo = "PHONE";
};

// Long texts go out in pieces of this many UTF-16 units; a sticker message carries at
// most kStickerTextLimit units of text.
inline constexpr std::size_t kChatPieceUnits = 1000;
inline constexpr std::size_t kStickerTextLimit = 500;
inline constexpr int kEventPageSize = 50;
inline constexpr std::size_t kFavouriteStickerMax = 12;

// The text cut into pieces of at most `units` UTF-16 units, in order; a piece never ends
// between the halves of a surrogate pair (it ends one unit earlier). Empty for "".
std::vector<std::string> SplitChatPieces(const std::string& text, std::size_t units = kChatPieceUnits);
// The UTF-16 length of a UTF-8 text.
std::size_t Utf16Length(const std::string& text);
// U+0007, U+0008, U+0009, U+000B and U+000C each become a space.
std::string CleanChatText(std::string text);
// A JSON string value's inside: quotation mark, backslash and control characters escaped.
std::string EscapeJsonText(const std::string& text);
// The sticker message's content, exactly {"name":"..", "file":"..", "chat":".."}.
std::string MakeStickerContent(const std::string& name, const std::string& number, const std::string& text);

// The favourite stickers: numbers and names index for index, newest first.
struct FavouriteStickers {
    std::vector<std::string> numbers;
    std::vector<std::string> names;
    // The sticker moves to the front (once, at most 12 kept). Lists of unequal length
    // are both emptied instead; false then.
    bool Use(const std::string& number, const std::string& name);
};

// ---- the frame's pure rules ----

// The title as drawn: a title of more than 5 UTF-16 units is cut to its longest prefix
// (down to 6 units) whose width is below `available`, with "..." after it; when not even
// 6 units fit, the 6-unit prefix and "..." are drawn. A prefix never ends inside a
// surrogate pair.
std::string ShortenChatTitle(const std::string& title, int available,
                             const std::function<int(const std::string&)>& measure);
// Where the title band draws for a group room or a one-to-one room.
struct ChatTitleLayout {
    int photoX, titleX, widthReserve;
};
ChatTitleLayout ChatTitleLayoutFor(bool group);
// The status icon file (images folder) for a presence letter; "" for none. `cleared` is
// set when the letter clears the mobile icon.
std::string ChatStatusIcon(const std::string& letter, bool mobile, bool* cleared = nullptr);
// The window's alpha for the transparency slider's position (0..100): 255 - 2 x position.
int ChatAlphaForSlider(int position);

// The element under a right click, as the page's input script reports it.
struct ChatHit {
    int kind = 0;  // 11: a talk event
    int eventNumber = 0;
    std::string text;
};
inline constexpr int kHitTalkEvent = 11;
// From the first id up the chain, its class and its "content_msg" text: a system message
// (class "message") is no hit; an id holding "ev_" with a number after its first '_' is a
// talk event.
ChatHit ClassifyChatHit(const std::string& id, const std::string& className, const std::string& contentMsg);

// What the frame draws of the room.
struct ChatRoomView {
    std::string title = "대화";
    std::string peerPhoto;
    int peer = 0;
    int memberCount = 0;
    std::string pc, phone, mobile;  // the peer's presence letters from the table
};

enum class ChatNavigation { Load, Cancel, CancelDrop, CancelCommand };
// The decision for a navigation of the chat page; a command's pieces in *pieces, a dropped
// path is the URL itself.
ChatNavigation ClassifyChatNavigation(const std::string& url, CStringArray* pieces);

class CChatWindowLogic {
public:
    struct Deps {
        IPageBridge& page;
        IChatWindowHost& host;
        COrgManger& org;
        CCompManger& companies;
        CRoomManager& rooms;
        FavouriteStickers& favourites;
        int ownSeq = 0;
        bool orgMode = true;  // senders missing from the store are asked for again
        // The referrer lists of non-buddies (presence subscriptions); none: no presence.
        CTBuddyManager* referrers = nullptr;
        const CBuddyManager* buddies = nullptr;
    };
    CChatWindowLogic(Deps deps, std::uint32_t serial);

    // The room (0: not created yet), its kind and its member ids (U+0008 or ',' text).
    void SetRoom(std::int64_t roomId, const std::string& kind, const std::string& memberIds);
    std::int64_t RoomId() const { return roomId_; }
    const std::string& RoomKind() const { return kind_; }
    const CNvUIntArray& MemberIds() const { return members_; }
    std::uint32_t Serial() const { return serial_; }

    // True when the navigation is cancelled.
    bool OnBeforeNavigate(const std::string& url);
    void OnPageCommand(const CStringArray& args);
    void InitRun(const ChatPageInfo& info);
    void SetPageInfo(ChatPageInfo info) { info_ = std::move(info); }

    // A lent packet of the room (CMD_ROOM or CMD_CHAT).
    void OnRoomPacket(CNvPacket& packet);
    void RequestEventList();
    void SendReadMark();
    void RefreshUnreadCounts();
    void DropEventsBelow(int bound);

    // The send button / Enter with the input's text. True when the input is to be emptied.
    bool OnSend(const std::string& inputText);
    void SendChat(const std::string& content, const std::string& kind);
    bool CheckCanSend();

    // The room's title, peer, photo and member count from the stores; the members become
    // referrers of this window and the new ones are subscribed (one CMD_PRESENCE 31).
    const ChatRoomView& RefreshRoomInfo();
    const ChatRoomView& View() const { return view_; }
    // The window goes: its referrers are given up, and the users left without one are
    // unsubscribed (one CMD_PRESENCE 34).
    void ReleasePresence();
    // The event menu: the last right click, and "대화 삭제" of it after the confirmation
    // (CMD_CHAT 31; the event goes when the server's 32 comes).
    void SetHit(const ChatHit& hit) { hit_ = hit; }
    const ChatHit& Hit() const { return hit_; }
    bool DeleteHitEvent();
    // The page's member list: the room's active members (or the window's member ids while
    // the room is not stored), each the organisation store knows.
    void ShowMemberList();

    // Dropped paths (the page's file drop); the frame's upload path takes them (the
    // transfers' drop when onDrop is empty).
    std::function<void(const std::string& path)> onDrop;
    // The window's file transfers: their page commands, file events' upload rows and
    // download marks (docs/transfers.md). May be null.
    IChatTransfers* transfers = nullptr;
    // A new event's scroll to the bottom: when set, the window runs it once after a burst
    // of new events (each scroll lays the page out); else page script ScrollBottom "0" now.
    std::function<void()> scrollToBottomLater;
    // The page start, after setInfo (the sticker panel, the font).
    std::function<void()> onPageStart;
    // A sticker went out (number, name); the favourites have moved already.
    std::function<void(const std::string&, const std::string&)> onStickerSent;

    // State for tests and the window.
    int MinSeq() const { return minSeq_; }
    int MaxSeq() const { return maxSeq_; }
    int PagingBound() const { return bound_; }
    const std::vector<std::shared_ptr<CEventObj>>& Events() const { return events_; }
    const std::string& StickerNumber() const { return stickerNumber_; }
    std::size_t PendingCount() const { return pending_.size(); }

private:
    void OnChatReply(CNvPacket& p);
    void OnRoomReply(CNvPacket& p);
    void AddEventRecord(const std::string& record);
    bool InsertEvent(std::shared_ptr<CEventObj> ev);
    void ShowEvents();
    void AddEventToPage(const CEventObj& ev, bool atEnd);
    void DeleteEvent(int number);
    void AddUnresolved(int seq);
    std::string RoomIdText() const { return std::to_string(roomId_); }

    void LoadPeerPresence(int peer);
    void SendPresenceList(std::uint16_t sub, const std::vector<int>& users);

    Deps d_;
    std::uint32_t serial_;
    ChatRoomView view_;
    ChatHit hit_;
    std::int64_t roomId_ = 0;
    std::string kind_;
    CNvUIntArray members_;
    ChatPageInfo info_;
    std::vector<std::shared_ptr<CEventObj>> events_;  // ascending by number
    int minSeq_ = 0, maxSeq_ = 0, bound_ = 0;
    std::vector<int> unresolved_;
    // The unread count the page shows for each event (only changes are sent again).
    std::unordered_map<int, int> shownUnread_;
    std::string stickerNumber_, stickerName_;
    // Messages waiting for the room to be created, in order; one create request is out.
    std::deque<std::pair<std::string, std::string>> pending_;
    bool createInFlight_ = false;
};

}  // namespace orvi

/*
 * Drives one chat room's conversation: page commands and server packets come in, and script calls
 * and packets go out through the injected page and host. Events are kept in events_, sorted by
 * number without duplicates, and are shown one page at a time; bound_ is the number below which
 * the current request asks for older ones. SetRoom has to come first, because page commands are
 * ignored while the room kind is empty, and InitRun then resets the list state for a newly loaded
 * page. Content sent before the room has an id waits in pending_ until the creation reply arrives.
 */
#include "messenger/windows/chat_window_logic.h"

#include <algorithm>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/core/stores/status_table.h"
#include "messenger/windows/directory_push.h"
#include "messenger/windows/main_window_logic.h"
#include "platform/text.h"
#include "shared/page_command.h"
#include "shared/text_util.h"

namespace orvi {

namespace {
constexpr char kSep = '\b';

// An empty part still gets its separator, so the positions of the later arguments hold: "7", ""
// and "1" give 7, two separators, then 1.
std::string Join(std::initializer_list<std::string> parts) {
    std::string out;
    bool first = true;
    for (const auto& p : parts) {
        if (!first) out += kSep;
        out += p;
        first = false;
    }
    return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
}  // namespace

// Counts UTF-16 units rather than bytes: a Hangul syllable counts 1, an emoji outside the basic
// plane 2.
std::size_t Utf16Length(const std::string& text) { return Utf8ToUtf16(text).size(); }

// Joined again, the pieces give the whole text. Empty text gives no piece at all.
std::vector<std::string> SplitChatPieces(const std::string& text, std::size_t units) {
    std::vector<std::string> out;
    const std::u16string wide = Utf8ToUtf16(text);
    // With a limit of 1, a piece holding just a high surrogate would shrink to length 0 below and
    // the loop would never advance.
    if (units < 2) units = 2;
    std::size_t at = 0;
    while (at < wide.size()) {
        std::size_t len = std::min(units, wide.size() - at);
        // Keeps a surrogate pair in one piece. With a limit of 4 and a pair at units 3 and 4, this
        // piece takes units 0 to 2 and the pair opens the next one.
        if (at + len < wide.size() && IsHighSurrogate(wide[at + len - 1])) --len;
        out.push_back(Utf16ToUtf8(std::u16string_view(wide).substr(at, len)));
        at += len;
    }
    return out;
}

// The backspace matters most: it separates the fields of event records and script arguments, so
// one inside a message would shift the fields after it. Line feeds and carriage returns stay.
// Working on bytes is fine in UTF-8, where these values never occur inside a longer character.
std::string CleanChatText(std::string text) {
    for (char& c : text)
        if (c == '\a' || c == '\b' || c == '\t' || c == '\v' || c == '\f') c = ' ';
    return text;
}

std::string EscapeJsonText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    static const char* hex = "0123456789abcdef";
    // The unsigned type is needed: as negative values, the bytes of multi-byte UTF-8 characters
    // would pass the test for control characters below instead of being copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    // Two hex digits are enough below 0x20: 0x1b has the high half 1 and the low
                    // half 11, giving u001b after the backslash.
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

std::string MakeStickerContent(const std::string& name, const std::string& number, const std::string& text) {
    return "{\"name\":\"" + EscapeJsonText(name) + "\", \"file\":\"" + EscapeJsonText(number) + "\", \"chat\":\"" +
           EscapeJsonText(text) + "\"}";
}

// Puts the sticker at the front, most recent first. The two lists run in parallel, with index i
// describing the same sticker in both. If their lengths differ the pairing is lost, so both are
// emptied, this sticker is not recorded and the result is false.
bool FavouriteStickers::Use(const std::string& number, const std::string& name) {
    if (numbers.size() != names.size()) {
        numbers.clear();
        names.clear();
        return false;
    }
    // Goes backwards so that an erase does not shift the entries still to be checked.
    for (std::size_t i = numbers.size(); i-- > 0;) {
        if (numbers[i] == number) {
            numbers.erase(numbers.begin() + static_cast<std::ptrdiff_t>(i));
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // A list holding exactly the maximum gives up its last entry, so its size is the same again
    // after the insert.
    if (numbers.size() >= kFavouriteStickerMax) {
        numbers.erase(numbers.begin() + (kFavouriteStickerMax - 1));
        names.erase(names.begin() + (kFavouriteStickerMax - 1));
    }
    numbers.insert(numbers.begin(), number);
    names.insert(names.begin(), name);
    return true;
}

// Decides what a navigation of the chat page means; the tests run in order and the first match
// wins. The pieces are filled in for the result CancelCommand.
ChatNavigation ClassifyChatNavigation(const std::string& url, CStringArray* pieces) {
    // A colon at index 1 is a drive letter, as in C:\a.txt: a file dropped onto the page.
    if (url.find(':') == 1) return ChatNavigation::CancelDrop;
    if (url.rfind("file://", 0) == 0) return ChatNavigation::CancelDrop;
    if (url.rfind("res://", 0) == 0)
        return (!url.empty() && url.back() == '/') ? ChatNavigation::Cancel : ChatNavigation::Load;
    // Web addresses must not replace the chat page.
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return ChatNavigation::Cancel;
    CStringArray local;
    CStringArray& out = pieces ? *pieces : local;
    if (ParseToAppUrl(url, out)) return ChatNavigation::CancelCommand;
    return ChatNavigation::Load;
}

// Tries ever shorter prefixes until one is narrower than the available width. The width is
// measured without the dots, so the caller's figure has to leave room for them. Titles of up to
// five UTF-16 units come back unmeasured.
std::string ShortenChatTitle(const std::string& title, int available,
                             const std::function<int(const std::string&)>& measure) {
    const std::u16string wide = Utf8ToUtf16(title);
    if (wide.size() <= 5) return title;
    auto prefix = [&](std::size_t len) {
        // A cut through a surrogate pair moves one unit back, so the result stays valid text.
        if (len < wide.size() && IsHighSurrogate(wide[len - 1])) --len;
        return Utf16ToUtf8(std::u16string_view(wide).substr(0, len));
    };
    for (std::size_t len = wide.size(); len >= 6; --len) {
        const std::string text = prefix(len);
        if (measure(text) < available) return len == wide.size() ? title : text + "...";
    }
    // Nothing fitted: the title still keeps its first six units, however narrow the space.
    return prefix(6) + "...";
}

ChatTitleLayout ChatTitleLayoutFor(bool group) { return group ? ChatTitleLayout{5, 60, 70} : ChatTitleLayout{25, 80, 90}; }

// The result is empty both for a mobile "N" and for an unrecognised letter; the cleared flag is
// what tells the two apart.
std::string ChatStatusIcon(const std::string& letter, bool mobile, bool* cleared) {
    if (cleared) *cleared = false;
    if (letter == "O") return mobile ? "ic_status_mobile_on.gif" : "ic_status_pc_on.gif";
    if (letter == "X") return mobile ? "ic_status_mobile_off.gif" : "ic_status_pc_off.gif";
    if (letter == "A" || letter == "B") return mobile ? "" : "ic_status_pc_empty.gif";
    if (letter == "Y") return mobile ? "ic_status_mobile_on.gif" : "";
    if (letter == "N" && mobile && cleared) *cleared = true;
    return "";
}

// Position 0 gives 255, 50 gives 155 and 100 gives 55. The clamp keeps the window from becoming
// more transparent than that.
int ChatAlphaForSlider(int position) { return 255 - 2 * std::clamp(position, 0, 100); }

// An id such as ev_123 splits into "ev" and "123" and gives event number 123. Other ids keep the
// text but leave the hit's kind at its default, and an element of class "message" gives an empty
// hit.
ChatHit ClassifyChatHit(const std::string& id, const std::string& className, const std::string& contentMsg) {
    ChatHit hit;
    if (id.empty() || className == "message") return hit;
    hit.text = contentMsg;
    if (id.find("ev_") == std::string::npos) return hit;
    CStringArray parts;
    SplitString(id, parts, '_');
    if (parts.size() < 2) return hit;
    hit.kind = kHitTalkEvent;
    hit.eventNumber = WToI(parts[1]);
    return hit;
}

CChatWindowLogic::CChatWindowLogic(Deps deps, std::uint32_t serial) : d_(deps), serial_(serial) {}

void CChatWindowLogic::SetRoom(std::int64_t roomId, const std::string& kind, const std::string& memberIds) {
    roomId_ = roomId;
    kind_ = kind;
    members_ = CNvUIntArray();
    std::string ids = memberIds;
    // The ids may arrive separated by backspaces or commas; they are brought to commas before
    // parsing.
    std::replace(ids.begin(), ids.end(), '\b', ',');
    members_.AddFromText(ids);
}

// True cancels the navigation. Commands and drops are handled here as a side effect, before the
// page gets its answer.
bool CChatWindowLogic::OnBeforeNavigate(const std::string& url) {
    CStringArray pieces;
    switch (ClassifyChatNavigation(url, &pieces)) {
        case ChatNavigation::Load: return false;
        case ChatNavigation::Cancel: return true;
        case ChatNavigation::CancelDrop: {
            std::string path = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
            // A drop handler that is set takes the path; the transfers get it directly when there
            // is none.
            if (onDrop) onDrop(path);
            else if (transfers) transfers->OnDropFiles({path});
            return true;
        }
        case ChatNavigation::CancelCommand:
            OnPageCommand(pieces);
            return true;
    }
    return false;
}

// Known commands with too few arguments are dropped. Unknown ones are offered to the transfers
// first and reach the host when those decline. The two room creation commands end here without
// effect, since SendChat requests the room with the first message.
void CChatWindowLogic::OnPageCommand(const CStringArray& args) {
    if (args.empty() || kind_.empty()) return;  // no room set yet
    const std::string& cmd = args[0];
    const std::size_t n = args.size();
    auto arg = [&](std::size_t i) -> const std::string& { return args[i]; };
    if (cmd == "InitRun") {
        InitRun(info_);
    } else if (cmd == "RequestEventList") {
        RequestEventList();
    } else if (cmd == "ReflashMinSeq") {
        if (n < 2) return;
        minSeq_ = WToI(arg(1));
        d_.page.CallPageScript("SetMoreChatDivDisplay", minSeq_ < kEventPageSize ? "none" : "block");
        // minSeq_ becomes the bound of the next request, and ShowEvents pushes whatever lies below
        // that bound. Events left over down there would be shown along with the newly received
        // page.
        DropEventsBelow(minSeq_);
    } else if (cmd == "openProfileDiv") {
        if (n < 3 || kind_ == "B") return;
        static const CBuddyManager noBuddies;
        ShowProfileDiv(d_.page, DirectoryStores{d_.companies, d_.org, noBuddies}, WToI(arg(1)), arg(2));
    } else if (cmd == "RequestRoomCreate" || cmd == "RequestRoomCreateG") {
    } else if (cmd == "CloseWindow") {
        d_.host.PostClose();
    } else if (cmd == "KeyEvent") {
        if (n < 3) return;
        if (arg(1) == "VK_ESCAPE" && WToI(arg(2)) == 0) d_.host.SendClose();
    } else if (cmd == "SetSticker") {
        if (n < 3) return;
        // An empty number means that no sticker is chosen, and OnSend then sends plain text.
        stickerNumber_ = TrimText(arg(1));
        stickerName_ = arg(2);
    } else if (!transfers || !transfers->OnPageCommand(args)) {
        d_.host.ForwardCommand(args);
    }
}

void CChatWindowLogic::InitRun(const ChatPageInfo& info) {
    // The page's own InitRun command passes info_ itself, for which this assignment changes
    // nothing.
    info_ = info;
    d_.page.CallPageScript("setInfo", Join({info.productType, std::to_string(d_.ownSeq), info.token, info.webRoot,
                                            info.mainUrl, info.imagesUrl, info.profileRoot, info.downloadUrl,
                                            info.moreInfo}));
    if (onPageStart) onPageStart();
    // RequestEventList copies minSeq_ into bound_, so the zero here is what makes it ask for the
    // first page instead of an older one.
    minSeq_ = maxSeq_ = bound_ = 0;
    shownUnread_.clear();  // a new page shows no counts yet
    d_.page.CallPageScript("setRoomType", kind_);
    RequestEventList();
}

// Asks for the first page when minSeq_ is 0, else for events older than the oldest one known. With
// events 41 to 60 loaded, bound_ becomes 41 and the reply is put above them. Without a room id
// nothing is sent.
void CChatWindowLogic::RequestEventList() {
    if (roomId_ <= 0) return;
    d_.page.CallPageScript("setRoomSeq", RoomIdText());
    bound_ = minSeq_;
    if (bound_ == 0) {
        events_.clear();
        shownUnread_.clear();
        maxSeq_ = 0;
    }
    auto p = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_EVENTS);
    p->AddString(RoomIdText());
    p->AddInt(bound_);
    p->Finish();
    d_.host.SendPacket(std::move(p));
}

// Field 0 is the room id text in both command groups, which is why the handlers read their data
// from field 1 on.
void CChatWindowLogic::OnRoomPacket(CNvPacket& packet) {
    if (packet.GetFieldCount() < 1 || packet.GetString(0).empty()) {
        d_.host.ShowMessage("ROOM ID NOT FOUND");
        return;
    }
    if (packet.Command() == CMD_ROOM) OnRoomReply(packet);
    else if (packet.Command() == CMD_CHAT) OnChatReply(packet);
}

void CChatWindowLogic::OnChatReply(CNvPacket& p) {
    switch (p.SubCode()) {
        case SUB_CHAT_EVENT_LIST:
            // Records are only stored here. The page is filled when the end packet arrives, by
            // which time the list is sorted.
            for (int i = 1; i < p.GetFieldCount(); ++i) AddEventRecord(p.GetString(i));
            break;
        case SUB_CHAT_EVENT_LIST_END:
            ShowEvents();
            SendReadMark();
            break;
        case SUB_CHAT_SENT:
        case SUB_CHAT_NEW: {
            if (p.GetFieldCount() < 6) return;
            auto ev = std::make_shared<CEventObj>();
            ev->key = p.GetInt(1);
            // AddEventToPage skips events that do not have this flag set.
            ev->flag = true;
            ev->kind = p.GetString(2);
            ev->sendTime = p.GetString(3);
            ev->message = p.GetString(4);
            ev->extra = p.GetInt(5);
            ev->senderSeq = p.ActingUser();
            // Taken before the move below; it stays valid because the list then owns the event.
            auto* raw = ev.get();
            // An event number that is already listed stops here, so it gets no second row, read
            // mark or flash.
            if (!InsertEvent(std::move(ev))) return;
            AddEventToPage(*raw, true);
            if (scrollToBottomLater) scrollToBottomLater();
            else d_.page.CallPageScript("ScrollBottom", "0");
            RefreshUnreadCounts();
            SendReadMark();
            if (p.SubCode() == SUB_CHAT_NEW) d_.host.ShowOrFlash(false);
            // Comes after AddEventToPage, so the transfers have been asked for this event's upload
            // row before the next pending upload may start.
            if (raw->kind == "F" && transfers) transfers->OnNewFileEvent();
            break;
        }
        case SUB_CHAT_READ_REPLY:
        case SUB_CHAT_READ_NOTICE:
            RefreshUnreadCounts();
            break;
        case SUB_CHAT_DELETED:
            if (p.GetFieldCount() >= 2) DeleteEvent(p.GetInt(1));
            break;
        default: break;
    }
}

void CChatWindowLogic::OnRoomReply(CNvPacket& p) {
    switch (p.SubCode()) {
        case SUB_ROOM_CREATED: {
            if (p.GetFieldCount() < 2) return;
            const std::int64_t id = WToI64(p.GetString(1));
            if (id <= 0) return;
            // The id has to be set before the queue is sent: SendChat would otherwise put each
            // entry back into pending_ and request another room. The entries go out in the order
            // they were written.
            roomId_ = id;
            createInFlight_ = false;
            d_.page.CallPageScript("setRoomSeq", RoomIdText());
            auto queue = std::move(pending_);
            pending_.clear();
            for (auto& [content, kind] : queue) SendChat(content, kind);
            break;
        }
        case SUB_ROOM_INVITE_REPLY:
        case SUB_ROOM_INVITE_NOTICE:
        case SUB_ROOM_TITLE_SET:
        case SUB_ROOM_LEFT_NOTICE:
            d_.host.RefreshRoomInfo();
            break;
        case SUB_ROOM_SENDERS: {
            std::vector<int> left;
            // Rows shown before their sender's data was complete get the name and photo known by
            // now.
            for (int seq : unresolved_) {
                auto u = d_.org.GetUserCopy(seq);
                if (!u) continue;
                d_.page.CallPageScript("updateEventUserInfo", Join({std::to_string(seq), u->name, u->photoPath}));
            }
            unresolved_.clear();
            break;
        }
        case SUB_ROOM_LEFT:
            d_.host.SendClose();
            break;
        default: break;
    }
}

void CChatWindowLogic::AddEventRecord(const std::string& record) {
    CStringArray fields;
    SplitString(record, fields, kSep);
    auto ev = std::make_shared<CEventObj>();
    // A record that cannot be parsed is dropped and the rest of the list goes on.
    if (!ev->SetData(fields)) return;
    ev->flag = true;
    InsertEvent(std::move(ev));
}

// Keeps events_ in ascending order by number. With 3, 5 and 9 listed, 7 finds the position of 9
// and goes in before it. A number already present returns false and changes nothing.
bool CChatWindowLogic::InsertEvent(std::shared_ptr<CEventObj> ev) {
    const int number = ev->key;
    auto at = std::lower_bound(events_.begin(), events_.end(), number,
                               [](const std::shared_ptr<CEventObj>& e, int n) { return e->key < n; });
    if (at != events_.end() && (*at)->key == number) return false;
    // Zero stands for "no event yet" in both limits, so the first event sets them both.
    if (minSeq_ == 0 || minSeq_ > number) minSeq_ = number;
    if (maxSeq_ == 0 || maxSeq_ < number) maxSeq_ = number;
    // Converted once, on entry. AddEventToPage passes the stored message on as it is, so a second
    // conversion there would escape it twice. Other kinds are stored as received.
    if (ev->kind == "C") ToHtmlText(ev->message);
    events_.insert(at, std::move(ev));
    return true;
}

void CChatWindowLogic::AddUnresolved(int seq) {
    if (std::find(unresolved_.begin(), unresolved_.end(), seq) == unresolved_.end()) unresolved_.push_back(seq);
}

// The first page is appended from oldest to newest. An older page is walked backwards, because
// each event is put on top: with bound 41 and events 21 to 40 new, 40 goes in first and 21 ends up
// uppermost.
void CChatWindowLogic::ShowEvents() {
    const bool first = bound_ == 0;
    if (first) unresolved_.clear();
    int pushed = 0;
    if (first) {
        for (const auto& ev : events_) {
            AddEventToPage(*ev, true);
            ++pushed;
        }
    } else {
        d_.page.CallPageScript("SetPreScrollH", "");
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
            // Events from the bound upwards are already on the page.
            if ((*it)->key >= bound_) continue;
            AddEventToPage(**it, false);
            ++pushed;
        }
    }
    // Some senders were unknown or incomplete. Their rows are corrected when SUB_ROOM_SENDERS
    // arrives.
    if (!unresolved_.empty() && d_.orgMode && roomId_ > 0) d_.host.RequestRoomInfo(RoomIdText());
    // Fewer events than a full page means that nothing older is left, so the control for more is
    // hidden. An exactly full page still shows it.
    d_.page.CallPageScript("SetMoreChatDivDisplay", pushed < kEventPageSize ? "none" : "block");
    d_.page.CallPageScript("ScrollBottom", std::to_string(first ? 0 : bound_));
    if (IsTalkRoom(kind_)) RefreshUnreadCounts();
}

// A sender missing from the directory is shown under a placeholder name. Missing and incomplete
// senders both go into unresolved_, so that their rows can be updated later.
void CChatWindowLogic::AddEventToPage(const CEventObj& ev, bool atEnd) {
    if (!ev.flag) return;
    std::string name = "(알수없음)", photo, grade, intro, comp, dept;
    if (auto u = d_.org.GetUserCopy(ev.senderSeq)) {
        name = u->name;
        photo = u->photoPath;
        grade = u->grade;
        intro = u->intro;
        comp = d_.companies.GetCompName(u->compCode);
        dept = d_.org.GetUserDeptName(ev.senderSeq);
        if (!u->complete) AddUnresolved(ev.senderSeq);
    } else {
        AddUnresolved(ev.senderSeq);
    }
    const std::string number = std::to_string(ev.key);
    // The script call below carries only the number and reads the rest from these values.
    // ShowMemberList fills the same slots, so the two calls must stay together.
    d_.page.SetPageAppValues({number, name, photo, grade, intro, comp, dept, std::to_string(ev.senderSeq), ev.kind,
                              ev.message, ev.sendTime, ""});
    std::string uploadRow;
    bool exist = false;
    if (ev.kind == "F" && transfers) {
        uploadRow = transfers->TakeUploadRow(ev);
        exist = transfers->IsDownloaded(ev);
    }
    // The second argument has two meanings: the id of the upload row to replace, or, without one,
    // Y to append at the end and N to insert at the top.
    d_.page.CallPageScript(uploadRow.empty() ? "AddEventListWithAppValue" : "AddEventListWithAppValueFile",
                           Join({number, uploadRow.empty() ? (atEnd ? "Y" : "N") : uploadRow, std::to_string(bound_),
                                 exist ? "1" : "0"}));
}

// An event's count is the number of active members whose read mark lies below its number. With
// marks 5, 8 and 8, event 7 counts 1 and event 9 counts 3. One snapshot serves the whole loop, so
// the counts agree with each other.
void CChatWindowLogic::RefreshUnreadCounts() {
    auto room = d_.rooms.FindRoom(roomId_);
    if (!room || roomId_ <= 0) return;
    const CRoomInfo info = room->Snapshot();
    for (const auto& ev : events_) {
        int count = 0;
        for (const auto& m : info.members)
            if (m.flag && m.readMark < ev->key) ++count;
        auto shown = shownUnread_.find(ev->key);
        // Sends changes only. An event without an entry yet is sent even when its count is 0.
        if (shown != shownUnread_.end() && shown->second == count) continue;
        shownUnread_[ev->key] = count;
        d_.page.CallPageScript("SetUnReadCount", Join({std::to_string(ev->key), std::to_string(count)}));
    }
}

// Reading counts only while the window is active. The local unread count is reset in any case once
// the own member entry is found, while the packet goes out only if the newest event lies beyond
// the own read mark.
void CChatWindowLogic::SendReadMark() {
    if (!d_.host.IsActive() || maxSeq_ == 0 || !IsTalkRoom(kind_)) return;
    auto room = d_.rooms.FindRoom(roomId_);
    if (!room || roomId_ <= 0) return;
    auto own = room->GetMemberCopy(d_.ownSeq);
    if (!own) return;
    d_.host.ResetRoomReadCount(roomId_);
    room->SetUnreadCount(0);
    if (maxSeq_ > own->readMark) {
        auto p = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_READ);
        p->AddString(RoomIdText());
        p->AddInt(maxSeq_);
        p->Finish();
        d_.host.SendPacket(std::move(p));
    }
}

// Leaves minSeq_ and maxSeq_ alone, so deleting the oldest event does not move the bound of the
// next page request.
void CChatWindowLogic::DeleteEvent(int number) {
    auto it = std::find_if(events_.begin(), events_.end(), [&](const auto& e) { return e->key == number; });
    if (it == events_.end()) return;
    events_.erase(it);
    shownUnread_.erase(number);
    d_.page.CallPageScript("DelEvent", std::to_string(number));
}

void CChatWindowLogic::DropEventsBelow(int bound) {
    auto it = std::find_if(events_.begin(), events_.end(), [&](const auto& e) { return e->key >= bound; });
    // The unread entries go first, while the events still hold the numbers needed to find them.
    // Since the list is sorted, everything before the first kept event is dropped, or the whole
    // list if none reaches the bound.
    for (auto e = events_.begin(); e != it; ++e) shownUnread_.erase((*e)->key);
    events_.erase(events_.begin(), it);
}

void CChatWindowLogic::LoadPeerPresence(int peer) {
    _ST_INFO info;
    if (peer > 0 && GetStInfo(std::to_string(peer), info)) {
        view_.pc = info.pcStatus;
        view_.phone = info.phoneStatus;
        view_.mobile = info.mobileStatus;
    }
}

void CChatWindowLogic::SendPresenceList(std::uint16_t sub, const std::vector<int>& users) {
    if (users.empty()) return;
    auto p = std::make_unique<CNvPacket>(CMD_PRESENCE, sub);
    for (int u : users) p->AddInt(u);
    p->Finish();
    d_.host.SendPacket(std::move(p));
}

// Rebuilds the header data from the stored room or, while there is none, from the member ids given
// to SetRoom. It also registers this window's interest in the members' presence, so
// ReleasePresence has to undo it when the window goes.
const ChatRoomView& CChatWindowLogic::RefreshRoomInfo() {
    static const CBuddyManager noBuddies;
    const CBuddyManager& buddies = d_.buddies ? *d_.buddies : noBuddies;
    auto room = roomId_ > 0 ? d_.rooms.FindRoom(roomId_) : nullptr;
    if (!room) {
        if (d_.referrers) d_.referrers->AddRefs(buddies, serial_, members_);
        view_.title.clear();
        view_.peerPhoto.clear();
        view_.peer = 0;
        view_.memberCount = 0;
        for (unsigned id : members_) {
            // The own user and ids unknown to the directory count for neither title nor number:
            // own, A and an unknown B give the title "A" and a count of 1. The first known member
            // becomes the peer.
            if (static_cast<int>(id) == d_.ownSeq) continue;
            auto u = d_.org.GetUserCopy(static_cast<int>(id));
            if (!u) continue;
            if (!view_.peer) {
                view_.peer = static_cast<int>(id);
                view_.peerPhoto = u->photoPath;
            }
            if (!view_.title.empty()) view_.title += ", ";
            view_.title += u->name;
            ++view_.memberCount;
        }
        view_.title = TrimText(view_.title);
        // A group has no single peer, so the one found above is discarded.
        if (IsGroupRoom(kind_)) {
            view_.peer = 0;
            view_.peerPhoto.clear();
        } else {
            LoadPeerPresence(view_.peer);
        }
    } else {
        view_.peer = room->FindPeer(d_.org, d_.ownSeq, true);
        view_.title = room->GetTitle(d_.org, d_.ownSeq, true);
        view_.peerPhoto = room->GetPeerPhoto(d_.org, d_.ownSeq, true);
        view_.memberCount = room->GetMemberCount();
        if (view_.memberCount <= 2) LoadPeerPresence(view_.peer);
        if (d_.referrers) d_.referrers->AddRefsFromText(buddies, serial_, room->GetMemberIdText(d_.ownSeq));
    }
    // Runs after the references were added, since the list to watch is drawn from them.
    if (d_.referrers) SendPresenceList(SUB_PRESENCE_WATCH, d_.referrers->MarkSubscribed());
    return view_;
}

// Takes the members from the same kind of source as RefreshRoomInfo. The references of this window
// go first; only then can the users that no window refers to any more be found and unwatched.
void CChatWindowLogic::ReleasePresence() {
    if (!d_.referrers) return;
    auto room = roomId_ > 0 ? d_.rooms.FindRoom(roomId_) : nullptr;
    if (room) d_.referrers->RemoveRefsFromText(serial_, room->GetMemberIdText(d_.ownSeq));
    else d_.referrers->RemoveRefs(serial_, members_);
    SendPresenceList(SUB_PRESENCE_UNWATCH, d_.referrers->RemoveUnreferenced());
}

void CChatWindowLogic::ShowMemberList() {
    d_.page.CallPageScript("InitUserList", "");
    CNvUIntArray ids = members_;
    // The stored room knows the current members; the ids from SetRoom serve until it exists.
    if (auto room = roomId_ > 0 ? d_.rooms.FindRoom(roomId_) : nullptr) ids = room->GetMemberIds(true);
    for (unsigned id : ids) {
        const int seq = static_cast<int>(id);
        auto u = d_.org.GetUserCopy(seq);
        if (!u) continue;
        d_.page.SetPageAppValues({std::to_string(seq), u->name, u->photoPath, u->grade, u->intro,
                                  d_.companies.GetCompName(u->compCode), d_.org.GetUserDeptName(seq), "", "", "", "",
                                  ""});
        d_.page.CallPageScript("AddUserListWithAppValue", std::to_string(seq));
    }
    d_.page.CallPageScript("EndUserList", "");
}

// Only sends the request. The event leaves the list and the page when the server answers with
// SUB_CHAT_DELETED.
bool CChatWindowLogic::DeleteHitEvent() {
    if (hit_.kind != kHitTalkEvent || roomId_ <= 0) return false;
    if (!d_.host.Confirm("해당 대화를 삭제하시겠습니까?")) return false;
    auto p = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_DELETE);
    p->AddString(RoomIdText());
    p->AddInt(hit_.eventNumber);
    p->Finish();
    return d_.host.SendPacket(std::move(p));
}

bool CChatWindowLogic::CheckCanSend() {
    if (CanSendInRoom(kind_)) return true;
    d_.host.ShowMessage("현재 대화방은 수신 전용으로 메시지 발신이 되지 않습니다");
    return false;
}

// True means the text was accepted and the input can be cleared; each refusal shows its own
// message and returns false.
bool CChatWindowLogic::OnSend(const std::string& inputText) {
    if (!CheckCanSend()) return false;
    if (!d_.host.IsConnected()) {
        d_.host.ShowMessage("통신을 재연결하는 중입니다. 잠시만 기다려 주세요");
        d_.host.Reconnect();
        return false;
    }
    const std::string text = CleanChatText(inputText);
    if (stickerNumber_.empty()) {
        if (text.empty()) {
            d_.host.ShowMessage("대화내용을 입력해주세요");
            return false;
        }
        // Long text goes out as several messages in order, each its own event.
        for (const auto& piece : SplitChatPieces(text)) SendChat(piece, "C");
    } else {
        // A sticker message is a single JSON object and cannot be split like plain text, so its
        // text has a limit instead. Empty text is allowed here.
        if (Utf16Length(text) > kStickerTextLimit) {
            d_.host.ShowMessage("스티커 메시지는 " + std::to_string(kStickerTextLimit) +
                                " 이상 글자를 첨부할 수 없습니다");
            return false;
        }
        SendChat(MakeStickerContent(stickerName_, stickerNumber_, text), "S");
        if (d_.favourites.Use(stickerNumber_, stickerName_) && onStickerSent) onStickerSent(stickerNumber_, stickerName_);
    }
    d_.page.CallPageScript("HideSticker", "");
    return true;
}

// With a room id the content goes straight out. Without one it is queued, and the first entry also
// requests the room.
void CChatWindowLogic::SendChat(const std::string& content, const std::string& kind) {
    if (roomId_ > 0) {
        auto p = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_SEND);
        p->AddString(RoomIdText());
        p->AddString(kind);
        p->AddString(content);
        p->Finish();
        d_.host.SendPacket(std::move(p));
        return;
    }
    pending_.emplace_back(content, kind);
    // One creation request is enough: whatever is queued meanwhile goes out with its reply.
    if (createInFlight_) return;
    auto p = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_CREATE);
    // The room has no id yet, so the window's serial identifies the request.
    p->AddString(std::to_string(serial_));
    for (unsigned id : members_) p->AddInt(static_cast<std::int32_t>(id));
    p->Finish();
    // If sending fails the flag stays false, so the next message requests the room again; the
    // queued content is kept.
    createInFlight_ = d_.host.SendPacket(std::move(p));
}

}  // namespace orvi

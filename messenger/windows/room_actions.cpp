/*
 * Carries out the chat window's room commands: OnCommand routes a menu id to a handler, which
 * works through the chat logic, the window, the room store and the packet host. A room id of 0 or
 * less means the room does not exist yet, and inviting, leaving and the member list each take a
 * different path then. Requests to the server are built as packets and handed to the host. Font
 * choices go into the options first and reach the page from there.
 */
#include "messenger/windows/room_actions.h"

#include "messenger/core/persist/account_info.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/room_manager.h"
#include "messenger/windows/chat_window_logic.h"
#include "messenger/windows/page_bridge.h"
#include "messenger/windows/user_picker_iface.h"
#include "platform/winmsg.h"

namespace orvi {

ChatRoomRights ChatRoomKindRights(std::string_view kind) {
    ChatRoomRights r;
    r.canSend = CanSendInRoom(kind);
    r.groupLayout = IsGroupRoom(kind);
    r.readMarks = IsTalkRoom(kind);
    // Unlike the other rights this one is granted by exclusion, so an unknown kind gets it too.
    r.profileLayer = kind != "B";
    return r;
}

std::vector<ChatMenuItem> ChatRoomMenu(std::string_view kind, std::int64_t roomId, bool topMost) {
    if (!ChatRoomKindRights(kind).canSend) return {};
    return {
        {ID_CHAT_INVITE, "대화상대 추가", true, false},
        {ID_CHAT_LEAVE, "대화방 나가기", roomId > 0, false},
        {ID_CHAT_RENAME, "대화방 이름 변경", true, false},
        {0, "", true, false},
        {ID_CHAT_TOPMOST, "항상 위에 두기", true, topMost},
        {ID_CHAT_SAVE_TRANSCRIPT, "대화내용 저장", true, false},
        {ID_CHAT_OPEN_DOWNLOADS, "다운로드 폴더 열기", true, false},
    };
}

std::unique_ptr<CNvPacket> MakeRoomTitlePacket(std::int64_t roomId, const std::string& title) {
    auto p = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_TITLE);
    // The first failing step ends the chain and gives null, so callers must test the result before
    // sending.
    if (!p->AddString(std::to_string(roomId)) || !p->AddString(title) || !p->AddString("Y") || !p->Finish())
        return nullptr;
    return p;
}

std::unique_ptr<CNvPacket> MakeLeaveRoomPacket(std::int64_t roomId) {
    auto p = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_LEAVE);
    if (!p->AddString(std::to_string(roomId)) || !p->Finish()) return nullptr;
    return p;
}

void ApplyChatFont(IPageBridge& page, const std::string& face, int size) {
    // The backspace character is the argument separator of CallPageScript: "Arial" and 14 reach
    // changeFont as two arguments, "Arial" and "14".
    page.CallPageScript("changeFont", face + '\b' + std::to_string(size));
}

void StoreChatFontChoice(COptionInfo& options, const std::string& face, int size) {
    options.SetFontFace(face);
    if (size > 0) options.SetFontSize(size);
}

bool CRoomActions::OnCommand(int id) {
    switch (id) {
        case ID_CHAT_INVITE: OnInviteMembers(); return true;
        case ID_CHAT_LEAVE: OnLeaveRoom(); return true;
        case ID_CHAT_RENAME: d_.window.RunRoomTitleDialog(); return true;
        case ID_CHAT_TOPMOST: OnTopMost(); return true;
        case ID_CHAT_SAVE_TRANSCRIPT:
            // The command counts as handled even when the service is absent; false is kept for ids
            // this menu does not know.
            if (d_.transcript) d_.transcript->SaveTranscript();
            return true;
        case ID_CHAT_OPEN_DOWNLOADS:
            if (d_.downloads) d_.downloads->OpenDownloadFolder(0);
            return true;
        case ID_CHAT_OPTIONS: OnChatOptions(); return true;
        default: return false;
    }
}

std::vector<ChatMenuItem> CRoomActions::Menu() const {
    return ChatRoomMenu(d_.chat.RoomKind(), d_.chat.RoomId(), topMost_);
}

std::string CRoomActions::CurrentMemberText() const {
    if (d_.chat.RoomId() <= 0) {
        std::string out;
        const CNvUIntArray& ids = d_.chat.MemberIds();
        // Ids 7 and 9 become "7,9", the comma-separated form the invitation code joins and parses.
        for (int i = 0; i < ids.GetSize(); ++i) {
            if (i) out += ',';
            out += std::to_string(ids.GetAt(i));
        }
        return out;
    }
    auto room = d_.rooms.FindRoom(d_.chat.RoomId());
    return room ? room->GetActiveMemberIds() : std::string();
}

void CRoomActions::OnInviteMembers() {
    if (!d_.chat.CheckCanSend() || !d_.picker) return;
    const std::string current = CurrentMemberText();
    // In and out: the picker starts from the current members and leaves its answer here, while
    // current keeps the list from before.
    std::string seqs = current;
    d_.window.EnableWindow(false);
    const int answer = d_.picker->RunUserPicker(d_.window.Handle(), "대화상대", &seqs);
    // Enabled again before the answer is looked at, so a cancelled picker cannot leave the window
    // disabled.
    d_.window.EnableWindow(true);
    if (answer != IDOK) return;

    CNvUIntArray picked;
    picked.AddFromText(seqs);
    CNvUIntArray merged;
    merged.AddFromText(current);
    merged.AddFromText(seqs);
    // A merged list of exactly 50 passes and 51 is refused, before the room or the server is
    // touched.
    if (merged.GetSize() > kRoomMemberLimit) {
        d_.host.ShowMessage("대화방에 " + std::to_string(kRoomMemberLimit) + "명 이상 대화할 수 없습니다");
        return;
    }

    const std::int64_t roomId = d_.chat.RoomId();
    if (roomId <= 0) {
        // The room is created with every member by the first message.
        std::string ids = current;
        // The comma goes in only between two non-empty texts: "7" and "9" give "7,9", while an
        // empty current list gives just "9".
        if (!ids.empty() && !seqs.empty()) ids += ',';
        d_.chat.SetRoom(0, d_.chat.RoomKind(), ids + seqs);
        d_.host.RefreshRoomInfo();
        return;
    }
    if (IsGroupRoom(d_.chat.RoomKind())) {
        if (picked.IsEmpty()) return;
        auto p = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_INVITE);
        p->AddString(std::to_string(roomId));
        // The room id travels as text, but the invited users follow it as 32-bit integers.
        for (int i = 0; i < picked.GetSize(); ++i) p->AddInt(static_cast<std::int32_t>(picked.GetAt(i)));
        if (p->Finish()) d_.host.SendPacket(std::move(p));
        return;
    }
    // A one-to-one room stays as it is: a new group chat with the peer and the picked users.
    int peer = 0;
    // The peer stays 0 when the store lacks the room; the new group then holds only the picked
    // users.
    if (auto room = d_.rooms.FindRoom(roomId)) peer = room->FindPeer(d_.org, d_.ownSeq, true);
    std::string group = seqs;
    if (peer > 0) group += "," + std::to_string(peer);
    d_.window.OpenGroupChat(group);
}

void CRoomActions::OnLeaveRoom() {
    const std::int64_t roomId = d_.chat.RoomId();
    // No room exists to leave, so the window closes without a question or a packet.
    if (roomId <= 0) {
        d_.host.SendClose();
        return;
    }
    if (!d_.window.AskYesNo("대화방을 나가시겠습니까?\n-퇴장하면 대화 내역이 사라집니다.")) return;
    auto p = MakeLeaveRoomPacket(roomId);
    // The window closes only once the host has accepted the packet; if building or sending fails
    // it stays open.
    if (p && d_.host.SendPacket(std::move(p))) d_.host.SendClose();
}

void CRoomActions::OnTopMost() {
    // Menu() reads this flag for its check mark, so it must change together with the window's
    // state.
    topMost_ = !topMost_;
    d_.window.SetTopMost(topMost_);
}

void CRoomActions::OnChatOptions() {
    std::string face;
    int size = 0;
    if (!d_.window.RunChatOptionDialog(&face, &size)) return;
    // Stored before ApplyFont, which reads the options and not these locals. A size of 0 is not
    // stored, so the page gets the new face with the previous size.
    StoreChatFontChoice(d_.options, face, size);
    ApplyFont();
}

void CRoomActions::ApplyFont() { ApplyChatFont(d_.page, d_.options.FontFace(), d_.options.FontSize()); }

}  // namespace orvi

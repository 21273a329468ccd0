// The dispatcher of received packets and the socket-thread handlers: hello, login,
// logout, the login download chain (companies, organisation, buddies, contacts, rooms)
// and the handlers that keep buddies, rooms, chat marks, the own profile, the call
// settings and search results in step with the server.

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/stores/record_text.h"

namespace orvi {

namespace {

// Handlers index the returned fields by position, so each caller checks the number of parts before
// it reads one.
CStringArray SplitLine(const std::string& line) { return rectext::Split(line); }

}  // namespace

// Returns nullptr for a command without socket-thread work. Such a packet, CMD_PRESENCE for
// example, goes to the main window without a handler run, unless its sub code is SUB_ERROR. A
// command that must change the stores before the window sees it needs a case here.
COrviAppCore::PacketHandler COrviAppCore::SocketHandlerOf(std::uint16_t command) {
    switch (command) {
        case CMD_LOGIN: return &COrviAppCore::OnLoginReply;
        case CMD_LOGOUT: return &COrviAppCore::OnLogoutNotice;
        case CMD_BUDDY: return &COrviAppCore::OnBuddyChange;
        case CMD_ROOM: return &COrviAppCore::OnRoomReply;
        case CMD_CHAT: return &COrviAppCore::OnChatEvent;
        case CMD_PROFILE: return &COrviAppCore::OnProfileReply;
        case CMD_ORG_LIST: return &COrviAppCore::OnOrgList;
        case CMD_BUDDY_LIST: return &COrviAppCore::OnBuddyList;
        case CMD_ROOM_LIST: return &COrviAppCore::OnRoomList;
        case CMD_CONTACT_LIST: return &COrviAppCore::OnContactList;
        case CMD_COMPANY_LIST: return &COrviAppCore::OnCompanyList;
        case CMD_CALL_SETTING: return &COrviAppCore::OnCallSettingReply;
        case CMD_USER_SEARCH: return &COrviAppCore::OnUserSearchReply;
        case CMD_HELLO: return &COrviAppCore::OnHelloReply;
        default: return nullptr;
    }
}

// Wraps the single packet in an array of one, so that it follows the same path as a batch. The
// packet stays the caller's.
void COrviAppCore::DispatchPacket(CNvPacket& p) {
    CNvPacket* const one[] = {&p};
    DispatchInOrder(one, 1);
}

// The vector keeps ownership and only raw pointers are passed on. Null entries are dropped here
// because DispatchInOrder dereferences each pointer without a test.
void COrviAppCore::DispatchPackets(std::vector<std::unique_ptr<CNvPacket>>& packets) {
    std::vector<CNvPacket*> list;
    list.reserve(packets.size());
    for (auto& p : packets)
        if (p) list.push_back(p.get());
    DispatchInOrder(list.data(), list.size());
}

// Keeps handlers and window in arrival order while still batching the window's share. Take packets
// A (presence), B (room) and C (presence): A is queued, B first hands A over, then runs its
// handler and is queued, C joins it, and B and C go out together at the end.
void COrviAppCore::DispatchInOrder(CNvPacket* const* packets, std::size_t count) {
    // Packets whose socket-thread part is done and that the main window has still to see.
    std::vector<WindowMessage> toWindow;
    auto handOver = [&] {
        if (toWindow.empty()) return;
        // Looked up at each hand-over, since the window may come or go within a batch. Without a
        // window the queued messages are dropped, and the list is emptied either way.
        WindowHandle main = GetMainWindowHandle();
        if (main.IsWindow()) SendToWindowMany(main, toWindow.data(), toWindow.size());
        toWindow.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        CNvPacket& p = *packets[i];
        if (!p.HasBuffer()) continue;
        // Asked again for each packet, because a handler run for an earlier one can drop the
        // socket thread or close the program. The break leaves the rest of the batch untouched,
        // yet what is already queued still reaches the hand-over after the loop.
        if (!OnCurrentSocketThread() || quitting_) break;
        // Done one packet at a time and not for the batch up front: OnLoginReply changes the
        // cipher's id, and the packets behind the login reply must be deciphered after that.
        cipher.Decipher(p);
        const PacketHandler handler = SocketHandlerOf(p.Command());
        // A refusal enters this branch even when its command has no handler, so OnServerRefusal
        // gets to see it.
        if (handler || p.SubCode() == SUB_ERROR) {
            // The window sees the earlier packets before this one changes anything.
            handOver();
            const bool handled = RunReceiveGuarded([&] {
                // The answer to the hello or the login that the socket thread waits for.
                if (p.Command() == CMD_HELLO || p.Command() == CMD_LOGIN) {
                    // Reported before the refusal and the handler run, so a failure in either
                    // cannot hold back the news that a reply came. A refused login counts as a
                    // reply too.
                    if (auto t = SocketThread()) t->ReplyArrived();
                }
                // The general reaction comes first, then the command's own handler. For a refused
                // login the message is shown before OnLoginReply resets the login state.
                if (p.SubCode() == SUB_ERROR) OnServerRefusal(p);
                if (handler) (this->*handler)(p);
            });
            // A handler's failure ends this packet: the window does not see it.
            if (!handled) continue;
        }
        // The message carries the packet's address and not a copy, so the caller must keep the
        // packets alive until DispatchInOrder returns.
        toWindow.push_back(WindowMessage{WM_APP_NOTICE, NOTICE_PACKET, reinterpret_cast<LPARAM>(&p)});
    }
    handOver();
}

// Serves refusals of any command. The text is shown first, because the action chosen from the code
// may end the session or the program; a code that maps to kNone leaves it at the message.
void COrviAppCore::OnServerRefusal(CNvPacket& p) {
    const ServerRefusal refusal = ReadServerRefusal(p);
    if (!refusal.message.empty()) ShowCoreMessage(refusal.message);
    switch (GetResultAction(refusal.code)) {
        case ResultAction::kCloseAndQuit: CloseAndQuit(); break;
        case ResultAction::kStartUpdater: StartUpdater(); break;
        case ResultAction::kLogout: Logout(); break;
        case ResultAction::kNone: break;
    }
}

void COrviAppCore::OnHelloReply(CNvPacket& p) {
    if (p.SubCode() != SUB_HELLO_READY) return;
    // One snapshot supplies all three values, so they belong to the same state of the account.
    const MyInfoData a = account.Snapshot();
    Login(a.companyCode, a.loginId, a.password);
}

// An accepted login starts a chain in which each reply asks for the next part: own settings
// (OnProfileReply), call settings (OnCallSettingReply), organisation (OnOrgList), buddies
// (OnBuddyList), contacts (OnContactList) and rooms (OnRoomList). If one link sends no request,
// the later lists never load and the state stays at CONN_FETCHING.
void COrviAppCore::OnLoginReply(CNvPacket& p) {
    switch (p.SubCode()) {
        case SUB_LOGIN_ACCEPTED: {
            signedIn_ = true;
            SendConnStatus(CONN_FETCHING);
            // Left set from an earlier reload, this flag would make OnContactList stop the chain
            // before the rooms are requested.
            contactsOnlyReload_ = false;
            const std::int32_t seq = p.GetInt(login_accepted::kUserSeq);
            account.Update([&](MyInfoData& a) {
                // The number and its text form come from the same value and have to be changed
                // together.
                a.userSeq = seq;
                a.userSeqText = std::to_string(seq);
                a.token = std::to_string(p.GetInt(login_accepted::kToken));
                a.companyCode = p.GetString(login_accepted::kCompanyCode);
                a.deptSeq = p.GetInt(login_accepted::kDeptSeq);
                a.photoChangeCode = p.GetInt(login_accepted::kRestriction);
            });
            cipher.SetIdFromLoginReply(p.GetInt(login_accepted::kCipherId));
            account.Save();
            org.AddUserRecord(p.GetString(login_accepted::kUserLine), USER_LAYOUT_PROFILE, true);
            const std::string letter = account.StatusLetter();
            // An empty letter or X is replaced by O in the account and SendMyStatus is not called.
            // A stored O needs nothing, and another letter, say A, is sent to the server so that
            // the earlier choice survives the new login.
            if (letter.empty() || letter == "X") {
                account.SetStatusLetter("O");
            } else if (letter != "O") {
                SendMyStatus(letter);
            }
            RequestMySettings();
            break;
        }
        case SUB_LOGIN_PHONE_INFO: {
            // All texts are replaced under one lock, so a reader that takes phoneMutex_ does not
            // see a mix of old and new ones.
            std::lock_guard<std::mutex> lock(phoneMutex_);
            for (int i = 0; i < login_phone_info::kCount; ++i)
                phone_.texts[static_cast<std::size_t>(i)] = p.GetString(i);
            break;
        }
        case SUB_ERROR: {
            // Cleared at both ends of a login: here on refusal, and in OnRoomList once the
            // download is complete.
            loginBusy = 0;
            SendConnStatus(CONN_LOGIN_FAILED);
            WindowHandle login = GetLoginDialogWindow();
            // An open login dialog deals with the refusal itself. Without one, the session is
            // started anew with automatic login and hidden start switched off; with AutoLogin
            // still on, OnCompanyList would tell the dialog to go on with the login unasked.
            if (login.IsWindow()) {
                SendToWindow(login, WM_APP_NOTICE, NOTICE_LOGIN_REFUSED, 0);
                break;
            }
            options.SetAutoLogin(0);
            options.SetHideStart(0);
            PostToWindow(GetControllerWindow(), WM_START_SESSION, 0, 0);
            break;
        }
        default: break;
    }
}

void COrviAppCore::OnLogoutNotice(CNvPacket& p) {
    if (p.SubCode() != SUB_LOGOUT_FORCED) return;
    // The thread ends after this packet; nothing reconnects it.
    DropSocketThread(true);
    PostToWindow(GetControllerWindow(), WM_SHOW_LOGIN, 0, 0);
    const std::int32_t code = p.GetInt(logout_forced::kResultCode);
    // Code 0 means there is no reason to show, so the user just gets the login window.
    if (code == 0) return;
    const std::string text = GetResultText(CMD_LOGOUT, code, 0);
    if (!text.empty()) ShowCoreMessage(text);
}

// Lines gather as pending over any number of packets and take effect at the end packet. The
// version is set there too, so a download cut short does not record a version whose lines were not
// applied.
void COrviAppCore::OnCompanyList(CNvPacket& p) {
    if (p.SubCode() == SUB_COMPANY_LIST_COMPANIES) {
        const int n = p.GetFieldCount();
        for (int i = 0; i < n; ++i) companies.AddPendingLine(p.GetString(i));
    } else if (p.SubCode() == SUB_COMPANY_LIST_END) {
        companies.SetVersion(p.GetString(list_version::kVersion));
        companies.ApplyPending();
        WindowHandle login = GetLoginDialogWindow();
        if (login.IsWindow()) {
            // The dialog gets the new list before it is told to continue, since the login it then
            // makes may depend on that list.
            SendToWindow(login, WM_APP_NOTICE, NOTICE_COMPANY_LIST, 0);
            if (loginPending.load() || options.AutoLogin()) {
                // Cleared before the notice goes out, so one pending request continues one login
                // and a later company list does not repeat it.
                loginPending = 0;
                SendToWindow(login, WM_APP_NOTICE, NOTICE_CONTINUE_LOGIN, 0);
            }
        } else {
            // With no dialog to ask, the stored account logs in directly, as it does in
            // OnHelloReply.
            const MyInfoData a = account.Snapshot();
            Login(a.companyCode, a.loginId, a.password);
        }
    }
}

// Users, departments and links are collected separately and applied together at the end packet, so
// the visible organisation does not change while the parts are still arriving.
void COrviAppCore::OnOrgList(CNvPacket& p) {
    const int n = p.GetFieldCount();
    switch (p.SubCode()) {
        case SUB_ORG_LIST_USERS:
            for (int i = 0; i < n; ++i) org.AddPendingUserLine(p.GetString(i));
            break;
        case SUB_ORG_LIST_DEPTS:
            for (int i = 0; i < n; ++i) org.AddPendingDeptLine(p.GetString(i));
            break;
        case SUB_ORG_LIST_LINKS:
            for (int i = 0; i < n; ++i) org.AddPendingLinkLine(p.GetString(i));
            break;
        case SUB_ORG_LIST_END:
            org.SetVersion(p.GetString(list_version::kVersion));
            org.ApplyPending();
            // Has to follow ApplyPending, because the account is refreshed from the organisation
            // that was just put in place.
            account.RefreshFromStores(org);
            RequestBuddyList();
            break;
        default: break;
    }
}

// Unlike the organisation, buddy records go straight into the store without a pending stage. The
// user lines that follow add the people, their buddy flags and a first status record.
void COrviAppCore::OnBuddyList(CNvPacket& p) {
    const int n = p.GetFieldCount();
    switch (p.SubCode()) {
        case SUB_BUDDY_LIST_BUDDIES:
            for (int i = 0; i < n; ++i) buddies.AddRecord(p.GetString(i));
            break;
        case SUB_BUDDY_LIST_USERS:
            for (int i = 0; i < n; ++i) {
                const std::string line = p.GetString(i);
                auto user = org.AddUserRecord(line, USER_LAYOUT_BUDDY, false);
                const CStringArray parts = SplitLine(line);
                // Field 12 is the highest one read, hence the 13 parts. A shorter line still
                // leaves its user in the organisation, but gets no buddy entry and no status
                // record.
                if (parts.size() < 13 || !user) continue;
                buddies.SetBuddy(user, rectext::IsY(parts[11]), rectext::IsY(parts[12]));
                auto copy = CopyRecord(user);
                _ST_INFO info;
                info.key = parts[0];
                info.name = copy ? copy->name : std::string();
                // PC and phone start as X until presence arrives. The record must exist by then,
                // because the SUB_PRESENCE_BUDDIES_REPLY branch further down skips users that have
                // none. The mobile status comes from the user record when a copy could be made.
                info.pcStatus = "X";
                info.phoneStatus = "X";
                info.mobileStatus = copy ? copy->mobileStatus : std::string();
                ReplaceStInfo(info);  // one record per user, whatever the number of sign-ins
            }
            break;
        // Either end code closes the list and moves the chain on to the contacts.
        case SUB_BUDDY_LIST_END:
        case SUB_BUDDY_LIST_USERS_END:
            buddies.SetVersion(p.GetString(list_version::kVersion));
            RequestContactList();
            break;
        default: break;
    }
}

void COrviAppCore::OnContactList(CNvPacket& p) {
    if (p.SubCode() == SUB_CONTACT_LIST_CONTACTS) {
        const int n = p.GetFieldCount();
        for (int i = 0; i < n; ++i) contacts.AddRecord(p.GetString(i));
    } else if (p.SubCode() == SUB_CONTACT_LIST_END) {
        // A reload of the address book alone ends here, once.
        if (contactsOnlyReload_.exchange(false)) return;
        // Outside the initial download the contacts are the last step, and the rooms are not
        // requested again.
        if (!initialDownload.load()) return;
        RequestRoomList();
    }
}

void COrviAppCore::OnRoomList(CNvPacket& p) {
    const int n = p.GetFieldCount();
    switch (p.SubCode()) {
        case SUB_ROOM_LIST_ROOMS:
            for (int i = 0; i < n; ++i) rooms.AddRoomRecord(p.GetString(i), false);
            break;
        case SUB_ROOM_LIST_MEMBERS: {
            // Member lines for a room that is not in the store are ignored; this list does not
            // create rooms from them, whereas OnRoomReply does.
            auto room = rooms.FindRoom(rectext::ToInt64(p.GetString(room_members::kRoomId)));
            if (!room) break;
            // The fields before kLines are not member lines; the room id is read from its own
            // field. Each line feeds two stores, the organisation with the user and the room with
            // the member.
            for (int i = room_members::kLines; i < n; ++i) {
                const std::string line = p.GetString(i);
                org.AddUserRecord(line, USER_LAYOUT_MEMBER, false);
                room->AddMemberRecord(line);
            }
            break;
        }
        // The last link of the login chain: from here the session counts as online and a new login
        // may start.
        case SUB_ROOM_LIST_END: {
            SendConnStatus(CONN_ONLINE);
            rooms.SortByTime();
            rooms.SetVersion(p.GetString(list_version::kVersion));
            WindowHandle login = GetLoginDialogWindow();
            // Has the effect of the dialog's OK button. It is posted and not sent, so this thread
            // goes on without waiting for the dialog to handle it.
            if (login.IsWindow()) PostToWindow(login, WM_COMMAND, IDOK, 0);
            loginBusy = 0;
            ++sessionsReady_;
            // With a hidden start the controller is not told, but the session count and the hook
            // below still run.
            if (!options.HideStart()) PostToWindow(GetControllerWindow(), WM_SESSION_READY, 0, 0);
            std::function<void()> hook;
            {
                // The hook is copied under the lock and called after its release, so it may take
                // reconnectMutex_ or replace itself without a deadlock.
                std::lock_guard<std::mutex> lock(reconnectMutex_);
                hook = sessionReadyHook_;
            }
            if (hook) hook();
            break;
        }
        default: break;
    }
}

// ---- buddies, rooms, chat, profile, call settings, search ----

void COrviAppCore::OnBuddyChange(CNvPacket& p) {
    switch (p.SubCode()) {
        case SUB_BUDDY_ADDED: {
            const CStringArray parts = SplitLine(p.GetString(buddy_added::kUserLine));
            const int seq = parts.empty() ? 0 : rectext::ToInt(parts[0]);
            // An empty line gives 0 and ends here, so no buddy is created without a valid user
            // number.
            if (seq < 1) break;
            // An unknown buddy is first entered from the organisation's user; for a known one only
            // the flag changes and its other data stays. This happens before the packet goes to
            // the window, and ApplyMainWindowStoreUpdates relies on it when it looks the buddy up.
            if (!buddies.FindBuddy(seq)) buddies.SetBuddy(org.FindUser(seq), false, true);
            buddies.SetIsBuddy(seq, true);
            break;
        }
        case SUB_BUDDY_DELETED:
            // Deletion is expressed by clearing both flags; the organisation's user record is not
            // touched.
            buddies.SetBuddyFlags(p.GetInt(buddy_user::kUserSeq), false, false);
            break;
        case SUB_BUDDY_FAVOURITE_SET:
            buddies.SetFavourite(p.GetInt(buddy_favourite::kUserSeq), p.GetString(buddy_favourite::kFavourite) == "Y");
            break;
        default: break;
    }
}

void COrviAppCore::OnRoomReply(CNvPacket& p) {
    const std::uint16_t sub = p.SubCode();
    // Every reply but the creation starts with the room id.
    const int idField = sub == SUB_ROOM_CREATED ? static_cast<int>(room_created::kRoomId) : room_id::kRoomId;
    const std::string idText = p.GetString(idField);
    // Without a room id no reply can be placed, so the packet is ignored before the id is
    // converted.
    if (idText.empty()) return;
    const std::int64_t id = rectext::ToInt64(idText);
    switch (sub) {
        case SUB_ROOM_CREATED:
            // Creation stores nothing here; it only asks the server for the details of the new
            // room.
            RequestRoomInfo(idText, false, false);
            break;
        case SUB_ROOM_INVITE_REPLY:
        case SUB_ROOM_INVITE_NOTICE:
            // Invitations and the full member list share one routine and differ in the line
            // layout, which decides where the member state is read.
            ApplyRoomMembers(id, p, USER_LAYOUT_MEMBER);
            break;
        case SUB_ROOM_MEMBERS:
            ApplyRoomMembers(id, p, USER_LAYOUT_DETAIL);
            break;
        case SUB_ROOM_RECORD:
            rooms.UpdateRoomRecord(id, p.GetString(room_record::kRoomLine));
            break;
        case SUB_ROOM_MEMBER_LINES: {
            // The lines may arrive before the room is known, so it is created on demand.
            auto room = rooms.FindOrAddRoom(id);
            if (!room) {
                ShowCoreMessage("AddRoomObjTemp() FAILED");
                break;
            }
            const int n = p.GetFieldCount();
            for (int i = room_members::kLines; i < n; ++i) {
                const std::string line = p.GetString(i);
                // A member is added only if the organisation accepted the line, so the room does
                // not list someone without a user record.
                if (org.AddUserRecord(line, USER_LAYOUT_MEMBER, false)) room->AddMemberRecord(line);
            }
            // Counted once after the loop, when all the members are in place.
            room->CountActiveMembers();
            break;
        }
        case SUB_ROOM_TITLE_SET: {
            auto room = rooms.FindRoom(id);
            if (!room) break;
            room->SetStoredTitle(p.GetString(room_title::kTitle));
            room->SetField8(p.GetString(room_title::kFlag) == "Y");
            break;
        }
        case SUB_ROOM_LEFT:
        case SUB_ROOM_LEFT_NOTICE: {
            auto room = rooms.FindRoom(id);
            if (!room) break;
            // Only a group room marks the leaver inactive and recounts. In other rooms the member
            // is left as is.
            if (IsGroupRoom(room->GetKind())) {
                room->SetMemberActive(p.ActingUser(), false);
                room->CountActiveMembers();
            }
            // SUB_ROOM_LEFT also makes the room itself inactive, while the notice leaves it
            // active. For a room that is not a group, OnChatEvent reverses this when the next
            // message arrives.
            if (sub == SUB_ROOM_LEFT) room->SetActive(false);
            break;
        }
        default: break;
    }
}

// Adds or updates the members named in the packet and removes nobody who is absent from it, so a
// partial list, as after an invitation, is fine.
void COrviAppCore::ApplyRoomMembers(std::int64_t roomId, CNvPacket& p, int layout) {
    auto room = rooms.FindOrAddRoom(roomId);
    if (!room) {
        ShowCoreMessage("AddRoomObjTemp() FAILED");
        return;
    }
    const int n = p.GetFieldCount();
    for (int i = room_members::kLines; i < n; ++i) {
        const std::string line = p.GetString(i);
        auto user = org.AddUserRecord(line, layout, false);
        if (!user) continue;
        const int seq = CopyRecord(user)->key;
        // The member has to be in the room before its state can be set.
        room->AddMember(seq);
        const CStringArray parts = SplitLine(line);
        // The two state values sit at 11 and 12 in the detail layout and at 3 and 4 in the member
        // layout. A line too short for its layout, such as a member line of 4 parts, still adds
        // the member but sets no state.
        if (layout == USER_LAYOUT_DETAIL && parts.size() >= 13) {
            room->SetMemberState(seq, rectext::IsY(parts[11]), rectext::ToInt(parts[12]));
        } else if (layout == USER_LAYOUT_MEMBER && parts.size() >= 5) {
            room->SetMemberState(seq, rectext::IsY(parts[3]), rectext::ToInt(parts[4]));
        }
    }
    room->CountActiveMembers();
}

void COrviAppCore::OnChatEvent(CNvPacket& p) {
    const std::uint16_t sub = p.SubCode();
    const std::string idText = p.GetString(chat_event::kRoomId);
    const std::int64_t id = rectext::ToInt64(idText);
    if (sub == SUB_CHAT_SENT || sub == SUB_CHAT_NEW) {
        // Requested for each message, even when the room is unknown. In that case the handler
        // stops after this, and the room can only come in with the server's answer.
        RequestRoomInfo(idText, false, false);
        auto room = rooms.FindRoom(id);
        if (!room) return;
        room->SetLastMessage(p.GetString(chat_event::kKind), p.GetString(chat_event::kTime),
                             p.GetString(chat_event::kMessage), p.GetInt(chat_event::kExtra));
        // Writing a message implies having read up to it: if user 12 sends event 340, the read
        // mark of user 12 becomes 340.
        room->SetMemberReadMark(p.ActingUser(), p.GetInt(chat_event::kEventSeq));
        // A new message brings a room that is not a group back to life, along with the own
        // membership, after it was left. A group that was left stays inactive.
        if (!IsGroupRoom(room->GetKind())) {
            room->SetActive(true);
            room->SetMemberActive(account.UserSeq(), true);
        }
    } else if (sub == SUB_CHAT_READ_REPLY || sub == SUB_CHAT_READ_NOTICE) {
        auto room = rooms.FindRoom(id);
        if (room) room->SetMemberReadMark(p.ActingUser(), p.GetInt(chat_read::kMark));
    }
}

void COrviAppCore::OnProfileReply(CNvPacket& p) {
    if (p.SubCode() == SUB_PROFILE_CHANGED) {
        // One waiting change is sent for each confirmation. With both pending the photo goes first
        // and the device is not sent by this reply.
        if (account.PhotoChangePending()) {
            SendPhotoChange();
        } else if (account.DeviceChangePending()) {
            SendReceiveDevice();
        }
    } else if (p.SubCode() == SUB_PROFILE_SETTINGS_REPLY) {
        // This reply is the first link of the login chain; the call settings are asked for next.
        SetReceiveDevice(p.GetString(profile_device::kDevice));
        RequestCallSettings();
    }
}

void COrviAppCore::OnCallSettingReply(CNvPacket& p) {
    if (p.SubCode() != SUB_CALL_SETTING_REPLY) return;
    for (int i = 0; i < call_settings::kCount; ++i) {
        std::string text = p.GetString(i);
        if (i == 0 && text.empty()) text = "O";
        if (i == 1 && text.empty()) text = "N";
        // Fields count from 0 and settings from 1, so field 0 becomes setting 1. Only the first
        // two have a default, O and N; the others are stored empty if they came empty.
        options.SetCallSetting(i + 1, text);
    }
    RequestOrgList();
}

void COrviAppCore::OnUserSearchReply(CNvPacket& p) {
    if (p.SubCode() != SUB_USER_SEARCH_RESULTS) return;
    const int n = p.GetFieldCount();
    // Found users join the organisation like any others, so later lookups by number find them.
    // Fields before kLines are skipped because they are not user lines.
    for (int i = user_search_results::kLines; i < n; ++i) org.AddUserRecord(p.GetString(i), USER_LAYOUT_PROFILE, false);
}

// ---- the main window's store updates ----

namespace {

void SetUserProfileField(COrgManger& org, int userSeq, const std::string& kind, const std::string& value) {
    org.ModifyUser(userSeq, [&](CUserObj& u) {
        if (kind == "R") u.intro = value;
        else if (kind == "I") u.photoPath = value;
    });
}

}  // namespace

// The second half of the work, for changes that belong to the main window's turn. Presence is
// handled only here, while buddy additions have already passed through OnBuddyChange.
void COrviAppCore::ApplyMainWindowStoreUpdates(CNvPacket& p) {
    const std::uint16_t sub = p.SubCode();
    switch (p.Command()) {
        case CMD_PRESENCE:
            if (sub == SUB_PRESENCE_CHANGED) {
                const int user = p.ActingUser();
                const std::string kind = p.GetString(presence_status::kDevice);
                const std::string letter = p.GetString(presence_status::kStatus);
                // One change concerns one device, so two of the three letters are empty. Device M
                // with letter A leads to SetUserStatusInfo(user, "A", "", "").
                const std::string pc = kind == "M" ? letter : std::string();
                const std::string phone = kind == "P" ? letter : std::string();
                const std::string mobile = kind == "O" ? letter : std::string();
                // Presence of someone who is neither a buddy nor held by a referrer is no longer
                // needed: the server is asked to stop sending it and nothing is stored.
                if (!buddies.FindBuddy(user) && !referrers.HasUser(user)) {
                    SendPresenceUnwatch(user);
                    return;
                }
                SetUserStatusInfo(user, pc, phone, mobile);
            } else if (sub == SUB_PRESENCE_BUDDIES_REPLY) {
                for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
                    const CStringArray parts = SplitLine(p.GetString(i));
                    if (parts.size() <= 2) continue;
                    _ST_INFO info;
                    // Updates existing records only. The reply carries just the PC and phone
                    // letters, so the mobile status is taken over from the record; otherwise it
                    // would be lost.
                    if (!GetStInfo(parts[0], info)) continue;
                    SetStInfo(parts[0], parts[1], parts[2], info.mobileStatus);
                }
            } else if (sub == SUB_PRESENCE_WATCH_REPLY) {
                for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
                    const CStringArray parts = SplitLine(p.GetString(i));
                    if (parts.size() <= 3) continue;
                    _ST_INFO info;
                    info.key = parts[0];
                    info.pcStatus = parts[1];
                    info.phoneStatus = parts[2];
                    info.mobileStatus = parts[3];
                    // This reply has all three letters, so it can create a record for a user who
                    // had none.
                    SetOrUpdateStInfo(info);
                }
            }
            break;
        case CMD_BUDDY:
            if (sub == SUB_BUDDY_ADDED) {
                const CStringArray parts = SplitLine(p.GetString(buddy_added::kUserLine));
                const int seq = parts.empty() ? 0 : rectext::ToInt(parts[0]);
                // More than 9 parts are needed to read field 9, which gives mobile status O for
                // yes and X otherwise.
                if (seq > 0 && buddies.FindBuddy(seq) && parts.size() > 9)
                    SetUserStatusInfo(seq, "", "", rectext::IsY(parts[9]) ? "O" : "X");
            }
            break;
        case CMD_PROFILE:
            if (sub == SUB_PROFILE_CHANGED || sub == SUB_PROFILE_CHANGED_OTHER) {
                // The confirmation of an own change applies to the own account, while a change by
                // someone else names its user as the acting one.
                const int user = sub == SUB_PROFILE_CHANGED ? account.UserSeq() : p.ActingUser();
                SetUserProfileField(org, user, p.GetString(profile_change::kKind),
                                    p.GetString(profile_change::kValue));
            }
            break;
        default: break;
    }
}

}  // namespace orvi

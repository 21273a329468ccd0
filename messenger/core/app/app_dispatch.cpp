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

CStringArray SplitLine(const std::string& line) { return rectext::Split(line); }

}  // namespace

void COrviAppCore::DispatchPacket(CNvPacket& p) {
    if (!p.HasBuffer()) return;
    if (!OnCurrentSocketThread() || quitting_) return;
    cipher.Decipher(p);
    if (p.SubCode() == SUB_ERROR) OnServerRefusal(p);
    switch (p.Command()) {
        case CMD_LOGIN: OnLoginReply(p); break;
        case CMD_LOGOUT: OnLogoutNotice(p); break;
        case CMD_BUDDY: OnBuddyChange(p); break;
        case CMD_ROOM: OnRoomReply(p); break;
        case CMD_CHAT: OnChatEvent(p); break;
        case CMD_PROFILE: OnProfileReply(p); break;
        case CMD_ORG_LIST: OnOrgList(p); break;
        case CMD_BUDDY_LIST: OnBuddyList(p); break;
        case CMD_ROOM_LIST: OnRoomList(p); break;
        case CMD_CONTACT_LIST: OnContactList(p); break;
        case CMD_COMPANY_LIST: OnCompanyList(p); break;
        case CMD_CALL_SETTING: OnCallSettingReply(p); break;
        case CMD_USER_SEARCH: OnUserSearchReply(p); break;
        case CMD_HELLO: OnHelloReply(p); break;
        default: break;
    }
    WindowHandle main = GetMainWindowHandle();
    if (main.IsWindow()) SendToWindow(main, WM_APP_NOTICE, NOTICE_PACKET, reinterpret_cast<LPARAM>(&p));
}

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
    if (p.SubCode() != 2) return;
    const MyInfoData a = account.Snapshot();
    Login(a.companyCode, a.loginId, a.password);
}

void COrviAppCore::OnLoginReply(CNvPacket& p) {
    switch (p.SubCode()) {
        case 2: {
            SendConnStatus(CONN_FETCHING);
            contactsOnlyReload_ = false;
            const std::int32_t seq = p.GetInt(1);
            account.Update([&](MyInfoData& a) {
                a.userSeq = seq;
                a.userSeqText = std::to_string(seq);
                a.token = std::to_string(p.GetInt(3));
                a.companyCode = p.GetString(4);
                a.deptSeq = p.GetInt(5);
                a.photoChangeCode = p.GetInt(10);
            });
            cipher.SetIdFromLoginReply(p.GetInt(7));
            account.Save();
            org.AddUserRecord(p.GetString(2), USER_LAYOUT_PROFILE, true);
            const std::string letter = account.StatusLetter();
            if (letter.empty() || letter == "X") {
                account.SetStatusLetter("O");
            } else if (letter != "O") {
                SendMyStatus(letter);
            }
            RequestMySettings();
            break;
        }
        case 100: {
            std::lock_guard<std::mutex> lock(phoneMutex_);
            for (int i = 0; i < 7; ++i) phone_.texts[static_cast<std::size_t>(i)] = p.GetString(i);
            break;
        }
        case SUB_ERROR: {
            loginBusy = 0;
            SendConnStatus(CONN_LOGIN_FAILED);
            WindowHandle login = GetLoginDialogWindow();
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
    if (p.SubCode() != 2) return;
    // The thread ends after this packet; nothing reconnects it.
    DropSocketThread(true);
    PostToWindow(GetControllerWindow(), WM_SHOW_LOGIN, 0, 0);
    const std::int32_t code = p.GetInt(0);
    if (code == 0) return;
    const std::string text = GetResultText(CMD_LOGOUT, code, 0);
    if (!text.empty()) ShowCoreMessage(text);
}

void COrviAppCore::OnCompanyList(CNvPacket& p) {
    if (p.SubCode() == 2) {
        const int n = p.GetFieldCount();
        for (int i = 0; i < n; ++i) companies.AddPendingLine(p.GetString(i));
    } else if (p.SubCode() == 3) {
        companies.SetVersion(p.GetString(0));
        companies.ApplyPending();
        WindowHandle login = GetLoginDialogWindow();
        if (login.IsWindow()) {
            SendToWindow(login, WM_APP_NOTICE, NOTICE_COMPANY_LIST, 0);
            if (loginPending.load() || options.AutoLogin()) {
                loginPending = 0;
                SendToWindow(login, WM_APP_NOTICE, NOTICE_CONTINUE_LOGIN, 0);
            }
        } else {
            const MyInfoData a = account.Snapshot();
            Login(a.companyCode, a.loginId, a.password);
        }
    }
}

void COrviAppCore::OnOrgList(CNvPacket& p) {
    const int n = p.GetFieldCount();
    switch (p.SubCode()) {
        case 2:
            for (int i = 0; i < n; ++i) org.AddPendingUserLine(p.GetString(i));
            break;
        case 3:
            for (int i = 0; i < n; ++i) org.AddPendingDeptLine(p.GetString(i));
            break;
        case 4:
            for (int i = 0; i < n; ++i) org.AddPendingLinkLine(p.GetString(i));
            break;
        case 5: {
            org.SetVersion(p.GetString(0));
            org.ApplyPending();
            account.RefreshFromStores(org);
            auto q = std::make_unique<CNvPacket>(CMD_BUDDY_LIST, orgMode == 1 ? 11 : 1);
            q->AddString(buddies.GetVersion());
            q->Finish();
            SendPacket(std::move(q));
            break;
        }
        default: break;
    }
}

void COrviAppCore::OnBuddyList(CNvPacket& p) {
    const int n = p.GetFieldCount();
    switch (p.SubCode()) {
        case 2:
            for (int i = 0; i < n; ++i) buddies.AddRecord(p.GetString(i));
            break;
        case 12:
            for (int i = 0; i < n; ++i) {
                const std::string line = p.GetString(i);
                auto user = org.AddUserRecord(line, USER_LAYOUT_BUDDY, false);
                const CStringArray parts = SplitLine(line);
                if (parts.size() < 13 || !user) continue;
                buddies.SetBuddy(user, rectext::IsY(parts[11]), rectext::IsY(parts[12]));
                auto copy = CopyRecord(user);
                _ST_INFO info;
                info.key = parts[0];
                info.name = copy ? copy->name : std::string();
                info.pcStatus = "X";
                info.phoneStatus = "X";
                info.mobileStatus = copy ? copy->mobileStatus : std::string();
                AppendStInfo(info);
            }
            break;
        case 3:
        case 13: {
            buddies.SetVersion(p.GetString(0));
            auto q = std::make_unique<CNvPacket>(CMD_CONTACT_LIST, 1);
            q->AddString(contacts.GetVersion());
            q->Finish();
            SendPacket(std::move(q));
            break;
        }
        default: break;
    }
}

void COrviAppCore::OnContactList(CNvPacket& p) {
    if (p.SubCode() == 2) {
        const int n = p.GetFieldCount();
        for (int i = 0; i < n; ++i) contacts.AddRecord(p.GetString(i));
    } else if (p.SubCode() == 3) {
        // A reload of the address book alone ends here, once.
        if (contactsOnlyReload_.exchange(false)) return;
        if (!initialDownload.load()) return;
        auto q = std::make_unique<CNvPacket>(CMD_ROOM_LIST, 1);
        q->AddString(rooms.GetVersion());
        q->Finish();
        SendPacket(std::move(q));
    }
}

void COrviAppCore::OnRoomList(CNvPacket& p) {
    const int n = p.GetFieldCount();
    switch (p.SubCode()) {
        case 2:
            for (int i = 0; i < n; ++i) rooms.AddRoomRecord(p.GetString(i), false);
            break;
        case 3: {
            auto room = rooms.FindRoom(rectext::ToInt64(p.GetString(0)));
            if (!room) break;
            for (int i = 1; i < n; ++i) {
                const std::string line = p.GetString(i);
                org.AddUserRecord(line, USER_LAYOUT_MEMBER, false);
                room->AddMemberRecord(line);
            }
            break;
        }
        case 4: {
            SendConnStatus(CONN_ONLINE);
            rooms.SortByTime();
            rooms.SetVersion(p.GetString(0));
            WindowHandle login = GetLoginDialogWindow();
            if (login.IsWindow()) PostToWindow(login, WM_COMMAND, IDOK, 0);
            loginBusy = 0;
            ++sessionsReady_;
            if (!options.HideStart()) PostToWindow(GetControllerWindow(), WM_SESSION_READY, 0, 0);
            std::function<void()> hook;
            {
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
        case 2: {
            const CStringArray parts = SplitLine(p.GetString(0));
            const int seq = parts.empty() ? 0 : rectext::ToInt(parts[0]);
            if (seq < 1) break;
            if (!buddies.FindBuddy(seq)) buddies.SetBuddy(org.FindUser(seq), false, true);
            buddies.SetIsBuddy(seq, true);
            break;
        }
        case 12:
            buddies.SetBuddyFlags(p.GetInt(0), false, false);
            break;
        case 22:
            buddies.SetFavourite(p.GetInt(0), p.GetString(1) == "Y");
            break;
        default: break;
    }
}

void COrviAppCore::OnRoomReply(CNvPacket& p) {
    const std::uint16_t sub = p.SubCode();
    const std::string idText = p.GetString(sub == 2 ? 1 : 0);
    if (idText.empty()) return;
    const std::int64_t id = rectext::ToInt64(idText);
    switch (sub) {
        case 2:
            RequestRoomInfo(idText, false, false);
            break;
        case 12:
        case 13:
            ApplyRoomMembers(id, p, USER_LAYOUT_MEMBER);
            break;
        case 25:
            ApplyRoomMembers(id, p, USER_LAYOUT_DETAIL);
            break;
        case 22:
            rooms.UpdateRoomRecord(id, p.GetString(1));
            break;
        case 23: {
            auto room = rooms.FindOrAddRoom(id);
            if (!room) {
                ShowCoreMessage("AddRoomObjTemp() FAILED");
                break;
            }
            const int n = p.GetFieldCount();
            for (int i = 1; i < n; ++i) {
                const std::string line = p.GetString(i);
                if (org.AddUserRecord(line, USER_LAYOUT_MEMBER, false)) room->AddMemberRecord(line);
            }
            room->CountActiveMembers();
            break;
        }
        case 32: {
            auto room = rooms.FindRoom(id);
            if (!room) break;
            room->SetStoredTitle(p.GetString(1));
            room->SetField8(p.GetString(2) == "Y");
            break;
        }
        case 52:
        case 53: {
            auto room = rooms.FindRoom(id);
            if (!room) break;
            if (IsGroupRoom(room->GetKind())) {
                room->SetMemberActive(p.ActingUser(), false);
                room->CountActiveMembers();
            }
            if (sub == 52) room->SetActive(false);
            break;
        }
        default: break;
    }
}

void COrviAppCore::ApplyRoomMembers(std::int64_t roomId, CNvPacket& p, int layout) {
    auto room = rooms.FindOrAddRoom(roomId);
    if (!room) {
        ShowCoreMessage("AddRoomObjTemp() FAILED");
        return;
    }
    const int n = p.GetFieldCount();
    for (int i = 1; i < n; ++i) {
        const std::string line = p.GetString(i);
        auto user = org.AddUserRecord(line, layout, false);
        if (!user) continue;
        const int seq = CopyRecord(user)->key;
        room->AddMember(seq);
        const CStringArray parts = SplitLine(line);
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
    const std::string idText = p.GetString(0);
    const std::int64_t id = rectext::ToInt64(idText);
    if (sub == 12 || sub == 13) {
        RequestRoomInfo(idText, false, false);
        auto room = rooms.FindRoom(id);
        if (!room) return;
        room->SetLastMessage(p.GetString(2), p.GetString(3), p.GetString(4), p.GetInt(5));
        room->SetMemberReadMark(p.ActingUser(), p.GetInt(1));
        if (!IsGroupRoom(room->GetKind())) {
            room->SetActive(true);
            room->SetMemberActive(account.UserSeq(), true);
        }
    } else if (sub == 22 || sub == 23) {
        auto room = rooms.FindRoom(id);
        if (room) room->SetMemberReadMark(p.ActingUser(), p.GetInt(1));
    }
}

void COrviAppCore::OnProfileReply(CNvPacket& p) {
    if (p.SubCode() == 2) {
        if (account.PhotoChangePending()) {
            SendPhotoChange();
        } else if (account.DeviceChangePending()) {
            SendReceiveDevice();
        }
    } else if (p.SubCode() == 22) {
        SetReceiveDevice(p.GetString(0));
        RequestCallSettings();
    }
}

void COrviAppCore::OnCallSettingReply(CNvPacket& p) {
    if (p.SubCode() != 22) return;
    for (int i = 0; i < 7; ++i) {
        std::string text = p.GetString(i);
        if (i == 0 && text.empty()) text = "O";
        if (i == 1 && text.empty()) text = "N";
        options.SetCallSetting(i + 1, text);
    }
    RequestOrgList();
}

void COrviAppCore::OnUserSearchReply(CNvPacket& p) {
    if (p.SubCode() != 15) return;
    const int n = p.GetFieldCount();
    for (int i = 1; i < n; ++i) org.AddUserRecord(p.GetString(i), USER_LAYOUT_PROFILE, false);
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

void COrviAppCore::ApplyMainWindowStoreUpdates(CNvPacket& p) {
    const std::uint16_t sub = p.SubCode();
    switch (p.Command()) {
        case CMD_PRESENCE:
            if (sub == 3) {
                const int user = p.ActingUser();
                const std::string kind = p.GetString(0), letter = p.GetString(1);
                const std::string pc = kind == "M" ? letter : std::string();
                const std::string phone = kind == "P" ? letter : std::string();
                const std::string mobile = kind == "O" ? letter : std::string();
                if (!buddies.FindBuddy(user) && !referrers.HasUser(user)) {
                    auto q = std::make_unique<CNvPacket>(CMD_PRESENCE, 34);
                    q->AddInt(user);
                    q->Finish();
                    SendPacket(std::move(q));
                    return;
                }
                SetUserStatusInfo(user, pc, phone, mobile);
            } else if (sub == 12) {
                for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
                    const CStringArray parts = SplitLine(p.GetString(i));
                    if (parts.size() <= 2) continue;
                    _ST_INFO info;
                    if (!GetStInfo(parts[0], info)) continue;
                    SetStInfo(parts[0], parts[1], parts[2], info.mobileStatus);
                }
            } else if (sub == 32) {
                for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
                    const CStringArray parts = SplitLine(p.GetString(i));
                    if (parts.size() <= 3) continue;
                    _ST_INFO info;
                    info.key = parts[0];
                    info.pcStatus = parts[1];
                    info.phoneStatus = parts[2];
                    info.mobileStatus = parts[3];
                    SetOrUpdateStInfo(info);
                }
            }
            break;
        case CMD_BUDDY:
            if (sub == 2) {
                const CStringArray parts = SplitLine(p.GetString(0));
                const int seq = parts.empty() ? 0 : rectext::ToInt(parts[0]);
                if (seq > 0 && buddies.FindBuddy(seq) && parts.size() > 9)
                    SetUserStatusInfo(seq, "", "", rectext::IsY(parts[9]) ? "O" : "X");
            }
            break;
        case CMD_PROFILE:
            if (sub == 2) SetUserProfileField(org, account.UserSeq(), p.GetString(0), p.GetString(1));
            else if (sub == 3) SetUserProfileField(org, p.ActingUser(), p.GetString(0), p.GetString(1));
            break;
        default: break;
    }
}

}  // namespace orvi

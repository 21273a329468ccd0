// The application object's outgoing requests: each builds one packet of the command
// table from the account, the options and the stores and hands it to SendPacket.

#include <cstdio>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/stores/record_text.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace orvi {

namespace {

// Each packet built below starts here; the caller then adds its fields in the order they are sent,
// calls Finish and gives ownership to SendPacket, so the pointer must not be used afterwards.
std::unique_ptr<CNvPacket> NewPacket(std::uint16_t command, std::uint16_t subCode) {
    return std::make_unique<CNvPacket>(command, subCode);
}

}  // namespace

// Sends the login at once when the socket is connected; otherwise the credentials wait in the
// account while a connection is started. An empty id or password ends in a message before the
// account is changed.
void COrviAppCore::Login(const std::string& companyCode, const std::string& loginId, const std::string& password) {
    if (loginId.empty() || password.empty()) {
        ShowCoreMessage("ID/PW가 지정되지 않았습니다");
        return;
    }
    account.SetCredentials(companyCode, loginId, password);
    const int token = rectext::ToInt(account.Token());
    auto t = SocketThread();
    if (t && t->IsConnected()) {
        SendConnStatus(CONN_LOGGING_IN);
        SessionKey key{};
        std::string field;
        if (!MakeLoginPasswordField(password, &key, &field)) {
            ShowCoreMessage("ID/PW가 지정되지 않았습니다");
            return;
        }
        // The cipher takes the key that came with the password field, so both must stem from the
        // same MakeLoginPasswordField call. A failed call has returned above, leaving the cipher
        // as it was.
        cipher.SetId(0);
        cipher.SetKey(key);
        auto p = NewPacket(CMD_LOGIN, SUB_LOGIN_REQUEST);
        p->AddString(loginId);
        p->AddString(field);
        p->AddString("P");
        p->AddString(" ");
        p->AddInt(token);
        p->AddString("KO");
        p->AddString(" ");
        p->AddString(companyCode);
        p->AddInt(1);
        p->AddString(kProgramVersion);
        // A set freshLogin sends "N", a cleared one "Y". It is cleared after the send, so a second
        // login sends "Y" unless the flag is set again, as CLoginLogic::FinishAttempt does.
        p->AddString(freshLogin.load() ? "N" : "Y");
        p->Finish();
        // Armed before the send: the reply may come before this thread goes on.
        t->ExpectReply(replyWaitMs_.load());
        SendPacket(std::move(p));
        freshLogin = 0;
        return;
    }
    // Raised before Connect, so the flag is already set for whatever handles the new connection.
    loginPending = 1;
    Connect();
}

void COrviAppCore::SendMyStatus(const std::string& letter) {
    auto p = NewPacket(CMD_PRESENCE, SUB_PRESENCE_SET);
    p->AddString("M");
    p->AddString(letter);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::Logout() {
    std::function<void(const std::string&)> terminate;
    {
        // The handler is copied under the lock and called after its release, so one that takes the
        // same mutex cannot deadlock. Without a handler the programs are ended by name.
        std::lock_guard<std::mutex> lock(reconnectMutex_);
        terminate = terminateProgram_;
    }
    if (!terminate) terminate = [](const std::string& name) { TerminateProcessesByName(name); };
    terminate("ORVIShare");
    terminate(kSoftphoneProgram);
    account.Reset();
    options.SetAutoLogin(0);
    options.SetHideStart(0);
    buddies.RemoveAll();
    rooms.RemoveAll();
    // This request carries no fields, so it can be built after the account and the stores have
    // been cleared.
    auto p = NewPacket(CMD_LOGOUT, SUB_LOGOUT_REQUEST);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestOrgList() {
    auto p = NewPacket(CMD_ORG_LIST, SUB_ORG_LIST_REQUEST);
    p->AddString(org.GetVersion());
    p->AddString(companyGroupCode);
    p->AddString("G");
    // Mode 1 sends "D", any other value "A"; RequestBuddyList picks its sub code by the same test,
    // so the two requests must stay in step.
    p->AddString(orgMode == 1 ? "D" : "A");
    p->Finish();
    SendPacket(std::move(p));
}

// A room already in the store is not asked for again unless force is set: for a known room "12",
// force false sends nothing. The refresh argument does not affect this test; it just chooses "Y"
// or "N" in the packet.
void COrviAppCore::RequestRoomInfo(const std::string& roomIdText, bool force, bool refresh) {
    if (roomIdText.empty()) return;
    const std::int64_t id = rectext::ToInt64(roomIdText);
    if (rooms.FindRoom(id) && !force) return;
    auto p = NewPacket(CMD_ROOM, SUB_ROOM_INFO);
    p->AddString(roomIdText);
    p->AddString(refresh ? "Y" : "N");
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestMySettings() {
    auto p = NewPacket(CMD_PROFILE, SUB_PROFILE_SETTINGS);
    p->Finish();
    SendPacket(std::move(p));
}

// Stores and saves the choice without sending it; SendReceiveDevice later reads it from the
// options.
void COrviAppCore::SetReceiveDevice(const std::string& device) {
    options.SetReceiveDevice(device);
    options.Save();
}

void COrviAppCore::RequestCallSettings() {
    auto p = NewPacket(CMD_CALL_SETTING, SUB_CALL_SETTING_GET);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendPhotoChange() {
    auto own = org.GetUserCopy(account.UserSeq());
    // Without the user's own record the photo change stays pending, because the flag is cleared
    // below this return.
    if (!own) return;
    account.SetPhotoChangePending(false);
    auto p = NewPacket(CMD_PROFILE, SUB_PROFILE_CHANGE);
    p->AddString("I");
    p->AddString(own->photoPath);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendReceiveDevice() {
    account.SetDeviceChangePending(false);
    auto p = NewPacket(CMD_PROFILE, SUB_PROFILE_DEVICE);
    p->AddString(options.ReceiveDevice());
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::ReloadContacts() {
    // Set before the request goes out, so the reply cannot arrive ahead of it. The version is read
    // after the clearing, in RequestContactList.
    contactsOnlyReload_ = true;
    contacts.RemoveAll();
    RequestContactList();
}

void COrviAppCore::SendLeaveRoom(std::int64_t roomId) {
    auto p = NewPacket(CMD_ROOM, SUB_ROOM_LEAVE);
    p->AddString(std::to_string(roomId));
    p->Finish();
    SendPacket(std::move(p));
}

// True means that the packet was handed over, not that the server agreed; the buddy store is not
// changed here.
bool COrviAppCore::SendBuddyAdd(int userSeq) {
    if (userSeq == account.UserSeq()) return false;
    auto p = NewPacket(CMD_BUDDY, SUB_BUDDY_ADD);
    p->AddInt(userSeq);
    p->Finish();
    SendPacket(std::move(p));
    return true;
}

bool COrviAppCore::ConfirmBuddyDelete(const WindowHandle& owner, int userSeq) {
    auto user = org.GetUserCopy(userSeq);
    if (!user) return false;
    const std::string text = "[" + user->name + " " + user->grade + "]를 동료에서 삭제하시겠습니까?";
    // The box must return its answer before anything is sent; any button but Yes leaves the buddy
    // alone.
    if (ShowTitleMessage(owner, text, MB_YESNO) != IDYES) return false;
    auto p = NewPacket(CMD_BUDDY, SUB_BUDDY_DELETE);
    p->AddInt(userSeq);
    p->Finish();
    SendPacket(std::move(p));
    return true;
}

void COrviAppCore::RequestUserSearch(const std::string& search, const std::string& second, int windowId, int tag) {
    char ids[64];
    // Window 7 with tag 2 gives "7;2". Two 32-bit numbers, the separator and the terminator need
    // at most 24 bytes, so the buffer cannot cut them off.
    std::snprintf(ids, sizeof ids, "%d;%d", windowId, tag);
    auto p = NewPacket(CMD_USER_SEARCH, SUB_USER_SEARCH_REQUEST);
    p->AddString(ids);
    p->AddString(search);
    p->AddInt(tag);
    p->AddString(second);
    p->AddString("A");
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestBuddyList() {
    auto p = NewPacket(CMD_BUDDY_LIST, orgMode == 1 ? SUB_BUDDY_LIST_REQUEST : SUB_BUDDY_LIST_REQUEST_ALL);
    p->AddString(buddies.GetVersion());
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestContactList() {
    auto p = NewPacket(CMD_CONTACT_LIST, SUB_CONTACT_LIST_REQUEST);
    p->AddString(contacts.GetVersion());
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestRoomList() {
    auto p = NewPacket(CMD_ROOM_LIST, SUB_ROOM_LIST_REQUEST);
    p->AddString(rooms.GetVersion());
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendPresenceUnwatch(int userSeq) {
    auto p = NewPacket(CMD_PRESENCE, SUB_PRESENCE_UNWATCH);
    p->AddInt(userSeq);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendHello() {
    auto p = NewPacket(CMD_HELLO, SUB_HELLO_REQUEST);
    p->Finish();  // no fields: the length is the bare header
    SendPacket(std::move(p));
}

}  // namespace orvi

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

std::unique_ptr<CNvPacket> NewPacket(std::uint16_t command, std::uint16_t subCode) {
    return std::make_unique<CNvPacket>(command, subCode);
}

}  // namespace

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
        cipher.SetId(0);
        cipher.SetKey(key);
        auto p = NewPacket(CMD_LOGIN, 1);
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
        p->AddString(freshLogin.load() ? "N" : "Y");
        p->Finish();
        SendPacket(std::move(p));
        freshLogin = 0;
        return;
    }
    loginPending = 1;
    Connect();
}

void COrviAppCore::SendMyStatus(const std::string& letter) {
    auto p = NewPacket(CMD_PRESENCE, 1);
    p->AddString("M");
    p->AddString(letter);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::Logout() {
    std::function<void(const std::string&)> terminate;
    {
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
    auto p = NewPacket(CMD_LOGOUT, 1);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestOrgList() {
    auto p = NewPacket(CMD_ORG_LIST, 1);
    p->AddString(org.GetVersion());
    p->AddString(companyGroupCode);
    p->AddString("G");
    p->AddString(orgMode == 1 ? "D" : "A");
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestRoomInfo(const std::string& roomIdText, bool force, bool refresh) {
    if (roomIdText.empty()) return;
    const std::int64_t id = rectext::ToInt64(roomIdText);
    if (rooms.FindRoom(id) && !force) return;
    auto p = NewPacket(CMD_ROOM, 21);
    p->AddString(roomIdText);
    p->AddString(refresh ? "Y" : "N");
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::RequestMySettings() {
    auto p = NewPacket(CMD_PROFILE, 21);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SetReceiveDevice(const std::string& device) {
    options.SetReceiveDevice(device);
    options.Save();
}

void COrviAppCore::RequestCallSettings() {
    auto p = NewPacket(CMD_CALL_SETTING, 21);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendPhotoChange() {
    auto own = org.GetUserCopy(account.UserSeq());
    if (!own) return;
    account.SetPhotoChangePending(false);
    auto p = NewPacket(CMD_PROFILE, 1);
    p->AddString("I");
    p->AddString(own->photoPath);
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendReceiveDevice() {
    account.SetDeviceChangePending(false);
    auto p = NewPacket(CMD_PROFILE, 23);
    p->AddString(options.ReceiveDevice());
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::ReloadContacts() {
    contactsOnlyReload_ = true;
    contacts.RemoveAll();
    auto p = NewPacket(CMD_CONTACT_LIST, 1);
    p->AddString(contacts.GetVersion());
    p->Finish();
    SendPacket(std::move(p));
}

void COrviAppCore::SendLeaveRoom(std::int64_t roomId) {
    auto p = NewPacket(CMD_ROOM, 51);
    p->AddString(std::to_string(roomId));
    p->Finish();
    SendPacket(std::move(p));
}

bool COrviAppCore::SendBuddyAdd(int userSeq) {
    if (userSeq == account.UserSeq()) return false;
    auto p = NewPacket(CMD_BUDDY, 1);
    p->AddInt(userSeq);
    p->Finish();
    SendPacket(std::move(p));
    return true;
}

bool COrviAppCore::ConfirmBuddyDelete(const WindowHandle& owner, int userSeq) {
    auto user = org.GetUserCopy(userSeq);
    if (!user) return false;
    const std::string text = "[" + user->name + " " + user->grade + "]를 동료에서 삭제하시겠습니까?";
    if (ShowTitleMessage(owner, text, MB_YESNO) != IDYES) return false;
    auto p = NewPacket(CMD_BUDDY, 11);
    p->AddInt(userSeq);
    p->Finish();
    SendPacket(std::move(p));
    return true;
}

void COrviAppCore::RequestUserSearch(const std::string& search, const std::string& second, int windowId, int tag) {
    char ids[64];
    std::snprintf(ids, sizeof ids, "%d;%d", windowId, tag);
    auto p = NewPacket(CMD_USER_SEARCH, 14);
    p->AddString(ids);
    p->AddString(search);
    p->AddInt(tag);
    p->AddString(second);
    p->AddString("A");
    p->Finish();
    SendPacket(std::move(p));
}

}  // namespace orvi

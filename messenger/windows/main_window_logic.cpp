/*
 * Decides what the main window does: page commands, menu commands, server packets, keys and timer
 * ticks come in through the On... methods, and results leave as page scripts through page_, window
 * actions through host_ or packets through app_. The free functions at the top hold rules that
 * need no window state. InitRun fills the page and starts the activity watch and timers. Three
 * pieces of state link separate calls: chats_ lists the open chat windows, searchResult_ gathers
 * users until a search ends, and hit_ keeps the clicked item for the menu command that follows.
 */
#include "messenger/windows/main_window_logic.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/persist/hooking_thread.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/core/stores/record_text.h"
#include "messenger/core/stores/status_table.h"
#include "messenger/windows/web_browser.h"
#include "messenger/windows/window_registry.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "shared/file_util.h"

namespace orvi {

namespace {

// Record fields are separated by a backspace character, the same separator used when records are
// sent to the page.
CStringArray SplitRecord(const std::string& text) {
    CStringArray parts;
    SplitString(text, parts, '\b');
    return parts;
}

std::string I64(std::int64_t v) { return std::to_string(v); }

// The first n characters (UTF-16 units, as the other platform counts them).
std::string CutChars(const std::string& text, std::size_t n, bool* cut) {
    // The limit counts UTF-16 units, not UTF-8 bytes: a Hangul syllable is three bytes in the
    // input but one unit here.
    std::u16string w = Utf8ToUtf16(text);
    *cut = w.size() > n;
    if (*cut) w.resize(n);
    return Utf16ToUtf8(w);
}

// Adapts CHookingThread to IActivitySource, so CMainWindowLogic depends on the interface and can
// be given another source through its factory. A nonzero result from the thread counts as
// activity.
class CHookActivitySource : public IActivitySource {
public:
    bool Start() override { return thread_.Start(); }
    bool TakeActivity() override { return thread_.TakeActivity() != 0; }
    void Stop() override { thread_.Quit(); }

private:
    CHookingThread thread_;
};

}  // namespace

std::unique_ptr<IActivitySource> MakeHookActivitySource() { return std::make_unique<CHookActivitySource>(); }

// ---------------------------------------------------------------------------
// pure rules

int WToI(const std::string& text) { return static_cast<int>(WToI64(text)); }

// Reads a leading decimal number: blanks are skipped, one sign is accepted, and reading stops at
// the first other character. "12;5" gives 12, and text without leading digits gives 0, which many
// callers treat as "no id".
std::int64_t WToI64(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
    std::uint64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > (1ull << 63)) v = 1ull << 63;  // saturates instead of overflowing
    }
    // A magnitude of 2^63 has no positive int64 counterpart, so it is handled before the cast.
    // "-9223372036854775808" therefore gives INT64_MIN without negating an unrepresentable value.
    if (neg) return v >= (1ull << 63) ? INT64_MIN : -static_cast<std::int64_t>(v);
    return v >= (1ull << 63) ? INT64_MAX : static_cast<std::int64_t>(v);
}

// Turns a page element id into a kind and a number by looking for known marks anywhere in the
// text. "fr_12" gives HIT_USER with id 12; an empty or unrecognised id gives a default HitResult.
HitResult ClassifyHit(const std::string& id, const std::string& userName) {
    HitResult r;
    if (id.empty()) return r;
    r.name = userName;
    auto has = [&](const char* s) { return id.find(s) != std::string::npos; };
    // Must be tested before "gr_", because "fo_gr_" contains that mark and would otherwise fall
    // into the last branch.
    if (has("fo_gr_")) r.kind = HIT_GROUP;
    else if (has("fr_")) r.kind = HIT_USER;
    else if (has("fa_")) r.kind = HIT_USER;
    else if (has("ro_")) r.kind = HIT_ROOM;
    else if (has("so_")) r.kind = HIT_SEARCH_USER;
    else if (has("gr_")) {
        CStringArray parts;
        SplitString(id, parts, '_');
        // Here the third part decides the kind and the fourth is the number: "gr_1_U_42" is user
        // 42 and "gr_1_D_7" is department 7. With fewer parts or another letter the kind stays
        // HIT_NONE.
        if (parts.size() > 3) {
            if (parts[2] == "U") r.kind = HIT_USER;
            else if (parts[2] == "D") r.kind = HIT_DEPT;
            r.id = WToI64(parts[3]);
        }
    }
    // The other marks haven't set a number yet, so it is taken from the text after the last
    // underscore. A "gr_" id whose fourth part isn't positive also comes through here.
    if (r.kind != HIT_NONE && r.id <= 0) {
        const std::size_t us = id.rfind('_');
        r.id = WToI64(us == std::string::npos ? id : id.substr(us + 1));
    }
    // Drops the name and any number picked up on the way, so that an unrecognised element carries
    // nothing over.
    if (r.kind == HIT_NONE) r = HitResult();
    return r;
}

MenuModel BuildMainMenu(bool topMost) {
    MenuModel m;
    auto item = [&](int id, const char* text) { m.push_back({id, text}); };
    // A separator has id 0 and its third field set to true.
    auto sep = [&] { m.push_back({0, "", true}); };
    item(ID_MAIN_START_CHAT, "대화시작");
    item(ID_MAIN_DIALPAD, "UC Dialpad");
    sep();
    item(ID_MAIN_OPTIONS, "환경설정");
    item(ID_MAIN_TOPMOST, "항상 위에 두기");
    // back() is the entry pushed just before, so this line has to stay directly after the
    // always-on-top item.
    m.back().checked = topMost;
    item(ID_MAIN_DOWNLOADS, "다운로드 폴더 열기");
    sep();
    item(ID_MAIN_ABOUT, "ORVI 정보");
    sep();
    item(ID_MAIN_LOGOUT, "로그아웃");
    item(ID_MAIN_EXIT, "종료");
    return m;
}

// Collects the commands for the hit first and then puts a title row and a separator in front. An
// empty model means no menu at all, and OnRightClick relies on that.
MenuModel BuildContextMenu(const HitResult& hit, bool isBuddy, bool isFavourite) {
    MenuModel m;
    auto item = [&](int id, const char* text) { m.push_back({id, text}); };
    switch (hit.kind) {
        case HIT_USER:
        case HIT_SEARCH_USER:
            item(ID_MAIN_CHAT_WITH, "대화하기");
            // "협업 요청" is never offered from the main page.
            item(ID_MAIN_FREE_CALL, "무료 통화");
            item(ID_MAIN_PROFILE, "프로필 보기");
            // Search hits get neither of these two entries. The favourite entry also needs the
            // user to be a buddy, and its text names the change that choosing it would request.
            if (hit.kind == HIT_USER && isBuddy) item(ID_MAIN_FAVOURITE, isFavourite ? "즐겨찾기 해제" : "즐겨찾기 추가");
            if (hit.kind == HIT_USER) item(ID_MAIN_BUDDY_DELETE, "동료 삭제");
            break;
        case HIT_DEPT: item(ID_MAIN_DEPT_CHAT, "부서 대화"); break;
        case HIT_ROOM:
            item(ID_MAIN_ROOM_ENTER, "대화방 입장");
            item(ID_MAIN_ROOM_LEAVE, "대화방 나가기");
            break;
        default: return m;  // groups and others: the main page yields none
    }
    bool cut = false;
    // A name of 16 units is shown whole; one of 17 is cut to its first 16 and followed by "...".
    std::string name = CutChars(hit.name, 16, &cut);
    if (cut) name += "...";
    MenuModel full;
    // The title row has id 0, so it stands for no command.
    full.push_back({0, name, false, false, false});
    full.push_back({0, "", true});
    full.insert(full.end(), m.begin(), m.end());
    return full;
}

// Picks the caller's own number for a click-to-call. Any device other than "L" yields the mobile
// number as it is, even when empty, and sets no error, so the caller must still check for an empty
// result.
std::string ClickToCallOwnNumber(const std::string& receiveDevice, const std::string& extension,
                                 const std::string& mobile, std::string* error) {
    if (receiveDevice != "L") return mobile;
    const std::u16string ext = Utf8ToUtf16(extension);
    // An extension under four units can't supply the number, so the result is empty. The error
    // text is written if the caller passed a place for it.
    if (ext.size() < 4) {
        if (error) *error = "발신 내선번호(" + extension + ")가 온전하지 않습니다.";
        return "";
    }
    // The last four units are used: "021234" becomes "1234".
    return Utf16ToUtf8(ext.substr(ext.size() - 4));
}

// Field order is two strings, then one integer field per user. When AddInt refuses a user, the
// list ends there and the packet is still completed with those already added.
std::unique_ptr<CNvPacket> BuildGroupCallRequest(const std::string& t1, const std::string& t2,
                                                 const CUIntArray& users) {
    auto p = std::make_unique<CNvPacket>(CMD_VOICE, SUB_VOICE_GROUP);
    p->AddString(t1);
    p->AddString(t2);
    for (std::uint32_t u : users)
        if (!p->AddInt(static_cast<std::int32_t>(u))) break;  // the rest no longer fits
    p->Finish();
    return p;
}

// Field order is three strings, the sender's own record, then one integer field per user. Returns
// null when the own user isn't in the organisation store, so the result must be checked before
// sending.
std::unique_ptr<CNvPacket> BuildShareRequest(const COrgManger& org, int ownSeq, const std::string& t1,
                                             const std::string& t2, const std::string& t3, const CUIntArray& users) {
    auto me = org.GetUserCopy(ownSeq);
    if (!me) return nullptr;
    auto p = std::make_unique<CNvPacket>(CMD_SERVICE, SUB_SERVICE_SHARE);
    p->AddString(t1);
    p->AddString(t2);
    p->AddString(t3);
    // The sender travels as one string holding number, name, photo path and grade, for example
    // "7", the name, the path and the grade joined by backspaces.
    p->AddString(std::to_string(ownSeq) + "\b" + me->name + "\b" + me->photoPath + "\b" + me->grade);
    for (std::uint32_t u : users)
        if (!p->AddInt(static_cast<std::int32_t>(u))) break;
    p->Finish();
    return p;
}

// Asks the server to flip the favourite mark and changes nothing locally. The page is updated when
// SUB_BUDDY_FAVOURITE_SET arrives in OnBuddyPacket. A user who isn't a buddy is ignored.
void RequestBuddyFavorite(COrviAppCore& app, int userSeq) {
    auto buddy = app.buddies.GetBuddyCopy(userSeq);
    if (!buddy) return;
    auto p = std::make_unique<CNvPacket>(CMD_BUDDY, SUB_BUDDY_FAVOURITE);
    p->AddInt(userSeq);
    p->AddString(buddy->favourite ? "N" : "Y");
    p->Finish();
    app.SendPacket(std::move(p));
}

// ---------------------------------------------------------------------------

CMainWindowLogic::CMainWindowLogic(COrviAppCore& app, IPageBridge& page, IMainWindowHost& host,
                                   MainWindowServices services, ActivitySourceFactory activity)
    : app_(app), page_(page), host_(host), svc_(services), activityFactory_(std::move(activity)) {}

CMainWindowLogic::~CMainWindowLogic() {
    // The invitation threads hold a plain pointer to the application core, so they are joined
    // before this object goes away.
    StopWorkers();
    StopActivityWatch();
}

int CMainWindowLogic::Box(const std::string& text, unsigned style) {
    return ShowTitleMessage(host_.Handle(), text, style);
}

// Unlike Box, this passes an empty owner handle, so the message isn't tied to the main window.
int CMainWindowLogic::TitleBox(const std::string& text, unsigned style) {
    return ShowTitleMessage(WindowHandle(), text, style);
}

// ---- page commands ----

void CMainWindowLogic::OnPageCommand(const CStringArray& a) {
    // Page words are ignored once the controller window is gone.
    if (!GetControllerWindow().IsWindow() || a.empty()) return;
    const std::string& cmd = a[0];
    // a[0] is the command word, so arg(1) is the first argument and n is the highest valid index.
    // Each branch compares n with the highest index it uses before reading it; a command with too
    // few arguments is silently dropped.
    const std::size_t n = a.size() - 1;  // arguments
    auto arg = [&](std::size_t i) -> const std::string& { return a[i]; };
    if (cmd == "openProfileDiv") {
        if (n >= 2) ShowProfileDiv(page_, Stores(), WToI(arg(1)), arg(2));
    } else if (cmd == "CreateRoomS") {
        if (n >= 1) CreateRoomS(arg(1));
    } else if (cmd == "CreateRoomR") {
        if (n >= 1) CreateRoomR(arg(1));
    } else if (cmd == "clickMenu") {
        host_.PopupMenu(BuildMainMenu(app_.options.TopMost() != 0), nullptr, nullptr);
    } else if (cmd == "RequestOrgTree") {
        if (n >= 1) PushDeptTree(arg(1));
    } else if (cmd == "RequestSelectOrgDept") {
        if (n >= 1) RequestDeptUsers(arg(1));
    } else if (cmd == "RenderUserSearchBySearchWord") {
        if (n >= 2) SearchUsers(arg(1), arg(2));
    } else if (cmd == "KeyEvent") {
        // The window closes only when the second argument reads as 0. WToI also gives 0 for text
        // that isn't a number.
        if (n >= 2 && arg(1) == "VK_ESCAPE" && WToI(arg(2)) == 0) host_.CloseWindow();
    } else if (cmd == "SetSelectOKWithAppValue") {
        if (n >= 1) OnSelection(arg(1));
    } else if (cmd == "BuddyAdd") {
        if (n >= 1) app_.SendBuddyAdd(WToI(arg(1)));
    } else if (cmd == "BuddyDel") {
        if (n >= 1) app_.ConfirmBuddyDelete(host_.Handle(), WToI(arg(1)));
    } else if (cmd == "BuddyFavorite") {
        if (n >= 1) RequestBuddyFavorite(app_, WToI(arg(1)));
    } else if (cmd == "Click2Call") {
        if (n >= 4) OnClick2Call(a);
    } else if (cmd == "InitRun") {
        InitRun();
    } else if (cmd == "editProfile") {
        // Goes through the menu command, so a changed always-on-top option is applied here too.
        OnCommand(ID_MAIN_OPTIONS);
    } else if (cmd == "editPassWD") {
        if (svc_.password) svc_.password->RunPasswordDialog(host_.Handle());
    } else if (cmd == "requestLoginInfo") {
        RequestLoginInfo();
    }
    // CreateRoomD, CreateRoomG and every other word: nothing.
}

void CMainWindowLogic::OnSelection(const std::string& kind) {
    // The selection isn't in the command itself: the page leaves it in its value slot 1, and it is
    // fetched here. The argument `kind` says what the selection is for.
    const std::string sel = page_.GetPageAppValue(1);
    if (sel.empty()) {
        Box("동료를 선택해 주세요");
        return;
    }
    if (kind == "BUDDY") {
        std::string existing, added;
        // Only the users returned in `added` are invited. The report afterwards covers the whole
        // selection and is shown even if the worker thread couldn't be started.
        SplitBuddySelection(Stores(), sel, &existing, &added);
        if (!added.empty() && !StartBuddyInvitations(added)) Box("Can not Create Thread..");
        TitleBox(BuildBuddyAddReport(Stores(), sel));
    } else if (kind == "SHARE") {
        if (svc_.collab) svc_.collab->OnShareSelection(sel);
    } else if (kind == "G_CALL") {
        CUIntArray users;
        SplitStringToUIntArray(sel, users);
        app_.SendPacket(BuildGroupCallRequest("", "", users));
    }
}

// Reads a[1] to a[4], so it relies on OnPageCommand having checked for four arguments.
void CMainWindowLogic::OnClick2Call(const CStringArray& a) {
    const int seq = WToI(a[1]);
    const std::string& kind = a[2];
    const std::string& number = a[3];
    const std::string& name = a[4];
    // If the own user isn't in the store, both numbers are passed as empty text: device "L" then
    // ends with the extension error, any other device with the missing own number message below.
    auto me = app_.org.GetUserCopy(OwnSeq());
    std::string error;
    const std::string own = ClickToCallOwnNumber(app_.options.ReceiveDevice(), me ? me->extensionNo : "",
                                                 me ? me->mobileNo : "", &error);
    if (!error.empty()) {
        TitleBox(error);
        return;
    }
    // Numbers of kind "HP" get a leading "5": "0101" is dialled as "50101".
    const std::string callee = kind == "HP" ? "5" + number : number;
    // Tests `number` and not `callee`, because the prefixed form is never empty.
    if (number.empty()) {
        TitleBox("상대방의 전화번호 정보가 없습니다");
    } else if (own.empty()) {
        TitleBox("나의 전화번호 정보가 없습니다");
    } else if (svc_.softphone) {
        svc_.softphone->Click2Call(seq, name, callee);
    }
}

void CMainWindowLogic::RequestLoginInfo() {
    const MyInfoData a = app_.account.Snapshot();
    // Separate arguments: a password with ";" or blanks stays whole. Nothing is logged.
    page_.CallPageScriptArgs("RequestShareList", {std::to_string(a.userSeq), a.loginId, a.password, "P", a.token,
                                                  a.companyCode, WebServerBaseUrl()});
}

// ---- page start and pushes ----

bool CMainWindowLogic::InitRun() {
    // The page is filled only while startPending_ is set. Later calls skip this block and just ask
    // again for the buddies' presence.
    if (startPending_) {
        const MyInfoData a = app_.account.Snapshot();
        // The page receives these values by position, so their order matters, and the count of 10
        // in the loop below has to match the number of entries.
        const std::string parts[] = {app_.companyGroupCode, std::to_string(a.userSeq), a.token, WebServerBaseUrl(),
                                     kPageSkinRoot, kPageImageRoot, app_.GetProfileRoot(), app_.GetDownloadUrl(),
                                     app_.deviceLabel, "P_M"};
        std::string text;
        for (std::size_t i = 0; i < 10; ++i) text += (i ? "\b" : "") + parts[i];
        page_.CallPageScript("setInfo", text);
        // Nothing between here and EndBusy returns early, so the busy state is always paired.
        host_.BeginBusy();
        PushMyInfo();
        PushBuddyList();
        PushRoomList();
        PushCompanyList();
        PushDeptTree(a.companyCode);
        page_.CallPageScript("RequestSelectOrgDept", std::to_string(a.deptSeq));
        page_.CallPageScript("renderComplete", "");
        host_.EndBusy();

        // A non-null activity_ means a source that has started, as it is stored only after Start
        // succeeds. On failure the method returns with startPending_ still set and the timers
        // untouched, so the next InitRun does the whole start again.
        if (!activity_) {
            std::unique_ptr<IActivitySource> source = activityFactory_ ? activityFactory_() : nullptr;
            if (!source || !source->Start()) return false;
            activity_ = std::move(source);
        }
        // Stopped before being started, so a repeated start doesn't add to timers that are already
        // running.
        for (int id : {TIMER_IDLE, TIMER_KEEPALIVE, TIMER_HOURLY}) host_.StopTimer(id);
        host_.StartTimer(TIMER_IDLE, kIdleTickMs);
        host_.StartTimer(TIMER_KEEPALIVE, kKeepAliveMs);
        host_.StartTimer(TIMER_HOURLY, kHourlyMs);
        timersRunning_ = true;
    }
    // Sent after the buddy list has gone to the page, so the rows exist when the reply sets their
    // status in OnPresencePacket.
    auto p = std::make_unique<CNvPacket>(CMD_PRESENCE, SUB_PRESENCE_BUDDIES);
    p->Finish();
    app_.SendPacket(std::move(p));
    startPending_ = false;
    return true;
}

void CMainWindowLogic::PushMyInfo() {
    const int seq = OwnSeq();
    auto me = app_.org.GetUserCopy(seq);
    if (!me) return;
    // Values are set first and the script is called second, because the script gets no data of its
    // own. The list has twelve entries, the unused ones empty, as in PushRoom.
    page_.SetPageAppValues({std::to_string(seq), me->name, me->photoPath, me->grade, me->intro,
                            app_.companies.GetCompName(me->compCode), app_.org.GetUserDeptName(seq), "", "", "", "",
                            ""});
    page_.CallPageScript("SetMyInfo", "");
}

void CMainWindowLogic::PushBuddyList() {
    page_.CallPageScript("InitBuddyListInfo", "");
    // One set of store references is prepared here and reused for every buddy.
    const DirectoryStores s = Stores();
    app_.buddies.Buddies().ForEach(
        [&](const std::shared_ptr<CBuddyObj>& b) { AddBuddyListItem(page_, s, *b, "AddBuddyListWithAppValue"); });
}

void CMainWindowLogic::PushRoomList() {
    page_.CallPageScript("InitRoomListInfo", "");
    app_.rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) { PushRoom(*r, false); });
}

void CMainWindowLogic::PushRoom(CRoomObj& room, bool addBefore) {
    // A room for which TakeNew returns true goes to the front, whatever the caller asked for.
    if (room.TakeNew()) addBefore = true;
    const CRoomInfo r = room.Snapshot();
    // Rooms of other kinds get an empty unread text instead of a number.
    const bool talk = r.kind == "S" || r.kind == "M";
    const std::string id = I64(r.roomId);
    page_.SetPageAppValues({id, r.kind, room.GetTitle(app_.org, OwnSeq(), true),
                            room.GetPeerPhoto(app_.org, OwnSeq(), true), r.lastMsg, r.lastMsgKind, r.lastMsgTime,
                            std::to_string(r.memberCount), talk ? std::to_string(r.unreadCount) : "",
                            r.active ? "Y" : "N", "", ""});
    page_.CallPageScript("ManageRoomObjWithAppValue", id + "\b" + (addBefore ? "Y" : "N"));
}

void CMainWindowLogic::PushCompanyList() {
    page_.CallPageScript("InitCompanyListInfo", "");
    app_.companies.Companies().ForEach([&](const std::shared_ptr<CCompObj>& c) { AddCompanyItem(page_, *c); });
    // The closing call carries the own company's code, after all companies have been added.
    page_.CallPageScript("FinalCompanyListInfo", app_.account.CompanyCode());
}

void CMainWindowLogic::PushDeptTree(const std::string& compCode) {
    page_.CallPageScript("InitDeptListInfo", "");
    app_.org.Depts().ForEach([&](const std::shared_ptr<CDeptObj>& d) { AddDeptItem(page_, *d, compCode); });
    page_.CallPageScript("FinalDeptListInfo", "");
}

// Starts a search by department with empty company and word. Results arrive later through
// OnUserSearchPacket, so the page list and searchResult_ are emptied now; leftovers of an earlier
// search would otherwise mix in. The host's serial identifies this window when the reply comes
// back.
void CMainWindowLogic::RequestDeptUsers(const std::string& deptCodeText) {
    page_.CallPageScript("InitUserListInfo", "");
    searchResult_.clear();
    app_.RequestUserSearch("", "", static_cast<int>(host_.Serial()), WToI(deptCodeText));
}

void CMainWindowLogic::SearchUsers(const std::string& compCode, const std::string& word) {
    page_.CallPageScript("InitUserListInfo", "");
    searchResult_.clear();
    // The last argument is 0 here, while RequestDeptUsers passes the department code in that
    // place.
    app_.RequestUserSearch(compCode, word, static_cast<int>(host_.Serial()), 0);
}

void CMainWindowLogic::RefreshRoom(const std::string& roomIdText, bool addBefore) {
    // An empty id or a room missing from the store changes nothing on the page, so callers can
    // pass ids straight from packets.
    if (roomIdText.empty()) return;
    if (auto room = app_.rooms.FindRoom(WToI64(roomIdText))) PushRoom(*room, addBefore);
}

void CMainWindowLogic::ResetRoomReadCount(std::int64_t roomId) {
    page_.CallPageScript("ResetRoomReadCount", I64(roomId) + "\b0");
}

void CMainWindowLogic::UpdateRoomTime(CRoomObj& room) {
    page_.CallPageScript("UpdateRoomTimeInfo", I64(room.GetRoomId()) + "\b" + room.GetLastMsgTime());
}

void CMainWindowLogic::UpdateMyInfoOnPage() {
    if (auto me = app_.org.GetUserCopy(OwnSeq())) page_.CallPageScript("updateMyInfo", me->photoPath + "\b" + me->intro);
}

void CMainWindowLogic::SendPageKeyEvent(const std::string& key) { page_.CallPageScript("KeyEvent", key); }

// Can be called repeatedly: timersRunning_ and activity_ record what is left to stop. The timers
// go first, so no new idle tick is due while the source is being shut down.
void CMainWindowLogic::StopActivityWatch() {
    if (timersRunning_) {
        for (int id : {TIMER_IDLE, TIMER_KEEPALIVE, TIMER_HOURLY}) host_.StopTimer(id);
        timersRunning_ = false;
    }
    if (!activity_) return;
    activity_->Stop();  // stopped and joined, never terminated
    activity_.reset();
}

// ---- server events ----

void CMainWindowLogic::OnServerPacket(CNvPacket& p) {
    // The stores are updated before any handler runs, because the handlers read them:
    // OnBuddyPacket looks up the buddy that this step has just added.
    app_.ApplyMainWindowStoreUpdates(p);
    switch (p.Command()) {
        case CMD_PRESENCE: OnPresencePacket(p); break;
        case CMD_BUDDY: OnBuddyPacket(p); break;
        case CMD_ROOM: OnRoomPacket(p); break;
        case CMD_CHAT: OnChatPacket(p); break;
        case CMD_PROFILE: OnProfilePacket(p); break;
        case CMD_VOICE: OnVoicePacket(p); break;
        case CMD_USER_SEARCH: OnUserSearchPacket(p); break;
        case CMD_SERVICE:
            if (svc_.collab) svc_.collab->OnServicePacket(p);
            break;
        default: break;
    }
    // An open password dialog also sees every packet, after the main window has handled it.
    if (svc_.password && svc_.password->IsOpen()) svc_.password->OnServerPacket(p);
}

void CMainWindowLogic::SetBuddyStatus(int user, const std::string& pc, const std::string& phone,
                                      const std::string& mobile) {
    page_.CallPageScript("setBuddyStatus", std::to_string(user) + "\b" + pc + "\b" + phone + "\b" + mobile);
}

// Finds the chat window for a conversation between the own user and one other. When the store
// knows the room, the window is looked up by room id; comparing members serves for a window opened
// before its room existed.
IChatWindow* CMainWindowLogic::FindOneToOneChat(int user) const {
    CNvUIntArray ids;
    ids.AddFromText(std::to_string(user) + "," + std::to_string(OwnSeq()));
    if (auto room = app_.rooms.FindRoomByMembers("S", ids)) return FindChatDlgByRoom(room->GetRoomId());
    return FindChatDlgByMembers("S", ids);
}

void CMainWindowLogic::OnPresencePacket(CNvPacket& p) {
    const int sub = p.SubCode();
    if (sub == SUB_PRESENCE_CHANGED) {
        const int user = p.ActingUser();
        // The store side has run: a user nobody follows was unsubscribed.
        if (!app_.buddies.FindBuddy(user) && !app_.referrers.HasUser(user)) return;
        const std::string kind = p.GetString(presence_status::kDevice);
        const std::string letter = p.GetString(presence_status::kStatus);
        // The packet names one device, so the other two letters start empty: kind "P" with letter
        // "A" gives phone "A" and nothing for PC and mobile. If the status table knows the user,
        // its three values replace all of these.
        std::string pc = kind == "M" ? letter : "", phone = kind == "P" ? letter : "",
                    mobile = kind == "O" ? letter : "";
        _ST_INFO info;
        if (GetUserStatusInfo(user, info)) {
            pc = info.pcStatus;
            phone = info.phoneStatus;
            mobile = info.mobileStatus;
        }
        if (IChatWindow* chat = FindOneToOneChat(user)) chat->SetPresence(pc, mobile);
        SetBuddyStatus(user, pc, phone, mobile);
    } else if (sub == SUB_PRESENCE_BUDDIES_REPLY) {
        for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
            const CStringArray parts = SplitRecord(p.GetString(i));
            // Parts 0 to 2 are read below, so shorter records are skipped.
            if (parts.size() <= 2) continue;
            _ST_INFO info;
            // The mobile letter isn't taken from the record but from the status table, so a user
            // missing there is skipped.
            if (!GetStInfo(parts[0], info)) continue;
            SetBuddyStatus(WToI(parts[0]), parts[1], parts[2], info.mobileStatus);
        }
    } else if (sub == SUB_PRESENCE_WATCH_REPLY) {
        for (int i = 0, n = p.GetFieldCount(); i < n; ++i) {
            const CStringArray parts = SplitRecord(p.GetString(i));
            // This record is read up to part 3: user, PC status, an unused part and mobile status.
            // It updates an open one-to-one chat and leaves the buddy list alone.
            if (parts.size() <= 3) continue;
            if (IChatWindow* chat = FindOneToOneChat(WToI(parts[0]))) chat->SetPresence(parts[1], parts[3]);
        }
    }
}

void CMainWindowLogic::OnBuddyPacket(CNvPacket& p) {
    const int sub = p.SubCode();
    // Returns -1 if the field can't be read or its type isn't 2, instead of reading an integer
    // from another kind of field.
    auto intField = [&](int n) {
        std::uint8_t type = 0;
        if (!p.GetField(n, &type) || type != 2) return -1;
        return static_cast<int>(p.GetInt(n));
    };
    if (sub == SUB_BUDDY_ADDED) {
        const CStringArray parts = SplitRecord(p.GetString(buddy_added::kUserLine));
        const int seq = parts.empty() ? 0 : WToI(parts[0]);
        if (seq <= 0) return;
        auto buddy = app_.buddies.GetBuddyCopy(seq);
        // The store has already processed the packet, so a buddy that still can't be found isn't
        // shown.
        if (!buddy) return;
        AddBuddyListItem(page_, Stores(), *buddy, "AddBuddyListWithAppValue");
        // Part 9 is a fallback for the mobile status. It is used when the status table has no
        // entry for the user: "Y" becomes "O" and anything else "X", with PC and phone left empty.
        if (parts.size() > 9) {
            _ST_INFO info;
            const std::string mobile = parts[9] == "Y" ? "O" : "X";
            if (GetUserStatusInfo(seq, info)) SetBuddyStatus(seq, info.pcStatus, info.phoneStatus, info.mobileStatus);
            else SetBuddyStatus(seq, "", "", mobile);
        }
    } else if (sub == SUB_BUDDY_DELETED) {
        page_.CallPageScript("DelBuddyInfo", std::to_string(intField(buddy_user::kUserSeq)));
    } else if (sub == SUB_BUDDY_FAVOURITE_SET) {
        page_.CallPageScript("UpdBuddyInfo", std::to_string(intField(buddy_favourite::kUserSeq)) + "\b" +
                                                 p.GetString(buddy_favourite::kFavourite));
    }
}

void CMainWindowLogic::OnRoomPacket(CNvPacket& p) {
    const int sub = p.SubCode();
    if (sub == SUB_ROOM_CREATED) {
        const std::string id = p.GetString(room_created::kRoomId);
        if (id.empty()) {
            Box("ROOM ID NOT FOUND 1");
            return;
        }
        RefreshRoom(id, true);
        // The requesting window by its serial; one closed meanwhile gets nothing.
        // The tag is the serial as decimal text, as the window sent it.
        const long long tag = WToI64(p.GetString(room_created::kTag));
        // The range is checked before the cast to 32 bits. Without it a tag of 4294967297 would
        // turn into serial 1 and reach the wrong window.
        if (tag > 0 && tag <= 0xFFFFFFFFLL)
            if (IChatWindow* chat = FindChatDlgBySerial(static_cast<std::uint32_t>(tag))) chat->OnServerPacket(p);
        return;
    }
    // All other room packets carry the room id in field 0.
    const std::string id = p.GetString(0);
    if (id.empty()) {
        Box("ROOM ID NOT FOUND 0");
        return;
    }
    // Invitations move the room to the front; the changes in the second group pass false and leave
    // that to PushRoom. A room no longer in the store is skipped by RefreshRoom.
    if (sub == SUB_ROOM_INVITE_REPLY || sub == SUB_ROOM_INVITE_NOTICE) RefreshRoom(id, true);
    else if (sub == SUB_ROOM_SENDERS || sub == SUB_ROOM_TITLE_SET || sub == SUB_ROOM_LEFT ||
             sub == SUB_ROOM_LEFT_NOTICE)
        RefreshRoom(id, false);
    if (IChatWindow* chat = FindChatDlgByRoom(WToI64(id))) chat->OnServerPacket(p);
}

void CMainWindowLogic::OnChatPacket(CNvPacket& p) {
    const int sub = p.SubCode();
    const std::string id = p.GetString(chat_event::kRoomId);
    if (id.empty()) {
        Box("ROOM ID NOT FOUND");
        return;
    }
    const std::int64_t roomId = WToI64(id);
    auto room = app_.rooms.FindRoom(roomId);
    IChatWindow* chat = FindChatDlgByRoom(roomId);
    // The chat window gets the packet before any filtering below, so it also sees the kinds that
    // the main window ignores.
    if (chat) chat->OnServerPacket(p);
    if (sub == SUB_CHAT_SENT || sub == SUB_CHAT_NEW) {
        const std::string kind = p.GetString(chat_event::kKind);
        // These two kinds end here: no unread count, no popup, no relay and no update of the room
        // row.
        if (kind == "J" || kind == "E") return;
        std::string text = p.GetString(chat_event::kMessage);
        // Files and stickers are replaced by a short label, which both the popup and the mobile
        // relay then use.
        if (kind == "F") text = "첨부파일";
        else if (kind == "S") text = "스티커";
        if (sub == SUB_CHAT_NEW) {
            const int user = p.ActingUser();
            // Three cases: an active chat window clears the unread count; an open but inactive one
            // adds 1 and flashes; with no chat window the count also goes up by 1 and the main
            // window draws attention instead.
            if (chat && chat->IsActiveWindow()) {
                if (room) room->SetUnreadCount(0);
            } else if (chat) {
                if (room) room->SetUnreadCount(room->GetUnreadCount() + 1);
                chat->Flash(30);
            } else {
                if (room) room->SetUnreadCount(room->GetUnreadCount() + 1);
                // A hidden main window is first shown minimised, so that there is something to
                // flash.
                if (!host_.IsShown()) host_.ShowMinimised();
                host_.FlashWindow(30);
                if (GetControllerWindow().IsWindow() && svc_.popup) svc_.popup->ShowMessagePopup(text, user, 1, roomId);
            }
            // New messages are relayed when AutoWay() is 0 and the packet's relay flag isn't "S".
            // The relay reuses the room id, sender and time of the original.
            if (app_.options.AutoWay() == 0 && p.GetString(chat_event::kRelayFlag) != "S") {
                auto relay = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_RELAY_MOBILE);
                relay->AddString(id);
                relay->AddInt(user);
                relay->AddString("M");
                relay->AddString(p.GetString(chat_event::kTime));
                relay->AddString(text);
                relay->AddString(" ");
                relay->Finish();
                app_.SendPacket(std::move(relay));
            }
        }
        // Comes after the unread count has changed, because PushRoom sends the count from the
        // store.
        RefreshRoom(id, true);
    } else if (sub == SUB_CHAT_READ_REPLY) {
        // Nothing is sent to the page when the count is already 0.
        if (room && room->GetUnreadCount() > 0) {
            room->SetUnreadCount(0);
            ResetRoomReadCount(roomId);
        }
    }
}

void CMainWindowLogic::OnProfilePacket(CNvPacket& p) {
    const int sub = p.SubCode();
    if (sub == SUB_PROFILE_CHANGED) {
        UpdateMyInfoOnPage();  // the store side set the field
    } else if (sub == SUB_PROFILE_CHANGED_OTHER) {
        page_.CallPageScript("setBuddyInfo", std::to_string(p.ActingUser()) + "\b" +
                                                 p.GetString(profile_change::kKind) + "\b" +
                                                 p.GetString(profile_change::kValue));
    }
}

void CMainWindowLogic::OnVoicePacket(CNvPacket& p) {
    if (!svc_.softphone) return;
    if (p.SubCode() == SUB_VOICE_DIAL) svc_.softphone->RelayDialRequest(p);
    else if (p.SubCode() == SUB_VOICE_EVENT) svc_.softphone->RelayVoiceEvent(p);
}

void CMainWindowLogic::OnUserSearchPacket(CNvPacket& p) {
    // The echo starts with the requesting window's serial and a tag, separated by ";". With fewer
    // than two parts the reply is treated as this window's own, with tag 0.
    CStringArray echo;
    SplitString(p.GetString(user_search_results::kEcho), echo, ';');
    int tag = 0;
    if (echo.size() >= 2) {
        // The serial was passed as a signed int when the search was requested. 3000000000 becomes
        // -1294967296 that way, and this cast turns it back into 3000000000.
        const auto serial = static_cast<std::uint32_t>(WToI(echo[0]));
        tag = WToI(echo[1]);
        if (serial != host_.Serial()) {
            // Another window's reply: its own when it lives, dropped otherwise.
            WindowHandle w = FindLiveWindow(serial);
            // The packet is lent by address and is valid only during this call, so the receiving
            // window must not keep the pointer.
            if (w.IsWindow()) SendToWindow(w, WM_APP_NOTICE, NOTICE_PACKET, reinterpret_cast<LPARAM>(&p));
            return;
        }
    }
    if (p.SubCode() == SUB_USER_SEARCH_RESULTS) {
        // Results may be spread over several packets, so users are gathered here and shown when
        // SUB_USER_SEARCH_END arrives. Short records and users missing from the organisation store
        // are dropped.
        for (int i = user_search_results::kLines, n = p.GetFieldCount(); i < n; ++i) {
            const CStringArray parts = SplitRecord(p.GetString(i));
            if (parts.size() <= 2) continue;
            if (auto user = app_.org.FindUser(WToI(parts[0]))) searchResult_.push_back(user);
        }
    } else if (p.SubCode() == SUB_USER_SEARCH_END) {
        std::vector<CUserObj> users;
        users.reserve(searchResult_.size());
        for (auto& u : searchResult_) {
            // Each record is guarded just while it is copied. Sorting and the page calls below
            // then work on the copies without holding any guard.
            RecordGuard g = u->Guard();
            users.push_back(*u);
        }
        searchResult_.clear();
        // Stable, as the reply's order decides among equal keys; the copies stay in place.
        std::vector<const CUserObj*> order;
        // The pointers refer to elements of `users`, so that vector must not grow or shrink from
        // here on.
        order.reserve(users.size());
        for (const CUserObj& u : users) order.push_back(&u);
        // A positive tag sorts by text10or11 first and by name within equal values; otherwise the
        // name alone decides. If B has the lower text10or11 and A the higher, a positive tag puts
        // B first and tag 0 puts A first.
        if (tag > 0)
            std::stable_sort(order.begin(), order.end(), [](const CUserObj* a, const CUserObj* b) {
                return a->text10or11 != b->text10or11 ? a->text10or11 < b->text10or11 : a->name < b->name;
            });
        else
            std::stable_sort(order.begin(), order.end(),
                             [](const CUserObj* a, const CUserObj* b) { return a->name < b->name; });
        const DirectoryStores s = Stores();
        // Inside this loop `p` is a user and hides the packet parameter of the same name.
        for (const CUserObj* p : order) {
            const CUserObj& u = *p;
            page_.SetPageAppValues(OrgUserAppValues(s, u, u.deptText));
            page_.CallPageScript("AddUserObjWithAppValue", std::to_string(u.key));
        }
        // Sent even when nothing was found, so the page always learns that the search has ended.
        page_.CallPageScript("FinalUserListInfo", "");
    }
}

// ---- rooms ----

IChatWindow* CMainWindowLogic::FindChatDlgByMembers(const std::string& kind, const CNvUIntArray& ids) const {
    // Searches from the newest entry backwards, so if several windows have the same kind and
    // members, the one opened last is returned.
    for (auto it = chats_.rbegin(); it != chats_.rend(); ++it)
        if ((*it)->RoomKind() == kind && (*it)->MemberIds().SameSet(ids)) return *it;
    return nullptr;
}

IChatWindow* CMainWindowLogic::FindChatDlgByRoom(std::int64_t roomId) const {
    for (IChatWindow* c : chats_)
        if (c->RoomId() == roomId) return c;
    return nullptr;
}

IChatWindow* CMainWindowLogic::FindChatDlgBySerial(std::uint32_t serial) const {
    for (IChatWindow* c : chats_)
        if (c->Serial() == serial) return c;
    return nullptr;
}

IChatWindow* CMainWindowLogic::OpenChatWindow(const std::string& roomIdText, const std::string& kind,
                                              const std::string& members, bool show) {
    // No window is opened while the connection is down. The call starts a reconnect and returns
    // null, so the user has to try again.
    if (!app_.IsConnected()) {
        ShowCoreMessage("통신을 재연결하는 중입니다. 잠시만 기다려 주세요");
        app_.Connect();
        return nullptr;
    }
    // -1 stands for a chat that has no room yet.
    const std::int64_t roomId = roomIdText.empty() ? -1 : WToI64(roomIdText);
    IChatWindow* chat = FindChatDlgByRoom(roomId);
    if (!chat) {
        if (!svc_.chats) return nullptr;
        chat = svc_.chats->CreateChatWindow(*this, roomIdText, kind, members);
        if (!chat) return nullptr;
        // Added only after creation succeeded. OnChatWindowGone takes the entry out again, so
        // chats_ should hold no window that has been destroyed.
        chats_.push_back(chat);
    }
    chat->ShowOrFlash(show);
    return chat;
}

// Opens a chat with the given comma-separated users, adding the own user to them. An existing
// window for the same room or members is brought up instead of opening a second one.
IChatWindow* CMainWindowLogic::CreateRoomS(const std::string& seqsIn) {
    if (seqsIn.empty()) return nullptr;
    const std::string seqs = seqsIn + "," + std::to_string(OwnSeq());
    CNvUIntArray ids;
    ids.AddFromText(seqs);
    if (ids.GetSize() > 50) {
        Box("대화방에 50명 이상 대화할 수 없습니다");
        return nullptr;
    }
    // The own user is counted: with own number 9, "3" makes two ids and kind "S", while "3,5"
    // makes three and kind "M".
    const std::string kind = ids.GetSize() > 2 ? "M" : "S";
    auto room = app_.rooms.FindRoomByMembers(kind, ids);
    // A window whose room isn't in the store yet can be found only by its members.
    IChatWindow* chat = room ? FindChatDlgByRoom(room->GetRoomId()) : FindChatDlgByMembers(kind, ids);
    if (chat) {
        chat->ShowOrFlash(true);
        return chat;
    }
    return OpenChatWindow(room ? I64(room->GetRoomId()) : "", kind, seqs, true);
}

IChatWindow* CMainWindowLogic::CreateRoomR(const std::string& roomIdText) {
    auto room = app_.rooms.FindRoom(WToI64(roomIdText));
    if (!room) {
        Box("ROOM NOT FOUND");
        return nullptr;
    }
    if (IChatWindow* chat = FindChatDlgByRoom(room->GetRoomId())) {
        chat->ShowOrFlash(true);
        return chat;
    }
    // The member list is left empty because the room already exists and is identified by its id.
    return OpenChatWindow(roomIdText, room->GetKind(), "", true);
}

// Only compares the pointer and never uses it, so it can be called while the window is being
// destroyed. An unknown window changes nothing.
void CMainWindowLogic::OnChatWindowGone(IChatWindow* window) {
    chats_.erase(std::remove(chats_.begin(), chats_.end(), window), chats_.end());
}

void CMainWindowLogic::CloseAllChatWindows() {
    // A snapshot: every window leaves chats_ while it is torn down.
    const std::vector<IChatWindow*> snapshot = chats_;
    // Destroying one window may remove others from chats_ too, so each pointer is looked up again
    // before it is used.
    for (IChatWindow* c : snapshot)
        if (std::find(chats_.begin(), chats_.end(), c) != chats_.end()) c->DestroyWindow();
    chats_.clear();
}

// Sends the invitations from a worker thread because of the pauses between them. Returns false if
// the thread couldn't be launched.
bool CMainWindowLogic::StartBuddyInvitations(const std::string& seqs) {
    CUIntArray ids;
    SplitStringToUIntArray(seqs, ids);
    COrviAppCore* app = &app_;
    const WindowHandle window = host_.Handle();
    workers_.Reap();
    // The lambda captures the application pointer, a copy of the ids and the window handle, but
    // not this object, so it never touches the members of CMainWindowLogic.
    return workers_.Launch([app, ids, window] {
               for (std::uint32_t seq : ids) {
                   if (CurrentThreadStopRequested()) return;
                   app->SendBuddyAdd(static_cast<int>(seq));
                   // Waits 100 ms after each invitation, so 20 users take about two seconds. A
                   // stop request ends the thread early, and then no completion notice is sent.
                   if (!InterruptibleSleep(100)) return;
               }
               // Fails at once when the window is gone.
               SendToWindow(window, WM_APP_NOTICE, NOTICE_WORKER_DONE, 1);
           }) != 0;
}

void CMainWindowLogic::StopWorkers() {
    workers_.StopAndJoinAll();
    // Opens the worker set again after the join, so that invitations can still be started later.
    workers_.Reopen();
}

// ---- menus, timers, keys ----

void CMainWindowLogic::ApplyTopMost() { host_.ApplyTopMost(app_.options.TopMost() != 0); }

void CMainWindowLogic::OnCommand(int id) {
    // The commands of the context menu act on the item stored by the latest right or double click.
    const HitResult& e = hit_;
    switch (id) {
        case ID_MAIN_MAXIMISE: host_.ToggleMaximise(); break;
        case ID_MAIN_MINIMISE: host_.Minimise(); break;
        case ID_MAIN_CLOSE: host_.CloseWindow(); break;
        case ID_MAIN_ABOUT: host_.ShowAbout(); break;
        case ID_MAIN_OPTIONS:
            // The setting is reapplied only when the options dialog was confirmed.
            if (svc_.options && svc_.options->RunOptions(host_.Handle()) == IDOK) ApplyTopMost();
            break;
        case ID_MAIN_TOPMOST:
            app_.options.SetTopMost(app_.options.TopMost() ? 0 : 1);
            ApplyTopMost();
            break;
        case ID_MAIN_LOGOUT:
            if (Box("로그아웃하시겠습니까?", MB_YESNO) == IDYES) app_.Logout();
            break;
        case ID_MAIN_EXIT:
            // The exit is left to the controller window. It is posted, so this handler returns
            // before the shutdown begins.
            if (WindowHandle c = GetControllerWindow(); c.IsWindow()) PostToWindow(c, WM_COMMAND, ID_MAIN_EXIT, 0);
            break;
        case ID_MAIN_START_CHAT: {
            std::string seqs;
            if (svc_.picker && svc_.picker->RunUserPicker(host_.Handle(), "대화상대", &seqs) == IDOK) CreateRoomS(seqs);
            break;
        }
        case ID_MAIN_DIALPAD:
            if (svc_.softphone) svc_.softphone->StartSoftphone();
            break;
        case ID_MAIN_DOWNLOADS: {
            const int r = host_.OpenFolder(app_.options.DownloadFolder());
            // The result follows the ShellExecute convention, where values up to 32 are errors.
            if (r <= 32) ShowShellExecuteError(r);
            break;
        }
        case ID_MAIN_CHAT_WITH:
            if (e.id == OwnSeq()) Box("자신과 대화할 수 없습니다");
            else CreateRoomS(I64(e.id));
            break;
        case ID_MAIN_PROFILE: ShowProfileDiv(page_, Stores(), static_cast<int>(e.id), "P"); break;
        case ID_MAIN_FAVOURITE: RequestBuddyFavorite(app_, static_cast<int>(e.id)); break;
        case ID_MAIN_BUDDY_DELETE: app_.ConfirmBuddyDelete(host_.Handle(), static_cast<int>(e.id)); break;
        case ID_MAIN_FREE_CALL: {
            if (e.id <= 0) break;
            // A copy is taken, so the name and extension stay the same while the question is on
            // the screen.
            auto user = app_.org.GetUserCopy(static_cast<int>(e.id));
            if (!user) break;
            if (ShowMessageBox(host_.Handle(), "[" + user->name + "]님과 무료통화를 하시겠습니까?", kSiteCaption,
                               MB_YESNO) == IDYES &&
                svc_.softphone) {
                // The call goes to the user's extension.
                svc_.softphone->Click2Call(user->key, user->name, user->extensionNo);
            }
            break;
        }
        case ID_MAIN_ROOM_ENTER: page_.CallPageScript("CreateRoomR", I64(e.id)); break;
        case ID_MAIN_ROOM_LEAVE:
            if (Box("대화방을 나가시겠습니까?\n-퇴장하면 대화 내역이 사라집니다.", MB_YESNO) == IDYES)
                app_.SendLeaveRoom(e.id);
            break;
        case ID_MAIN_DEPT_CHAT: page_.CallPageScript("CreateRoomD", I64(e.id)); break;
        default: break;  // 32781, 32782, 32786, 32793, 32794 and the group commands: nothing
    }
}

void CMainWindowLogic::SetMyStatus(const std::string& letter, bool tray) {
    // Does nothing before there is a logged-in user or when the letter is unchanged. OnTimer can
    // therefore call this on every active tick, and a packet goes out only on a real change.
    if (app_.account.UserSeqText().empty() || letter == app_.account.StatusLetter()) return;
    app_.account.SetStatusLetter(letter);
    const bool away = letter == "A";
    if (tray && GetControllerWindow().IsWindow() && onTrayStatus)
        onTrayStatus(away ? 289 : 288, away ? "자리비움" : "온라인");
    app_.SendMyStatus(letter);
}

void CMainWindowLogic::OnTimer(int id) {
    if (id == TIMER_IDLE) {
        // While disconnected the tick is ignored completely, so the idle count neither grows nor
        // resets.
        if (!app_.IsConnected()) return;
        const std::string mode = app_.options.CallSetting(2), forward = app_.options.CallSetting(7);
        const bool forwarding = mode == "O" && !forward.empty();
        // Activity resets the count and sets the user online. If a forwarding number is in use and
        // auto-away had been switched on, the softphone is told with 0 that it is over.
        if (activity_ && activity_->TakeActivity()) {
            idleTicks_ = 0;
            SetMyStatus("O", true);
            if (app_.options.AutoAwayActive() && forwarding) {
                app_.options.SetAutoAwayActive(0);
                if (svc_.softphone) svc_.softphone->SendVoiceNumberNotice(0, forward);
            }
        } else if (++idleTicks_ > static_cast<unsigned>(app_.options.WayMin()) * 60u) {
            // With WayMin() at 10 the limit is 600, so the 601st tick in a row without activity
            // gets here. Counting restarts, but reaching the limit again changes nothing because
            // the letter is already "A".
            idleTicks_ = 0;
            SetMyStatus("A", true);
            // AutoAwayActive remembers that the softphone has been told, so the notice with 1 is
            // sent once per absence.
            if (!app_.options.AutoAwayActive() && forwarding) {
                app_.options.SetAutoAwayActive(1);
                if (svc_.softphone) svc_.softphone->SendVoiceNumberNotice(1, forward);
            }
        }
    } else if (id == TIMER_KEEPALIVE) {
        auto p = std::make_unique<CNvPacket>(CMD_KEEPALIVE, SUB_KEEPALIVE_CLIENT);
        // Each keep-alive repeats the current status letter.
        p->AddString(app_.account.StatusLetter());
        p->Finish();
        app_.SendPacket(std::move(p));
    } else if (id == TIMER_HOURLY) {
        app_.rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) { UpdateRoomTime(*r); });
    }
}

void CMainWindowLogic::OnRightClick(const HitResult& hit, int x, int y) {
    // Stored before the check, so a click on empty space also clears the previous target.
    hit_ = hit;
    if (hit.kind == HIT_NONE) return;
    // Search hits aren't looked up as buddies, because their menu has no entry that depends on it.
    const auto buddy = hit.kind == HIT_USER ? app_.buddies.GetBuddyCopy(static_cast<int>(hit.id)) : std::nullopt;
    const MenuModel menu = BuildContextMenu(hit, buddy.has_value(), buddy && buddy->favourite);
    if (menu.empty()) return;
    host_.PopupMenu(menu, &x, &y);
}

void CMainWindowLogic::OnDoubleClick(const HitResult& hit) {
    hit_ = hit;
    if (hit.kind == HIT_USER) CreateRoomS(I64(hit.id));
    else if (hit.kind == HIT_ROOM) CreateRoomR(I64(hit.id));
}

// Handles Enter (13) and Escape (27) by telling the page; true means the key was used. Escape
// doesn't close the window here: that happens in OnPageCommand if the page answers with a matching
// KeyEvent.
bool CMainWindowLogic::OnKey(int keyCode) {
    if (keyCode == 13) {
        page_.CallPageScript("AnswerKeyEnter", "");
        return true;
    }
    if (keyCode == 27) {
        SendPageKeyEvent("VK_ESCAPE");
        return true;
    }
    return false;
}

void CMainWindowLogic::OnShareRoom(long long number) {
    // The value is checked after narrowing to 32 bits, the same form in which it is sent below.
    if (static_cast<std::int32_t>(number) <= 0) {
        TitleBox("협업 공유방 번호가 잘못전달되었습니다");
        return;
    }
    CUIntArray users;
    // Without the collaboration service the list is empty. The group call request is still sent,
    // followed by the share request.
    SplitStringToUIntArray(svc_.collab ? svc_.collab->ShareIds() : "", users);
    app_.SendPacket(BuildGroupCallRequest("", "", users));
    // Skipped when the own user isn't in the organisation store, as BuildShareRequest then returns
    // null.
    if (auto p = BuildShareRequest(app_.org, OwnSeq(), std::to_string(static_cast<std::int32_t>(number)), "GS", "Q",
                                   users))
        app_.SendPacket(std::move(p));
}

}  // namespace orvi

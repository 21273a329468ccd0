#pragma once
// The main window's behaviour without the toolkit: the page commands, the page start and
// list pushes, the server events, rooms and invitations, menus as data, the hit test,
// the timers' work and the keys. COrviDlg (orvi_dlg.h) is the window around it; tests
// drive it with the recording page bridge, a fake host and fake collaborators.
//
// Everything here runs on the UI thread, except the buddy-invitation worker, which
// only hands packets to the send path and ends with one waiting send to the window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/windows/chat_window_iface.h"
#include "messenger/windows/collab_bridge_iface.h"
#include "messenger/windows/directory_push.h"
#include "messenger/windows/message_popup_iface.h"
#include "messenger/windows/options_dialog_iface.h"
#include "messenger/windows/page_bridge.h"
#include "messenger/windows/password_dialog_iface.h"
#include "messenger/windows/softphone_bridge_iface.h"
#include "messenger/windows/user_picker_iface.h"
#include "platform/message_box.h"
#include "platform/worker.h"
#include "shared/text_util.h"

namespace orvi {

// Timers of the main window.
inline constexpr int TIMER_IDLE = 4103;
inline constexpr int TIMER_KEEPALIVE = 4105;
inline constexpr int TIMER_HOURLY = 4106;
inline constexpr int kIdleTickMs = 1000;
inline constexpr int kKeepAliveMs = 180000;
inline constexpr int kHourlyMs = 3600000;

// The collaboration program's report of its shared room (wParam the room number).
inline constexpr unsigned WM_SHARE_ROOM = WM_USER + 1020;  // 2044

// Commands of the main window (title buttons, menus 147 and 137).
enum MainCommand : int {
    ID_MAIN_MAXIMISE = 1023,
    ID_MAIN_MINIMISE = 1007,
    ID_MAIN_CLOSE = 1006,
    ID_MAIN_ABOUT = 16,
    ID_MAIN_CHAT_WITH = 32771,
    ID_MAIN_PROFILE = 32772,
    ID_MAIN_BUDDY_DELETE = 32773,
    ID_MAIN_GROUP_CHAT = 32774,
    ID_MAIN_GROUP_INFO = 32775,
    ID_MAIN_GROUP_MANAGE = 32776,
    ID_MAIN_GROUP_DELETE = 32777,
    ID_MAIN_DEPT_CHAT = 32778,
    ID_MAIN_OPTIONS = 32779,
    ID_MAIN_TOPMOST = 32780,
    ID_MAIN_HOME = 32781,
    ID_MAIN_NONE_32782 = 32782,
    ID_MAIN_LOGOUT = 32783,
    ID_MAIN_EXIT = 32784,
    ID_MAIN_START_CHAT = 32785,
    ID_MAIN_NONE_32786 = 32786,
    ID_MAIN_STATUS_ONLINE = 32793,
    ID_MAIN_STATUS_AWAY = 32794,
    ID_MAIN_ROOM_ENTER = 32810,
    ID_MAIN_ROOM_LEAVE = 32811,
    ID_MAIN_DOWNLOADS = 32817,
    ID_MAIN_FAVOURITE = 32822,
    ID_MAIN_SHARE = 32825,
    ID_MAIN_DIALPAD = 32839,
    ID_MAIN_FREE_CALL = 32840,
};

// Kinds of page elements the hit test finds.
enum HitKind : int { HIT_NONE = 0, HIT_DEPT = 2, HIT_USER = 3, HIT_SEARCH_USER = 4, HIT_GROUP = 8, HIT_ROOM = 9 };

struct HitResult {
    int kind = HIT_NONE;
    std::int64_t id = 0;
    std::string name;
};

// The element with that id (the first non-empty id up from the clicked element) and
// its "userName" text.
HitResult ClassifyHit(const std::string& elementId, const std::string& userName);

// A menu as data; the window turns it into a wxMenu.
struct MenuItemModel {
    int command = 0;  // 0 with separator unset: a disabled text item
    std::string text;
    bool separator = false;
    bool checked = false;
    bool enabled = true;
};
using MenuModel = std::vector<MenuItemModel>;

// Menu 147's pop-up as the main window shows it.
MenuModel BuildMainMenu(bool topMost);
// Menu 137's sub-menu for the element; empty for kinds without one. The name is shown
// first (cut to 16 characters and "...").
MenuModel BuildContextMenu(const HitResult& hit, bool isBuddy, bool isFavourite);

// The C library's wide-text conversion: leading blanks, an optional sign, digits up to
// the first non-digit; 0 without digits.
int WToI(const std::string& text);
std::int64_t WToI64(const std::string& text);

// The own number for a call by ReceiveDevice ("L": the extension's last four
// characters, refused below four). The message for a refusal in *error.
std::string ClickToCallOwnNumber(const std::string& receiveDevice, const std::string& extension,
                                 const std::string& mobile, std::string* error);

// What the window does for its logic.
class IMainWindowHost {
public:
    virtual ~IMainWindowHost() = default;
    virtual WindowHandle Handle() const = 0;
    // The window's serial in the live-window registry (its identity on the wire).
    virtual std::uint32_t Serial() const = 0;
    virtual bool IsShown() const = 0;
    // Shown minimised on the taskbar (SC_MINIMIZE).
    virtual void ShowMinimised() = 0;
    virtual void FlashWindow(int count) = 0;
    // WM_CLOSE: hides the window.
    virtual void CloseWindow() = 0;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void StopTimer(int id) = 0;
    // A menu at the cursor (point null) or at the screen point; the chosen command comes
    // back through OnCommand.
    virtual void PopupMenu(const MenuModel& menu, const int* screenX, const int* screenY) = 0;
    virtual void ApplyTopMost(bool topMost) = 0;
    virtual void ToggleMaximise() = 0;
    virtual void Minimise() = 0;
    virtual void ShowAbout() = 0;
    // Mouse capture and the wait cursor around the list pushes.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // "open" of a folder: the shell's result (above 32 is success).
    virtual int OpenFolder(const std::string& path) = 0;
};

// The input-activity source (the activity thread on the desktop).
class IActivitySource {
public:
    virtual ~IActivitySource() = default;
    virtual bool Start() = 0;
    // Reads and clears the flag.
    virtual bool TakeActivity() = 0;
    // Stops and joins.
    virtual void Stop() = 0;
};
using ActivitySourceFactory = std::function<std::unique_ptr<IActivitySource>()>;
// The desktop's: CHookingThread.
std::unique_ptr<IActivitySource> MakeHookActivitySource();

struct MainWindowServices {
    IChatWindowFactory* chats = nullptr;
    IMessagePopup* popup = nullptr;
    IOptionsDialog* options = nullptr;
    IPasswordDialog* password = nullptr;
    IUserPicker* picker = nullptr;
    ISoftphoneBridge* softphone = nullptr;
    ICollabBridge* collab = nullptr;
};

class CMainWindowLogic : public IChatWindowOwner {
public:
    CMainWindowLogic(COrviAppCore& app, IPageBridge& page, IMainWindowHost& host, MainWindowServices services,
                     ActivitySourceFactory activity);
    ~CMainWindowLogic() override;

    // ---- page ----
    void OnPageCommand(const CStringArray& args);
    bool InitRun();
    void PushMyInfo();
    void PushBuddyList();
    void PushRoomList();
    void PushCompanyList();
    void PushDeptTree(const std::string& compCode);
    void RequestDeptUsers(const std::string& deptCodeText);
    void SearchUsers(const std::string& compCode, const std::string& word);
    void PushRoom(CRoomObj& room, bool addBefore);
    void RefreshRoom(const std::string& roomIdText, bool addBefore);
    void ResetRoomReadCount(std::int64_t roomId) override;
    void UpdateRoomTime(CRoomObj& room);
    void UpdateMyInfoOnPage();
    void SendPageKeyEvent(const std::string& key);
    void StopActivityWatch();
    bool StartPending() const { return startPending_; }

    // ---- server events (a lent packet) ----
    void OnServerPacket(CNvPacket& p);

    // ---- rooms ----
    IChatWindow* OpenChatWindow(const std::string& roomIdText, const std::string& kind, const std::string& members,
                                bool show);
    IChatWindow* FindChatDlgByMembers(const std::string& kind, const CNvUIntArray& ids) const;
    IChatWindow* FindChatDlgByRoom(std::int64_t roomId) const;
    IChatWindow* FindChatDlgBySerial(std::uint32_t serial) const;
    IChatWindow* CreateRoomS(const std::string& seqs);
    IChatWindow* CreateRoomR(const std::string& roomIdText);
    void CloseAllChatWindows();
    const std::vector<IChatWindow*>& ChatWindows() const { return chats_; }
    void OnChatWindowGone(IChatWindow* window) override;
    void OnChatPageCommand(const CStringArray& args) override { OnPageCommand(args); }
    // The buddy invitations: one CMD_BUDDY 1 per sequence, 100 ms apart, on a joinable
    // worker; then one waiting WM_APP_NOTICE 4 (lParam 1) to the window.
    bool StartBuddyInvitations(const std::string& seqs);
    void StopWorkers();

    // ---- menus, timers, keys ----
    void OnCommand(int id);
    void OnTimer(int id);
    void OnRightClick(const HitResult& hit, int screenX, int screenY);
    void OnDoubleClick(const HitResult& hit);
    const HitResult& LastHit() const { return hit_; }
    void SetLastHit(const HitResult& hit) { hit_ = hit; }
    // Enter (13) and Esc (27) from the view or the window: true when taken.
    bool OnKey(int keyCode);
    void OnShareRoom(long long number);
    void SetMyStatus(const std::string& letter, bool tray);
    void ApplyTopMost();
    unsigned IdleTicks() const { return idleTicks_; }
    // The tray's icon and tip for a status ("온라인" 288 / "자리비움" 289).
    std::function<void(int icon, const std::string& tip)> onTrayStatus;

private:
    DirectoryStores Stores() const { return {app_.companies, app_.org, app_.buddies}; }
    int OwnSeq() const { return app_.account.UserSeq(); }
    int Box(const std::string& text, unsigned style = MB_OK);
    int TitleBox(const std::string& text, unsigned style = MB_OK);
    void OnSelection(const std::string& kind);
    void OnClick2Call(const CStringArray& args);
    void RequestLoginInfo();
    void OnPresencePacket(CNvPacket& p);
    void OnBuddyPacket(CNvPacket& p);
    void OnRoomPacket(CNvPacket& p);
    void OnChatPacket(CNvPacket& p);
    void OnProfilePacket(CNvPacket& p);
    void OnVoicePacket(CNvPacket& p);
    void OnUserSearchPacket(CNvPacket& p);
    IChatWindow* FindOneToOneChat(int userSeq) const;
    void SetBuddyStatus(int userSeq, const std::string& pc, const std::string& phone, const std::string& mobile);

    COrviAppCore& app_;
    IPageBridge& page_;
    IMainWindowHost& host_;
    MainWindowServices svc_;
    ActivitySourceFactory activityFactory_;
    std::unique_ptr<IActivitySource> activity_;
    bool startPending_ = true;
    bool timersRunning_ = false;
    unsigned idleTicks_ = 0;
    HitResult hit_;
    std::vector<IChatWindow*> chats_;
    std::vector<std::shared_ptr<CUserObj>> searchResult_;
    WorkerSet workers_;
};

// CMD_BUDDY 21 for a stored buddy: "N" when it is a favourite, else "Y".
void RequestBuddyFavorite(COrviAppCore& app, int userSeq);

// CMD_VOICE 3: two texts and one integer per user while they fit in the packet.
std::unique_ptr<CNvPacket> BuildGroupCallRequest(const std::string& t1, const std::string& t2,
                                                 const CUIntArray& users);
// CMD_SERVICE 4, after the own card; null when the own user is not stored.
std::unique_ptr<CNvPacket> BuildShareRequest(const COrgManger& org, int ownSeq, const std::string& t1,
                                             const std::string& t2, const std::string& t3, const CUIntArray& users);

}  // namespace orvi

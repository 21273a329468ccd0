#pragma once
// CChatDlg: the window of one chat room. A borderless, resizable top-level frame without
// a parent (its own taskbar entry) that frames the chat page (resource 236) with a painted
// title band (room photo, title, member count, presence icons), the transparency slider,
// the window buttons, the room menu button, the input box with its send, file and sticker
// buttons. Its behaviour is CChatWindowLogic's (chat_window_logic.h); this class gives it
// the toolkit. The main window makes it through CChatWindowFactory and hands it the
// packets of its room.
//
// Hooks for the parts built around it:
//  - its file transfers (CChatTransfers, chat_transfers.h), one per window, over the
//    window as IChatTransfersHost: dropped files, the file button, the transfer page
//    commands and file events (through the chat logic);
//  - IChatWindowExtras (below): the room menu, the sticker button, the page start
//    (sticker panel, font), further page commands.

#include <wx/fdrepdlg.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/image.h"
#include "messenger/ui/base_dlg.h"
#include "messenger/ui/opt_common.h"
#include "messenger/windows/chat_transfers.h"
#include "messenger/windows/chat_window_iface.h"
#include "messenger/windows/chat_window_logic.h"
#include "messenger/windows/web_browser.h"

namespace orvi {

class CButtonD;
class CBitmapSlider;
class CChatDlg;

// Control and command ids of the window.
inline constexpr int IDC_CHAT_SLIDER = 1001;
inline constexpr int IDC_CHAT_BAND = 1005;
inline constexpr int IDC_CHAT_CLOSE = 1006;
inline constexpr int IDC_CHAT_MINIMISE = 1007;
inline constexpr int IDC_CHAT_MENU = 1008;
inline constexpr int IDC_CHAT_ROOM_AREA = 1009;
inline constexpr int IDC_CHAT_FILE = 1010;
inline constexpr int IDC_CHAT_STICKER = 1011;
inline constexpr int IDC_CHAT_BROWSER = 1012;
inline constexpr int IDC_CHAT_MAXIMISE = 1023;
inline constexpr int IDC_CHAT_INPUT = 1024;
inline constexpr int IDC_CHAT_SEND = 1025;
inline constexpr int IDC_CHAT_SEPARATOR = 1027;
inline constexpr int IDC_CHAT_COUNT = 1029;
inline constexpr int ID_CHAT_COPY_EVENT = 32830;
inline constexpr int ID_CHAT_DELETE_EVENT = 32831;

// What other parts add to every chat window; each call may do nothing.
class IChatWindowExtras {
public:
    virtual ~IChatWindowExtras() = default;
    // The page has started (after setInfo, before the first event request): the sticker
    // panel, the font.
    virtual void OnPageStart(CChatDlg& window) = 0;
    // The "=" button (never in a receive-only room).
    virtual void OnRoomMenu(CChatDlg& window) = 0;
    // The sticker button, after the receive-only check.
    virtual void OnStickerButton(CChatDlg& window) = 0;
    // A page command; true when taken (the window's own table and the main window's
    // dispatcher never see it then).
    virtual bool OnPageCommand(CChatDlg& window, const CStringArray& args) = 0;
    // A sticker was sent (favourites changed): the page's favourite list.
    virtual void OnStickerSent(CChatDlg& window, const std::string& number, const std::string& name) = 0;
};

// The services a chat window is made with.
struct ChatWindowServices {
    // Makes the window's transfers (none: the window has none).
    std::function<std::unique_ptr<IChatTransfers>(CChatDlg& window)> transfers;
    IChatWindowExtras* extras = nullptr;
    // Hides the new-message pop-up when it shows a message of that room (the window came
    // to the front).
    std::function<void(std::int64_t roomId)> hideNoticeOf;
    FavouriteStickers* favourites = nullptr;
};

class CChatDlg : public CResizeFrame,
                 public MessageTarget,
                 public IChatWindow,
                 public IChatWindowHost,
                 public IChatTransfersHost,
                 public IChatFontTarget {
public:
    CChatDlg(COrviAppCore& app, IChatWindowOwner& owner, ChatWindowServices services);
    ~CChatDlg() override;

    // Before Open: the room (id text, kind, member ids text).
    void SetRoom(const std::string& roomIdText, const std::string& kind, const std::string& memberIds);
    // Loads the page; false when no web view could be made.
    bool Open();

    CChatWindowLogic& Logic() { return *logic_; }
    CWebBrowser2& Browser() { return browser_; }
    wxTextCtrl* Input() const { return input_; }
    COrviAppCore& App() { return app_; }
    const std::string& Title() const { return logic_->View().title; }
    bool ReceiveOnly() const { return receiveOnly_; }
    // The send button / Enter: the input's text goes out.
    void OnSend();
    // The transparency slider's position (0..100) and the alpha it gave.
    void SetTransparency(int position);
    int Alpha() const { return alpha_; }
    // The chat font of the options into the page (the options dialog's change).
    void ApplyFont() override;
    // Page script KeyEvent with the key name (Esc).
    void SendPageKeyEvent(const std::string& key);
    // The event menu at a screen point (the page's right click); `choose` picks the item
    // instead of a shown menu (tests): it gets the enabled state of copy and returns the
    // chosen command id (0: none).
    void ShowEventMenu(const wxPoint& screen, const std::function<int(bool copyEnabled)>& choose = {});
    // The find bar (Ctrl+F) and one search of the page.
    void ShowFind();
    bool FindInPage(const std::string& text, bool backwards = false);
    // The text-measure seam of the title band.
    int MeasureTitle(const std::string& text) const;
    // Title band redraw (title, icons, photo).
    void InvalidateFrame();

    void* NativeWindow() const override { return const_cast<CChatDlg*>(this); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

    // ---- IChatWindow ----
    std::int64_t RoomId() const override { return logic_->RoomId(); }
    std::string RoomKind() const override { return logic_->RoomKind(); }
    CNvUIntArray MemberIds() const override { return logic_->MemberIds(); }
    std::uint32_t Serial() const override { return serial_; }
    bool IsActiveWindow() const override;
    void ShowOrFlash(bool show) override;
    void Flash(int count) override;
    void SetPresence(const std::string& pc, const std::string& mobile) override;
    void OnServerPacket(CNvPacket& packet) override;
    void DestroyWindow() override;

    // ---- IChatWindowHost ----
    void PostClose() override;
    void SendClose() override;
    bool IsActive() const override { return IsActiveWindow(); }
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool IsConnected() const override { return app_.IsConnected(); }
    void Reconnect() override { app_.Connect(); }
    bool SendPacket(std::unique_ptr<CNvPacket> packet) override { return app_.SendPacket(std::move(packet)); }
    void ResetRoomReadCount(std::int64_t roomId) override { owner_.ResetRoomReadCount(roomId); }
    void RequestRoomInfo(const std::string& roomIdText) override { app_.RequestRoomInfo(roomIdText, true, true); }
    void ForwardCommand(const CStringArray& args) override { owner_.OnChatPageCommand(args); }
    void RefreshRoomInfo() override;

    // ---- IChatTransfersHost ----
    std::shared_ptr<CEventObj> FindEvent(int number) const override;
    bool CheckCanSend() override { return logic_->CheckCanSend(); }
    void SendChat(const std::string& content, const std::string& kind) override { logic_->SendChat(content, kind); }
    void OpenImagePreview(const std::string& url, const std::string& fileName, const std::string& cacheKey) override;
    IChatTransfers* Transfers() const { return transfers_.get(); }

    // Flash requests so far (tests).
    int FlashCount() const { return flashes_; }

protected:
    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent& event) override;

private:
    class DropTarget;
    void OnPageCommand(const CStringArray& args);
    void OnClose(wxCloseEvent& e);
    void OnActivate(wxActivateEvent& e);
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftDouble(wxMouseEvent& e);
    void OnButton(int id);
    void OnFind(wxFindDialogEvent& e);
    void OnDropped(const std::vector<std::string>& paths);
    void LoadPresenceIcon(const std::string& file, wxBitmap& icon);
    void TearDown();
    ChatPageInfo PageInfo() const;

    COrviAppCore& app_;
    IChatWindowOwner& owner_;
    ChatWindowServices svc_;
    FavouriteStickers ownFavourites_;
    CWebBrowser2 browser_{WebWindowKind::Chat};
    std::unique_ptr<CChatWindowLogic> logic_;
    std::unique_ptr<IChatTransfers> transfers_;
    std::uint32_t serial_ = 0;
    bool receiveOnly_ = false;
    bool tornDown_ = false;
    int alpha_ = 255;
    int flashes_ = 0;
    bool flashing_ = false;
    bool scrollPending_ = false;
    std::string pc_, mobile_;  // the presence letters drawn
    wxBitmap pcIcon_, mobileIcon_, divider_;
    CImage photo_;
    wxFont titleFont_;
    wxTextCtrl* input_ = nullptr;
    CBitmapSlider* slider_ = nullptr;
    CButtonD* btnSend_ = nullptr;
    CButtonD* btnFile_ = nullptr;
    CButtonD* btnSticker_ = nullptr;
    CButtonD* btnMenu_ = nullptr;
    wxFindReplaceData findData_;
    wxFindReplaceDialog* find_ = nullptr;
};

// The factory the main window makes its chat windows with; by default every window gets
// the program's file transfers (CChatTransfers with the toolkit's dialogs).
class CChatWindowFactory : public IChatWindowFactory {
public:
    explicit CChatWindowFactory(COrviAppCore& app);
    IChatWindow* CreateChatWindow(IChatWindowOwner& owner, const std::string& roomIdText, const std::string& kind,
                                  const std::string& memberIds) override;
    ChatWindowServices services;
    // Called with every new window before it opens (tests, the parts that wire into it).
    std::function<void(CChatDlg&)> onCreated;

private:
    COrviAppCore& app_;
    FavouriteStickers favourites_;
};

}  // namespace orvi

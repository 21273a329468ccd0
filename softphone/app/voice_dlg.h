#pragma once
// CORVIVoiceDlg: the softphone's main window, a skinned 322 x 482 window without caption
// whose class and title are "ORVIVoice". Its top band (40 pixels) holds the minimise and
// hide buttons and drags the window; the band below holds the contacts, dial and
// recent-calls tabs and the menu button; below them one page is shown at a time. It owns
// the tray icon and the incoming-call window, is the receiving end of the messenger link
// (WM_COPYDATA, then WM_MESSENGER_COMMAND to itself) and the target of WM_CALL_STATE.
//
// Other windows reach it through its public operations; other processes through the
// window link (class and title "ORVIVoice").

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/window_link.h"
#include "shared/voice_link.h"
#include "softphone/core/call_controller.h"
#include "softphone/core/softphone_host.h"
#include "softphone/app/gdip_button.h"
#include "softphone/app/skin.h"
#include "softphone/app/tray_icon.h"
#include "softphone/app/voice_pages.h"

namespace orvi::softphone {

// Messages and commands of the main window.
constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr unsigned WM_SHOWWINDOW = 0x0018;
constexpr unsigned IDM_ABOUTBOX = 16;          // the About command
constexpr unsigned IDM_SETTINGS = 17;          // the settings command (no menu item carries it)
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_CLOSE = 0xF060;
constexpr unsigned ID_TRAY_ABOUT = 32772;      // tray menu: About
constexpr unsigned ID_TRAY_EXIT = 32773;       // tray menu: exit
constexpr unsigned kTrayIconId = 251;

// Control ids.
constexpr int IDC_BTN_CONTACTS = 1000;
constexpr int IDC_BTN_DIAL = 1001;
constexpr int IDC_BTN_HISTORY = 1013;
constexpr int IDC_BTN_HIDE = 1014;
constexpr int IDC_BTN_MENU = 1016;
constexpr int IDC_BTN_MINIMIZE = 1018;

// Window size and bands.
constexpr int kMainWidth = 322;
constexpr int kMainHeight = 482;
constexpr int kBandHeight = 40;

class CORVIVoiceDlg : public wxDialog, public MessageTarget, public CallView, public SkinBackground {
public:
    explicit CORVIVoiceDlg(wxWindow* parent = nullptr);
    ~CORVIVoiceDlg() override;

    // Operations of the pages and call windows.
    void DialNumber(int returnPage, const std::string& number, bool noSend, bool allowPrefix);
    void ShowCallPage() override;
    void ShowKeypadPage(int keypadMode, bool disableCancel);
    void ReturnToDialPage();
    void ReturnToHistoryPage();
    void ReturnToContactsPage();
    void ReturnToCallPage();
    // Back to the page GetReturnPage names (the call window's end).
    void ReturnToReturnPage();
    void SetCallerNumber(const std::string& v) { controller_.SetCallerNumber(v); }
    void SetCallerImage(const std::string& v) { controller_.SetCallerImage(v); }
    void SetCallerName(const std::string& v) { controller_.SetCallerName(v); }
    void SetCallerPosition(const std::string& v) { controller_.SetCallerPosition(v); }
    void SetCallerDept(const std::string& v) { controller_.SetCallerDept(v); }
    std::string GetCallerNumber() const { return controller_.Caller().number; }
    std::string GetCallerName() const { return controller_.Caller().name; }
    std::string GetCallerPosition() const { return controller_.Caller().position; }
    std::string GetCallerDept() const { return controller_.Caller().dept; }
    std::string GetIncomingNumber() const { return controller_.Caller().incomingNumber; }
    int GetKeypadMode() const { return controller_.GetKeypadMode(); }
    void SetKeypadMode(int mode) { controller_.SetKeypadMode(mode); }
    int GetCallState() const { return controller_.GetCallState(); }
    int GetReturnPage() const { return controller_.GetReturnPage(); }
    void SetReturnPage(int page) { controller_.SetReturnPage(page); }
    int& GetCallEndedFlag() { return controller_.GetCallEndedFlag(); }
    void SetCallEndedFlag(int flag) { controller_.SetCallEndedFlag(flag); }
    void SendAccept() { controller_.SendAccept(); }
    void SendReject() { controller_.SendReject(); }
    void OpenSettings();

    // The program's run of the window: shows it and runs events until the window ends.
    // (Not the toolkit's ShowModal: hiding the window to the tray must not end it.)
    int RunModal();
    // Ends the run with the given result (Enter: wxID_OK; Esc and closing: wxID_CANCEL).
    void EndMainWindow(int result);
    bool Ended() const { return ended_; }
    int EndResult() const { return result_; }

    CCallController& Controller() { return controller_; }
    // The pages and buttons (null before they exist).
    CVoicePage* CurrentPage() const { return current_; }
    CVoicePage* ContactsPage() const { return contacts_; }
    CDialPage* DialPage() const { return dial_; }
    CVoicePage* HistoryPage() const { return history_; }
    CCallPage* CallPage() const { return call_; }
    CKeypadPage* KeypadPage() const { return keypad_; }
    CIncomingWindow* IncomingWindow() const { return incoming_; }
    CGdipButton* Button(int id) const;
    CTrayIcon& Tray() { return tray_; }
    bool LinkRegistered() const { return link_.IsRegistered(); }
    // The window's picture as its paint and its children's paints compose it.
    wxBitmap RenderWindow();
    // The entries of the main menu (id and label) as the menu button shows them.
    std::vector<std::pair<unsigned, std::string>> MainMenuItems() const;
    // Runs a chosen main-menu command.
    void RunMenuCommand(unsigned id);
    // The main menu and the tray menu as they are shown. The toolkit's menus hold only
    // ids below 32767, which the commands' numbers (SC_CLOSE, 32772, 32773) are not, so
    // each command gets a menu id of its own and maps back with CommandForMenuId.
    wxMenu* BuildMainMenu() const;
    static wxMenu* BuildTrayMenu();
    // Hides the window into the tray; without a tray it is minimised instead.
    void HideToTray();
    // How often it was minimised for want of a tray (tests).
    int NoTrayMinimises() const { return noTrayMinimises_; }
    static int MenuIdForCommand(unsigned command);
    // The command of a menu id; 0 for an id no menu of this window gave out.
    static unsigned CommandForMenuId(int menuId);

    // MessageTarget.
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<wxWindow*>(static_cast<const wxWindow*>(this)); }

    // CallView.
    void SendCallState(unsigned code) override;
    void RestoreAndShow() override;
    bool HasIncomingWindow() const override { return incoming_ != nullptr; }
    void CloseIncomingWindow() override;
    void OpenIncomingWindow() override;
    void SetIncomingCallerImage(const std::string& path) override;
    void SetCallWindowLook(CallWindowLook look) override;
    void EndCallFromKeypad() override;
    void DialOnDialPage(const std::string& number, bool noSend, bool allowPrefix) override;
    bool IsHistoryPageCurrent() const override { return current_ && current_ == history_; }
    void NotifyHistoryPage() override;

    // SkinBackground.
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

private:
    // The set-up's steps, in their order.
    void SetUp();
    void SetUpIcons();
    void SetUpFrame();
    void SetUpButtons();
    void SetUpPages();
    void BindEvents();
    void StartTimers();
    void Announce();  // the window link and the start record
    struct ButtonPlace;
    static const ButtonPlace* ButtonPlaces(std::size_t& count);
    void SetCurrentPage(CVoicePage* page);
    void ShowTabButtons(bool show);
    void EnableTabButtons();
    void EnsureCallPage();
    void PlaceIncomingWindow();
    void OnCopyData(const COPYDATASTRUCT* block);
    void OnMessengerCommand();
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouse);
    void OnSysCommand(unsigned command);
    void ShowMainMenu();
    void OnTimer(wxTimerEvent&);
    void OnResendTimer();

    void OnPaint(wxPaintEvent&);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    void OnActivate(wxActivateEvent&);
    void OnCloseWindow(wxCloseEvent&);
    void OnMove(wxMoveEvent&);
    void OnCharHook(wxKeyEvent&);
    void OnButton(wxCommandEvent&);

    CCallController controller_;
    VoiceLinkInbox inbox_;
    WindowLinkEndpoint link_;
    CTrayIcon tray_;
    int noTrayMinimises_ = 0;
    wxImage bandTop_, bandBottom_;
    CGdipButton* hide_ = nullptr;
    CGdipButton* minimize_ = nullptr;
    CGdipButton* tabContacts_ = nullptr;
    CGdipButton* tabDial_ = nullptr;
    CGdipButton* tabHistory_ = nullptr;
    CGdipButton* menu_ = nullptr;
    CVoicePage* current_ = nullptr;
    CVoicePage* contacts_ = nullptr;
    CDialPage* dial_ = nullptr;
    CVoicePage* history_ = nullptr;
    CCallPage* call_ = nullptr;
    CKeypadPage* keypad_ = nullptr;
    CIncomingWindow* incoming_ = nullptr;
    std::string presetNumber_;
    unsigned callPageSerial_ = 0;  // the controller's CallSerial when the call page was last filled
    wxTimer autoHideTimer_;  // 1000
    int autoHideTicks_ = -1;
    wxTimer presetTimer_;    // 1001
    wxTimer resendTimer_;    // the start record again while the identity is empty
    StartRecordResender resender_;
    wxEventLoopBase* loop_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
    bool dragging_ = false;
    wxPoint dragOffset_;
};

// Makes the toolkit's application object, runs the main window modally and cleans up;
// false when no display could be opened.
bool RunMainWindow(int argc, char** argv);

// The application object's host on this toolkit: RunMainWindow.
SoftphoneHost& WxSoftphoneHost();

}  // namespace orvi::softphone

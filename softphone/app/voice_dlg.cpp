/*
 * Runs the softphone's main window, a skinned frame whose pages take turns as current_, with a
 * tray icon and a separate window for incoming calls. Construction builds the window, buttons and
 * pages, binds events, starts timers and then announces the program to the messenger. Clicks
 * switch pages directly, while messenger, tray and engine messages enter through OnWindowMessage;
 * call states go on to controller_, which acts on the window through the CallView methods.
 * RunModal loops until EndMainWindow stores a result, and RunMainWindow surrounds that with the
 * toolkit's start and cleanup.
 */
#include "softphone/app/voice_dlg.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/iconbndl.h>
#include <wx/init.h>
#include <wx/menu.h>

#include <chrono>
#include <cstdio>

#include "platform/exit_signals.h"
#include "platform/gui/wx_platform.h"
#include "softphone/app/about_dlg.h"
#include "softphone/app/settings_dlg.h"
#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

constexpr int kTimerAutoHide = 1000;
constexpr int kTimerPreset = 1001;
constexpr int kTimerResend = 1002;
constexpr int kResendTickMs = 1000;
const wxColour kTabBand(62, 55, 114);

// The steady clock does not jump when the system time is changed, so differences between two
// readings can be used for the resend timing. A single reading has no meaning as a date.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CORVIVoiceDlg::CORVIVoiceDlg(wxWindow* parent)
    : controller_(theApp, *this), inbox_(WindowHandle(), WM_MESSENGER_COMMAND) {
    // Tells the toolkit that OnPaint draws the whole background, so it is not erased beforehand.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, kSoftphoneWindowTitle, wxDefaultPosition, wxSize(kMainWidth, kMainHeight),
           wxBORDER_SIMPLE | wxMINIMIZE_BOX | wxCLIP_CHILDREN, kSoftphoneWindowClass);
    // The window has its handle only after Create; until here the inbox held the empty one from
    // the initialiser list.
    inbox_.SetOwner(GetTargetHandle(), WM_MESSENGER_COMMAND);
    SetUp();
}

CORVIVoiceDlg::~CORVIVoiceDlg() {
    DetachHandle();
    link_.Unregister();
    autoHideTimer_.Stop();
    presetTimer_.Stop();
    resendTimer_.Stop();
    if (incoming_) {
        // Toolkit windows are released through Destroy, not delete, and the pointer is cleared
        // because the window may not be used afterwards.
        incoming_->Destroy();
        incoming_ = nullptr;
    }
    tray_.RemoveIcon();
}

// The six image buttons of the bands: standard and alternate image, place and size.
struct CORVIVoiceDlg::ButtonPlace {
    int id;
    // A pointer to member lets SetUpButtons fill the six named fields in one loop and lets Button
    // read them back by id.
    CGdipButton* CORVIVoiceDlg::*button;
    int stdImage, altImage;
    int x, y, w, h;
};

// Places are client pixels. The minimise button ends at 258 + 24 = 282, where the hide button
// starts; the three tabs cover x 0 to 240 at y 40, and the menu button covers 280 to 320 in the
// same band.
const CORVIVoiceDlg::ButtonPlace* CORVIVoiceDlg::ButtonPlaces(std::size_t& count) {
    static const ButtonPlace kPlaces[] = {
        {IDC_BTN_MINIMIZE, &CORVIVoiceDlg::minimize_, 147, 148, 258, 10, 24, 24},
        {IDC_BTN_HIDE, &CORVIVoiceDlg::hide_, 150, 149, 282, 10, 24, 24},
        {IDC_BTN_CONTACTS, &CORVIVoiceDlg::tabContacts_, 176, 175, 0, 40, 80, 40},
        {IDC_BTN_DIAL, &CORVIVoiceDlg::tabDial_, 178, 177, 80, 40, 80, 40},
        {IDC_BTN_HISTORY, &CORVIVoiceDlg::tabHistory_, 180, 179, 160, 40, 80, 40},
        {IDC_BTN_MENU, &CORVIVoiceDlg::menu_, 145, 146, 280, 40, 40, 40},
    };
    count = sizeof kPlaces / sizeof *kPlaces;
    return kPlaces;
}

// The order matters: handlers are bound before the timers that need them start, and Announce runs
// last so that the pages and the tray exist when an answer to the start record is handled.
void CORVIVoiceDlg::SetUp() {
    SetUpIcons();
    SetUpFrame();
    SetUpButtons();
    SetUpPages();
    BindEvents();
    StartTimers();
    Announce();
}

void CORVIVoiceDlg::SetUpIcons() {
    // Icons of the window and the tray.
    wxIconBundle icons;
    // A size that cannot be loaded is left out, and the window keeps its default icon if none can.
    for (int size : {16, 32, 48}) {
        const wxIcon icon = LoadAppIcon(size);
        if (icon.IsOk()) icons.AddIcon(icon);
    }
    if (!icons.IsEmpty()) SetIcons(icons);

    // The tray icon. A desktop without a tray does not stop the window: the softphone
    // then runs without its icon, minimises where it would hide into the tray, and keeps
    // the tray menu's items in its own menu (About, close).
    tray_.SetMenuProvider([] { return BuildTrayMenu(); });
    if (tray_.Create(this, WM_TRAY_NOTIFY, "ORVIVoice", wxIcon(), kTrayIconId)) {
        tray_.SetIcon(LoadAppIcon(16));
    } else {
        theApp.WriteLog("tray icon could not be created; running without it");
    }
}

void CORVIVoiceDlg::SetUpFrame() {
    SetTitle(kSoftphoneWindowTitle);
    // (A resize of the window to the size it already has would keep GTK from drawing
    // its children: only a real difference is applied.)
    if (GetClientSize() != wxSize(kMainWidth, kMainHeight)) SetSize(GetSize() + wxSize(kMainWidth, kMainHeight) - GetClientSize());
    Centre();

    bandTop_ = LoadSkinImage("IDP_BG_TOP");
    bandBottom_ = LoadSkinImage("IDP_BG_BOTTOM");
}

void CORVIVoiceDlg::SetUpButtons() {
    std::size_t count = 0;
    const ButtonPlace* places = ButtonPlaces(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ButtonPlace& p = places[i];
        // The window is the button's parent, so the toolkit deletes the button with it; the fields
        // are plain pointers that own nothing.
        auto* button = new CGdipButton(this, p.id, wxEmptyString, wxPoint(p.x, p.y), wxSize(p.w, p.h));
        button->LoadStdImage(p.stdImage, "PNG");
        button->LoadAltImage(p.altImage, "PNG");
        this->*p.button = button;
    }
}

// Pages sit at y 80, below the two 40 pixel bands. The history page is the one shown at the start;
// the call and keypad pages are made later, when first needed.
void CORVIVoiceDlg::SetUpPages() {
    const wxPoint pagePos(0, 80);
    const wxSize pageSize(322, 415);
    auto& make = PageFactories();
    contacts_ = make.contacts(this, pagePos, pageSize);
    contacts_->Hide();
    dial_ = make.dial(this, pagePos, pageSize);
    dial_->Hide();
    history_ = make.history(this, pagePos, pageSize);
    history_->Show();
    current_ = history_;
    history_->SetFocus();
}

void CORVIVoiceDlg::BindEvents() {
    Bind(wxEVT_PAINT, &CORVIVoiceDlg::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &CORVIVoiceDlg::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &CORVIVoiceDlg::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CORVIVoiceDlg::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CORVIVoiceDlg::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CORVIVoiceDlg::OnCaptureLost, this);
    Bind(wxEVT_ACTIVATE, &CORVIVoiceDlg::OnActivate, this);
    Bind(wxEVT_CLOSE_WINDOW, &CORVIVoiceDlg::OnCloseWindow, this);
    Bind(wxEVT_MOVE, &CORVIVoiceDlg::OnMove, this);
    Bind(wxEVT_CHAR_HOOK, &CORVIVoiceDlg::OnCharHook, this);
    // Button clicks are command events that travel up from the child windows, so this single
    // binding receives them for the whole window.
    Bind(wxEVT_BUTTON, &CORVIVoiceDlg::OnButton, this);
    Bind(wxEVT_TIMER, &CORVIVoiceDlg::OnTimer, this);
}

void CORVIVoiceDlg::StartTimers() {
    autoHideTimer_.SetOwner(this, kTimerAutoHide);
    presetTimer_.SetOwner(this, kTimerPreset);
    resendTimer_.SetOwner(this, kTimerResend);
    // The 1 ms timer puts dialling off until the event loop is running, instead of dialling from
    // inside the constructor.
    if (!presetNumber_.empty()) presetTimer_.Start(1);
    // A missing or non-numeric setting reads as 0 and leaves auto-hide off.
    if (std::atoi(ReadProfileText("GENERAL_SETTINGS", "AUTO_HIDE").c_str()) != 0) autoHideTimer_.Start(1);
}

void CORVIVoiceDlg::Announce() {
    // Findable by the messenger before the start record goes out, so its answer arrives.
    if (!link_.Register(kSoftphoneWindowClass, kSoftphoneWindowTitle, GetTargetHandle()))
        theApp.WriteLog("the window link could not be registered");

    controller_.SendStart();
    // The first send is recorded here so that the resender counts its waiting time from it.
    resender_.MarkSent(NowMs(), IsMessengerPresent());
    resendTimer_.Start(kResendTickMs);
}

void CORVIVoiceDlg::OnTimer(wxTimerEvent& e) {
    switch (e.GetId()) {
        case kTimerAutoHide:
            // Hidden at the first tick after the window became visible. The toolkit
            // marks a window shown again when its first map arrives late, so the
            // timer watches a few more ticks before it stops.
            if (IsShown() && !IsIconized()) {
                HideToTray();
                // Each hide restarts the count. With the window staying hidden, the 50 ms ticks
                // then raise it from 1 to 6, and the sixth, about 300 ms later, stops the timer.
                // If the window reappears in between, it is hidden again and the count starts
                // over. A negative count is not advanced, so such ticks just keep waiting.
                autoHideTicks_ = 0;
                autoHideTimer_.Start(50);
            } else if (autoHideTicks_ >= 0 && ++autoHideTicks_ >= 6) {
                autoHideTimer_.Stop();
            }
            break;
        case kTimerPreset:
            // The timer repeats by default; without this stop the number would be dialled again at
            // each tick.
            presetTimer_.Stop();
            if (dial_) dial_->SetNumberAndDial(presetNumber_);
            break;
        case kTimerResend:
            OnResendTimer();
            break;
    }
}

// Ticks arrive once a second, but a tick is only a chance to send: resender_ decides from the
// time, the identity and the messenger's presence. Once the identity is known the timer has no
// more work and stops.
void CORVIVoiceDlg::OnResendTimer() {
    if (theApp.IdentityKnown()) {
        resendTimer_.Stop();
        return;
    }
    if (resender_.Tick(NowMs(), theApp.IdentityKnown(), IsMessengerPresent()))
        controller_.ResendStart(resender_.LogThisResend());
}

// Searches the same table that created the buttons, so Button(IDC_BTN_DIAL) gives tabDial_. An id
// outside the table gives nullptr, which callers must expect.
CGdipButton* CORVIVoiceDlg::Button(int id) const {
    std::size_t count = 0;
    const ButtonPlace* places = ButtonPlaces(count);
    for (std::size_t i = 0; i < count; ++i)
        if (places[i].id == id) return this->*places[i].button;
    return nullptr;
}

// ---- pages ----

void CORVIVoiceDlg::SetCurrentPage(CVoicePage* page) {
    if (!page) return;
    // The old page is hidden only if it is a different one, so choosing the page already on view
    // does not make it vanish and return.
    if (current_ && current_ != page) current_->Hide();
    page->Show();
    current_ = page;
}

// The call and keypad pages begin at y 40, over the tab band, so ShowCallPage and ShowKeypadPage
// hide these four buttons and the returns to the dial, history and contacts pages bring them back.
// The two buttons in the top band are not touched.
void CORVIVoiceDlg::ShowTabButtons(bool show) {
    for (CGdipButton* b : {tabContacts_, tabDial_, tabHistory_, menu_})
        if (b) b->Show(show);
}

void CORVIVoiceDlg::EnableTabButtons() {
    for (CGdipButton* b : {tabContacts_, tabDial_, tabHistory_, menu_})
        if (b) b->Enable();
}

// Builds the call page on first use and leaves it hidden, so preparing it does not change what the
// user sees. Callers use call_ without a null check straight after this.
void CORVIVoiceDlg::EnsureCallPage() {
    if (!call_) {
        call_ = PageFactories().call(this, wxPoint(0, 40), wxSize(322, 429));
        call_->Hide();
    }
}

void CORVIVoiceDlg::DialNumber(int returnPage, const std::string& number, bool noSend, bool allowPrefix) {
    controller_.DialNumber(returnPage, number, noSend, allowPrefix);
}

void CORVIVoiceDlg::DialOnDialPage(const std::string& number, bool noSend, bool allowPrefix) {
    if (!dial_) return;
    dial_->SetNumber(number);
    dial_->Dial(noSend, allowPrefix);
}

void CORVIVoiceDlg::ShowCallPage() {
    if (current_ && current_ != call_) current_->Hide();
    EnsureCallPage();
    // The call page fills only its empty texts: a new call first drops the earlier one's.
    if (callPageSerial_ != controller_.CallSerial()) {
        call_->ResetCallInfo();
        // Remembering the serial limits the reset to once per call: showing the page again during
        // the same call keeps the texts it already has.
        callPageSerial_ = controller_.CallSerial();
    }
    const CallerInfo& c = controller_.Caller();
    call_->SetImagePath(c.Picture());
    call_->SetCallInfo(c.name, c.position, c.dept, c.number);
    call_->Show();
    current_ = call_;
    ShowTabButtons(false);
}

void CORVIVoiceDlg::ShowKeypadPage(int keypadMode, bool disableCancel) {
    if (current_ && current_ != keypad_) current_->Hide();
    controller_.SetKeypadMode(keypadMode);
    if (!keypad_) {
        const wxSize client = GetClientSize();
        // Fills the client area below the 40 pixel top band.
        keypad_ = PageFactories().keypad(this, wxPoint(0, 40), wxSize(client.x, client.y - 40));
        if (disableCancel) keypad_->DisableCancel();
    } else if (keypad_->NeedsRebuild()) {
        keypad_->Rebuild();
        if (disableCancel) keypad_->DisableCancel();
    }
    keypad_->Show();
    current_ = keypad_;
    ShowTabButtons(false);
}

void CORVIVoiceDlg::ReturnToDialPage() {
    SetCurrentPage(dial_);
    ShowTabButtons(true);
}

void CORVIVoiceDlg::ReturnToHistoryPage() {
    SetCurrentPage(history_);
    ShowTabButtons(true);
}

void CORVIVoiceDlg::ReturnToContactsPage() {
    SetCurrentPage(contacts_);
    ShowTabButtons(true);
}

void CORVIVoiceDlg::ReturnToCallPage() {
    EnsureCallPage();
    SetCurrentPage(call_);
}

// Return codes other than history and contacts lead to the dial page, so there is always a page to
// go back to.
void CORVIVoiceDlg::ReturnToReturnPage() {
    switch (controller_.GetReturnPage()) {
        case kReturnHistory: ReturnToHistoryPage(); break;
        case kReturnContacts: ReturnToContactsPage(); break;
        default: ReturnToDialPage(); break;
    }
}

void CORVIVoiceDlg::OpenSettings() {
    {
        // The inner block ends the dialog's life before the dial page redraws its number, so the
        // refresh comes after the settings window is gone.
        CEnvSetDlg settings(this);
        settings.ShowModal();
    }
    if (dial_) dial_->RefreshNumberDisplay();
}

// ---- CallView ----

void CORVIVoiceDlg::SendCallState(unsigned code) { OnWindowMessage(WM_CALL_STATE, code, 0); }

// Covers both ways the window can be out of sight: minimised, which Iconize(false) undoes, and
// hidden to the tray, which Show undoes.
void CORVIVoiceDlg::RestoreAndShow() {
    if (IsIconized()) Iconize(false);
    Show(true);
}

void CORVIVoiceDlg::CloseIncomingWindow() {
    if (!incoming_) return;
    incoming_->Destroy();
    incoming_ = nullptr;
}

void CORVIVoiceDlg::PlaceIncomingWindow() {
    if (!incoming_) return;
    const wxPoint pos = GetPosition();
    // Lays the incoming window over the page area, 1 pixel in and 42 down: with the main window at
    // (100, 100) it goes to (101, 142). OnMove calls this again for each move, so the two windows
    // travel together.
    incoming_->SetSize(pos.x + 1, pos.y + 42, 320, 428);
    incoming_->Refresh();
}

void CORVIVoiceDlg::OpenIncomingWindow() {
    incoming_ = PageFactories().incoming(this);
    incoming_->SetCallerImage(controller_.Caller().callerPicture);
    // Placed before it is shown, so it does not first appear somewhere else.
    PlaceIncomingWindow();
    incoming_->Show();
}

void CORVIVoiceDlg::SetIncomingCallerImage(const std::string& path) {
    if (incoming_) incoming_->SetCallerImage(path);
}

void CORVIVoiceDlg::SetCallWindowLook(CallWindowLook look) {
    // A look can be set before the call page has ever been shown, so the page is made here if
    // needed.
    EnsureCallPage();
    call_->SetLook(look);
}

void CORVIVoiceDlg::EndCallFromKeypad() {
    EnsureCallPage();
    call_->EndFromKeypad();
}

void CORVIVoiceDlg::NotifyHistoryPage() {
    if (history_) history_->OnPageShown(true);
}

// ---- messages ----

LRESULT CORVIVoiceDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA:
            OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            return 0;
        case WM_MESSENGER_COMMAND:
            OnMessengerCommand();
            return 0;
        case WM_CALL_STATE:
            // 1040 from the engine adapter carries the caller's number (valid while handled).
            controller_.OnCallState(static_cast<unsigned>(wParam),
                                    wParam == CALL_STATE_INCOMING ? reinterpret_cast<const std::string*>(lParam)
                                                                  : nullptr);
            return 0;
        case WM_TRAY_NOTIFY:
            return OnTrayNotify(wParam, lParam);
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<unsigned>(wParam));
            return 0;
        case WM_COMMAND: {
            // A command chosen from the tray menu arrives with its menu id.
            unsigned command = CommandForMenuId(static_cast<int>(wParam));
            // CommandForMenuId gives 0 for a number outside the menu range, and such a wParam is
            // then taken as the command itself. So 20004 and the plain ID_TRAY_ABOUT value both
            // reach the next line as ID_TRAY_ABOUT.
            if (command == 0) command = static_cast<unsigned>(wParam);
            // The about box is modal, so it is posted as a later message instead of being run
            // inside this one.
            if (command == ID_TRAY_ABOUT) PostToWindow(GetTargetHandle(), WM_SYSCOMMAND, IDM_ABOUTBOX);
            else if (command == ID_TRAY_EXIT) Close();
            return 0;
        }
        case WM_CLOSE:
            Close();
            return 0;
        // The messenger's show and move, over the window link.
        case WM_LINK_SHOW:
            RestoreAndShow();
            Raise();
            return 0;
        case WM_LINK_MOVE:
            // wParam is unsigned; going through a signed type of pointer width keeps a negative x,
            // such as -100 on a screen to the left, intact.
            Move(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
            return 0;
        default:
            return 0;
    }
}

// Only stores and logs the record. The command runs later, when WM_MESSENGER_COMMAND, the message
// the inbox was set up with, makes OnMessengerCommand take it. A block the inbox does not accept
// is dropped without a log entry.
void CORVIVoiceDlg::OnCopyData(const COPYDATASTRUCT* block) {
    VOICE_LINK_DATA copy;
    if (!inbox_.Accept(block, &copy)) return;
    theApp.WriteLog(RecvLogText(copy));
}

void CORVIVoiceDlg::OnMessengerCommand() {
    VOICE_LINK_DATA record;
    if (!inbox_.Take(record)) return;
    controller_.OnMessengerCommand(record);
}

LRESULT CORVIVoiceDlg::OnTrayNotify(WPARAM id, LPARAM mouse) {
    // Returns 0 for another icon's id and 1 for this icon's, whether or not the mouse action had
    // an effect.
    if (id != kTrayIconId) return 0;
    if (mouse == WM_RBUTTONUP) {
        std::unique_ptr<wxMenu> menu(BuildTrayMenu());
        Raise();
        tray_.PopupMenu(menu.get());
    } else if (mouse == WM_LBUTTONDBLCLK) {
        // HideToTray hides the incoming window along with the main one, so a waiting call has to
        // be brought back here too.
        if (incoming_) incoming_->Show();
        RestoreAndShow();
        Raise();
    }
    return 1;
}

void CORVIVoiceDlg::OnSysCommand(unsigned command) {
    // The low four bits of a system command are reserved for the system and must be masked off
    // before comparing: 0xF063 counts as 0xF060.
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.ShowModal();
    } else if ((command & 0xFFF0) == SC_CLOSE) {
        Close();
    } else if ((command & 0xFFF0) == SC_MINIMIZE) {
        Iconize(true);
    }
}

// An id of 0 marks a separator, which BuildMainMenu turns into a real one. The about entry is left
// out when its text is empty, while the separator and the close entry stay.
std::vector<std::pair<unsigned, std::string>> CORVIVoiceDlg::MainMenuItems() const {
    std::vector<std::pair<unsigned, std::string>> items;
    const std::string about = theApp.LoadText(5001);
    if (!about.empty()) items.emplace_back(IDM_ABOUTBOX, about);
    items.emplace_back(0, "");  // separator
    items.emplace_back(SC_CLOSE, theApp.LoadText(5046));
    return items;
}

void CORVIVoiceDlg::RunMenuCommand(unsigned id) {
    switch (id) {
        case IDM_ABOUTBOX: PostToWindow(GetTargetHandle(), WM_SYSCOMMAND, IDM_ABOUTBOX); break;
        case SC_CLOSE: Close(); break;
        case SC_MINIMIZE: Iconize(true); break;
        case IDM_SETTINGS: OpenSettings(); break;
        default: break;
    }
}

namespace {
// Menu items get ids counted from this base, because system commands such as SC_CLOSE (0xF060) lie
// above 32767, the highest id the toolkit accepts.
constexpr int kMenuIdBase = 20000;
// Every command a menu of the main window carries, by its menu id's offset.
const unsigned kMenuCommands[] = {IDM_ABOUTBOX, SC_CLOSE, SC_MINIMIZE, IDM_SETTINGS, ID_TRAY_ABOUT, ID_TRAY_EXIT};
}  // namespace

// The id is the base plus the place in kMenuCommands: SC_CLOSE, at index 1, becomes 20001, and
// CommandForMenuId turns 20001 back. A command missing from the table gets wxID_NONE, so a new
// menu entry needs a table entry as well.
int CORVIVoiceDlg::MenuIdForCommand(unsigned command) {
    for (std::size_t i = 0; i < sizeof kMenuCommands / sizeof *kMenuCommands; ++i)
        if (kMenuCommands[i] == command) return kMenuIdBase + static_cast<int>(i);
    return wxID_NONE;
}

// Ids outside the table give 0: with six commands, 20005 is the last valid one and 20006 is not.
unsigned CORVIVoiceDlg::CommandForMenuId(int menuId) {
    const int i = menuId - kMenuIdBase;
    if (i < 0 || i >= static_cast<int>(sizeof kMenuCommands / sizeof *kMenuCommands)) return 0;
    return kMenuCommands[i];
}

// The menu is newly allocated at each call and belongs to the caller; ShowMainMenu holds it in a
// unique_ptr.
wxMenu* CORVIVoiceDlg::BuildMainMenu() const {
    auto* menu = new wxMenu;
    for (const auto& [id, label] : MainMenuItems()) {
        if (id == 0) menu->AppendSeparator();
        else menu->Append(MenuIdForCommand(id), wxString::FromUTF8(label));
    }
    return menu;
}

wxMenu* CORVIVoiceDlg::BuildTrayMenu() {
    auto* menu = new wxMenu;
    menu->Append(MenuIdForCommand(ID_TRAY_ABOUT), wxString::FromUTF8(u8"ORVIVoice 정보"));
    menu->AppendSeparator();
    menu->Append(MenuIdForCommand(ID_TRAY_EXIT), wxString::FromUTF8(u8"종료"));
    return menu;
}

void CORVIVoiceDlg::ShowMainMenu() {
    std::unique_ptr<wxMenu> menu(BuildMainMenu());
    // The popup wants client coordinates, hence the conversion of the mouse's screen position.
    // Dismissing the menu gives wxID_NONE, and nothing runs.
    const int chosen = GetPopupMenuSelectionFromUser(*menu, ScreenToClient(wxGetMousePosition()));
    if (chosen != wxID_NONE) RunMenuCommand(CommandForMenuId(chosen));
}

void CORVIVoiceDlg::HideToTray() {
    if (!tray_.Enabled()) {
        // No tray to come back from: the window goes to the task bar instead.
        ++noTrayMinimises_;
        Iconize(true);
        return;
    }
    if (incoming_) incoming_->Hide();
    Hide();
}

void CORVIVoiceDlg::OnButton(wxCommandEvent& e) {
    switch (e.GetId()) {
        case IDC_BTN_HIDE:
            HideToTray();
            break;
        case IDC_BTN_MINIMIZE:
            Iconize(true);
            break;
        case IDC_BTN_CONTACTS:
            SetCurrentPage(contacts_);
            break;
        case IDC_BTN_DIAL:
            SetCurrentPage(dial_);
            EnableTabButtons();
            break;
        case IDC_BTN_HISTORY:
            SetCurrentPage(history_);
            break;
        case IDC_BTN_MENU:
            ShowMainMenu();
            break;
        default:
            // Lets a button this window does not know go on to other handlers.
            e.Skip();
            break;
    }
}

// ---- window events ----

void CORVIVoiceDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // White covers the whole client first; the tab band and the two images go over it, so they
    // must be drawn afterwards.
    dc.DrawRectangle(0, 0, kMainWidth, kMainHeight);
    dc.SetBrush(wxBrush(kTabBand));
    dc.DrawRectangle(0, kBandHeight, kMainWidth, kBandHeight);
    DrawImage(dc, bandTop_, 0, 0, kMainWidth, kBandHeight);
    DrawImage(dc, bandBottom_, 0, 469, kMainWidth, 13);
}

void CORVIVoiceDlg::OnPaint(wxPaintEvent&) {
    // The paint context is created even when nothing will be drawn, because a paint handler must
    // create one for the toolkit to regard the area as repainted.
    wxPaintDC dc(this);
    if (IsIconized()) return;
    DrawSkinBackground(dc, wxRect(0, 0, kMainWidth, kMainHeight));
}

// Composes the window in a bitmap without the screen: the background first, then each visible
// image button and page through its own Render. Other kinds of child are not drawn, and top-level
// children such as the incoming window are left out.
wxBitmap CORVIVoiceDlg::RenderWindow() {
    const wxSize size = GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    DrawSkinBackground(dc, wxRect(wxPoint(0, 0), size));
    for (wxWindow* child : GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const wxPoint pos = child->GetPosition();
        // Moving the origin lets the child draw from its own (0, 0), and the clipping keeps it
        // within its size.
        dc.SetDeviceOrigin(pos.x, pos.y);
        dc.SetClippingRegion(wxPoint(0, 0), child->GetSize());
        if (auto* button = dynamic_cast<CGdipButton*>(child)) button->Render(dc);
        else if (auto* page = dynamic_cast<CVoicePage*>(child)) page->Render(dc);
        // Clipping regions intersect with the one already set, so leaving this one would cut off
        // the next child.
        dc.DestroyClippingRegion();
    }
    dc.SetDeviceOrigin(0, 0);
    // The bitmap must be released from the memory context before it can be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

void CORVIVoiceDlg::OnLeftDown(wxMouseEvent& e) {
    // The top band drags the window.
    const wxPoint p = e.GetPosition();
    if (p.x >= 0 && p.x < 320 && p.y >= 0 && p.y < kBandHeight) {
        dragging_ = true;
        // Keeps the distance from the window's corner to the mouse: with the mouse at (510, 215)
        // and the window at (500, 200) it is (10, 15). When the mouse reaches (530, 225), OnMotion
        // moves the window to (520, 210).
        dragOffset_ = wxGetMousePosition() - GetPosition();
        // With the mouse captured, motion and the button's release still arrive when the pointer
        // leaves the window.
        if (!HasCapture()) CaptureMouse();
    }
    e.Skip();
}

void CORVIVoiceDlg::OnLeftUp(wxMouseEvent& e) {
    if (dragging_) {
        dragging_ = false;
        if (HasCapture()) ReleaseMouse();
    }
    e.Skip();
}

void CORVIVoiceDlg::OnMotion(wxMouseEvent& e) {
    if (dragging_ && e.LeftIsDown()) Move(wxGetMousePosition() - dragOffset_);
    e.Skip();
}

// The capture is already gone when this arrives, so the drag just ends without a ReleaseMouse.
void CORVIVoiceDlg::OnCaptureLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

void CORVIVoiceDlg::OnActivate(wxActivateEvent& e) {
    e.Skip();
    if (e.GetActive() && current_) current_->SetFocus();
}

// The event is not skipped, so the toolkit does not destroy the window, which lives on
// RunMainWindow's stack. Closing only takes away the tray icon and ends the loop.
void CORVIVoiceDlg::OnCloseWindow(wxCloseEvent&) {
    tray_.RemoveIcon();
    EndMainWindow(wxID_CANCEL);
}

void CORVIVoiceDlg::OnMove(wxMoveEvent& e) {
    PlaceIncomingWindow();
    e.Skip();
}

void CORVIVoiceDlg::OnCharHook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    const bool escape = key == WXK_ESCAPE;
    // The current page has first claim on Enter and Esc; skipping the event lets the key reach it
    // in the normal way.
    if ((!enter && !escape) || (current_ && current_->HandlesKey(key))) {
        e.Skip();
        return;
    }
    // Enter and Esc end the main window (and with it the program), as OK and Cancel do.
    EndMainWindow(enter ? wxID_OK : wxID_CANCEL);
}

int CORVIVoiceDlg::RunModal() {
    // If the window was ended before the loop began, the stored result is returned without showing
    // it.
    if (ended_) return result_;
    Show();
    wxGUIEventLoop loop;
    loop_ = &loop;
    loop.Run();
    // The loop is a local object, so the pointer must not outlive it; EndMainWindow tests loop_
    // before using it.
    loop_ = nullptr;
    return result_;
}

// The first caller decides the result: after Enter has stored wxID_OK, a following close does not
// turn it into wxID_CANCEL.
void CORVIVoiceDlg::EndMainWindow(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    if (incoming_) incoming_->Hide();
    Hide();
    // A box's own loop may be running above ours (the window closed while a box was open):
    // ours then ends when that one has.
    if (loop_) loop_->ScheduleExit(result);
}

// ---- the program's run ----

namespace {

class CVoiceWxApp : public wxApp {
public:
    bool OnInit() override {
        InstallWxPlatform();
        wxInitAllImageHandlers();
        return true;
    }
    int OnExit() override {
        ShutdownWxPlatform();
        return 0;
    }
};

}  // namespace

bool RunMainWindow(int argc, char** argv) {
    static char name[] = "ORVIVoice";
    char* fallback[] = {name, nullptr};
    // The toolkit expects at least a program name, so an empty argument list is replaced by one
    // holding just that name and the closing null.
    if (argc <= 0 || !argv) {
        argc = 1;
        argv = fallback;
    }
    // The toolkit takes over the application object; wxEntryCleanup deletes it.
    wxApp::SetInstance(new CVoiceWxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "ORVIVoice: cannot open the display\n");
        return false;
    }
    if (!wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return false;
    }
    {
        // The block destroys the window before OnExit and wxEntryCleanup take down the platform
        // layer and the toolkit it depends on.
        CORVIVoiceDlg dlg(nullptr);
        wxTheApp->SetTopWindow(&dlg);
        // SIGTERM, SIGINT and SIGHUP close the main window as its close box does.
        InstallExitSignals([window = dlg.GetTargetHandle()](int) { PostToWindow(window, WM_CLOSE); });
        dlg.RunModal();
        wxTheApp->SetTopWindow(nullptr);
    }
    // wxEntry would call OnExit itself, but here the start and the end are done by hand, so it has
    // to be called explicitly.
    wxTheApp->OnExit();
    wxEntryCleanup();
    RemoveExitSignals();
    return true;
}

SoftphoneHost& WxSoftphoneHost() {
    struct Host : SoftphoneHost {
        // The namespace qualifier is needed: a plain RunMainWindow would name this member and call
        // itself without end.
        bool RunMainWindow(int argc, char** argv) override { return softphone::RunMainWindow(argc, argv); }
    };
    static Host host;
    return host;
}

}  // namespace orvi::softphone

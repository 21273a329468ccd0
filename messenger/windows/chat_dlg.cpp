/*
 * Runs the window of one chat room: it builds and paints the frame, hosts the page in a web view
 * and passes input, page commands and server packets to CChatWindowLogic, which holds the room's
 * data. The order of calls is construction, SetRoom, Open, as CChatWindowFactory does it, because
 * Open reads the room's kind and view. TearDown cuts the links to the owner, the transfers and the
 * web view once, and tornDown_ then marks that state for handlers and queued work that may still
 * run before the object is deleted.
 */
#include "messenger/windows/chat_dlg.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/statbmp.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/room_actions.h"
#include "messenger/ui/alert_dlg.h"
#include "messenger/ui/bitmap_slider.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/img_dlg.h"
#include "messenger/ui/monitors.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/window_registry.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace orvi {

namespace {
constexpr int kTemplateW = 215, kTemplateH = 292;
constexpr const char* kReceiveOnlyText = "현재 대화방은 수신 전용으로 메시지 발신이 되지 않습니다";
constexpr std::uint32_t kBandColour = 0x9B626F;   // 0x00BBGGRR
constexpr std::uint32_t kTitleColour = 0x6D3D4B;
constexpr std::uint32_t kCountColour = 0xB5AC20;
const wxColour kBorderGrey(194, 194, 194);
}  // namespace

// Files dropped on the frame or the input box.
class CChatDlg::DropTarget : public wxFileDropTarget {
public:
    explicit DropTarget(CChatDlg& window) : window_(window) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        std::vector<std::string> paths;
        for (const wxString& n : names) paths.push_back(ToU8(n));
        window_.OnDropped(paths);
        return true;
    }

private:
    CChatDlg& window_;
};

// Creates only the logic and its callbacks; the controls and the page come in Open, so SetRoom can
// fill in the room first.
CChatDlg::CChatDlg(COrviAppCore& app, IChatWindowOwner& owner, ChatWindowServices services)
    : CResizeFrame(nullptr, wxID_ANY, U8("대화"), wxSize(DluToPixelsX(kTemplateW), DluToPixelsY(kTemplateH)),
                   wxBORDER_SIMPLE | wxMINIMIZE_BOX, 151),
      app_(app),
      owner_(owner),
      svc_(services) {
    serial_ = RegisterLiveWindow(GetTargetHandle());
    // Without a shared list the window falls back to its own, so the logic has one to work on
    // either way.
    FavouriteStickers& favourites = svc_.favourites ? *svc_.favourites : ownFavourites_;
    CChatWindowLogic::Deps deps{browser_.Bridge(), *this, app_.org, app_.companies, app_.rooms, favourites,
                                app_.account.UserSeq(), true};
    deps.referrers = &app_.referrers;
    deps.buddies = &app_.buddies;
    logic_ = std::make_unique<CChatWindowLogic>(deps, serial_);
    // The extras (sticker panel, font, favourites) when the program gives them; without
    // them the page still gets its font and the favourites are still kept.
    logic_->onPageStart = [this] {
        if (svc_.extras) svc_.extras->OnPageStart(*this);
        else if (ChatFontDiffersFromDefault(app_.options.FontFace(), app_.options.FontSize())) ApplyFont();
    };
    logic_->scrollToBottomLater = [this] {
        // Several requests made before the event loop runs again become one script call; the flag
        // is cleared first in the queued call, so a later request queues a new one.
        if (scrollPending_) return;
        scrollPending_ = true;
        CallAfter([this] {
            scrollPending_ = false;
            if (!tornDown_) browser_.Bridge().CallPageScript("ScrollBottom", "0");
        });
    };
    logic_->onStickerSent = [this](const std::string& number, const std::string& name) {
        if (svc_.extras) {
            svc_.extras->OnStickerSent(*this, number, name);
            return;
        }
        // The same choice as in the constructor, so the lists copied back to the app are those the
        // logic was given; CreateChatWindow starts the next window from them.
        const FavouriteStickers& f = svc_.favourites ? *svc_.favourites : ownFavourites_;
        app_.stickers.favouriteIds = f.numbers;
        app_.stickers.favouriteNames = f.names;
    };
    titleFont_ = MakeSkinFont("굴림체", 9, true);
}

CChatDlg::~CChatDlg() {
    // Covers a window deleted without DestroyWindow; after a normal close this call returns at
    // once.
    TearDown();
    DetachHandle();
}

void CChatDlg::SetRoom(const std::string& roomIdText, const std::string& kind, const std::string& memberIds) {
    logic_->SetRoom(roomIdText.empty() ? 0 : WToI64(roomIdText), kind, memberIds);
    // Open reads this to disable the input, so the room has to be set before it.
    receiveOnly_ = !CanSendInRoom(kind);
    logic_->SetPageInfo(PageInfo());
    logic_->RefreshRoomInfo();
    // The controller is made once; setting the room again keeps it. The window owns it, and the
    // logic holds a plain pointer that TearDown clears before the controller goes.
    if (svc_.transfers && !transfers_) {
        transfers_ = svc_.transfers(*this);
        logic_->transfers = transfers_.get();
    }
}

ChatPageInfo CChatDlg::PageInfo() const {
    ChatPageInfo info;
    const MyInfoData a = app_.account.Snapshot();
    info.productType = app_.companyGroupCode;
    info.token = a.token;
    info.webRoot = WebServerBaseUrl();
    info.mainUrl = kPageSkinRoot;
    info.imagesUrl = kPageImageRoot;
    info.profileRoot = app_.GetProfileRoot();
    info.downloadUrl = app_.GetDownloadUrl();
    info.moreInfo = TrimText(app_.deviceLabel);
    return info;
}

// Places the controls in dialog units on the 215 by 292 template, connects the page and starts
// loading it. False means that the web view could not be created or that NavigateResource failed,
// and the factory then destroys the window.
bool CChatDlg::Open() {
    const int w = DluToPixelsX(kTemplateW);
    auto place = [](int x, int y, int cx, int cy) { return DluRect(x, y, cx, cy); };
    auto* band = new wxWindow(this, IDC_CHAT_BAND, place(0, 0, 215, 13).GetPosition(), place(0, 0, 215, 13).GetSize());
    // The three windows stay hidden and serve as rectangles only: the anchors stretch the first
    // two, and OnCustomPaint, OnLeftDown and OnLeftDouble read from them where the parts of the
    // frame are.
    band->Hide();
    auto* area = new wxWindow(this, IDC_CHAT_ROOM_AREA, place(0, 13, 195, 28).GetPosition(), place(0, 13, 195, 28).GetSize());
    area->Hide();
    auto* count = new wxWindow(this, IDC_CHAT_COUNT, place(32, 26, 30, 10).GetPosition(), place(32, 26, 30, 10).GetSize());
    count->Hide();

    const wxRect web = place(0, 42, 215, 201);
    if (!browser_.Create(this, IDC_CHAT_BROWSER, web.GetPosition(), wxSize(w - 1, web.height))) return false;
    browser_.SetNotifyWindow(GetTargetHandle());
    browser_.SetOwner(GetTargetHandle());
    browser_.SetKeyMarker(0);  // Enter reaches the page
    browser_.SetCommandHandler([this](const CStringArray& pieces) { OnPageCommand(pieces); });
    // The page's file drops reach the logic's navigation rule, then the transfers.
    browser_.SetFileDropHandler([this](const std::string& path) { logic_->OnBeforeNavigate(path); });
    browser_.SetLoadedHandler([this] {
        // InitRun is held back until the document has its eventList element, so a load that ends
        // without it starts nothing.
        if (browser_.Bridge().FindPageElementById("eventList")) logic_->InitRun(PageInfo());
    });

    struct Btn {
        CButtonD** slot;
        int id, x, y, cx, cy;
        const char *caption, *tip, *bmp;
    };
    CButtonD* btnMin = nullptr;
    CButtonD* btnMax = nullptr;
    CButtonD* btnClose = nullptr;
    const Btn buttons[] = {{&btnMenu_, IDC_CHAT_MENU, 198, 21, 13, 12, "=", "메뉴", "btn_menu"},
                           {&btnMin, IDC_CHAT_MINIMISE, 172, 0, 10, 11, "_", "최소화", "btn_min"},
                           {&btnMax, IDC_CHAT_MAXIMISE, 187, 0, 10, 11, "ㅁ", "최대화", "btn_max"},
                           {&btnClose, IDC_CHAT_CLOSE, 202, 0, 10, 11, "X", "닫기", "btn_close"},
                           {&btnFile_, IDC_CHAT_FILE, 4, 246, 10, 10, "F", "파일 전송", "btn_file"},
                           {&btnSticker_, IDC_CHAT_STICKER, 24, 246, 10, 10, "S", "스티커 전송", "btn_sticker"},
                           {&btnSend_, IDC_CHAT_SEND, 184, 265, 28, 22, "전송", "", "btn_big"}};
    for (const Btn& b : buttons) {
        *b.slot = new CButtonD(this, b.id, U8(b.caption), place(b.x, b.y, b.cx, b.cy));
        if (*b.tip) (*b.slot)->SetTipText(U8(b.tip));
        const std::string base = GetSkinBitmapPath(b.bmp);
        (*b.slot)->LoadStateBitmaps(base + "_u.bmp", base + "_d.bmp", base + "_d.bmp");
        // Copied so that the handler captures the number itself; b refers to a table that is gone
        // after Open.
        const int id = b.id;
        (*b.slot)->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnButton(id); });
    }
    btnSend_->drawText = true;

    wxBitmap separator;
    LoadBitmapFile(GetSkinBitmapPath("bg_separator.bmp"), separator);
    const wxRect sep = place(15, 246, 13, 11);
    // A missing picture still gives a control with a 1 by 1 bitmap, so the anchor set for its id
    // below has a window.
    new wxStaticBitmap(this, IDC_CHAT_SEPARATOR, separator.IsOk() ? separator : wxBitmap(1, 1), sep.GetPosition(),
                       sep.GetSize());

    const wxRect in = place(5, 265, 177, 23);
    input_ = new wxTextCtrl(this, IDC_CHAT_INPUT, "", in.GetPosition(), in.GetSize(), wxTE_MULTILINE | wxBORDER_SIMPLE);
    // Each window takes ownership of its drop target and deletes it, so the two cannot share one.
    input_->SetDropTarget(new DropTarget(*this));
    SetDropTarget(new DropTarget(*this));

    const wxRect sl = place(4, 2, 13, 11);
    slider_ = new CBitmapSlider(this, IDC_CHAT_SLIDER, sl);
    slider_->LoadChannelBitmaps(GetSkinBitmapPath("bg_slide.bmp"), "", false);
    slider_->LoadThumbBitmaps(GetSkinBitmapPath("btn_slide.bmp"), "", false);
    slider_->SetRange(0, 100);
    slider_->SetPos(0);
    Bind(EVT_SLIDER_DRAGGING, [this](wxCommandEvent& e) {
        if (e.GetId() == IDC_CHAT_SLIDER) SetTransparency(e.GetInt());
    });

    // Extra height goes to the page alone; extra width goes to the page, the input box and the two
    // hidden strips. The buttons keep their size and only move.
    AddAnchor(IDC_CHAT_BAND, ANCHOR_STRETCH_H);
    AddAnchor(IDC_CHAT_ROOM_AREA, ANCHOR_STRETCH_H);
    for (int id : {IDC_CHAT_MINIMISE, IDC_CHAT_MAXIMISE, IDC_CHAT_CLOSE, IDC_CHAT_MENU}) AddAnchor(id, ANCHOR_MOVE_RIGHT);
    AddAnchor(IDC_CHAT_BROWSER, ANCHOR_STRETCH_H | ANCHOR_STRETCH_V);
    for (int id : {IDC_CHAT_FILE, IDC_CHAT_SEPARATOR, IDC_CHAT_STICKER}) AddAnchor(id, ANCHOR_MOVE_DOWN);
    AddAnchor(IDC_CHAT_INPUT, ANCHOR_STRETCH_H | ANCHOR_MOVE_DOWN);
    AddAnchor(IDC_CHAT_SEND, ANCHOR_MOVE_RIGHT | ANCHOR_MOVE_DOWN);

    LoadBitmapFile(GetSkinBitmapPath("bg_div_line.bmp"), divider_);
    Bind(wxEVT_CLOSE_WINDOW, &CChatDlg::OnClose, this);
    Bind(wxEVT_ACTIVATE, &CChatDlg::OnActivate, this);
    Bind(wxEVT_LEFT_DOWN, &CChatDlg::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CChatDlg::OnLeftDouble, this);
    Bind(wxEVT_FIND, &CChatDlg::OnFind, this);
    Bind(wxEVT_FIND_NEXT, &CChatDlg::OnFind, this);
    Bind(wxEVT_FIND_CLOSE, [this](wxFindDialogEvent&) {
        if (find_) find_->Destroy();
        find_ = nullptr;
    });

    // Restored after the anchors are set, so the controls follow from the template size to the
    // saved one.
    LoadWindowRect(kRegChatRect);
    SetTransparency(0);

    const bool group = IsGroupRoom(logic_->RoomKind());
    const ChatRoomView& view = logic_->View();
    const std::string fallback = PathJoin(GetImagesDir(), group ? "img_groupphoto_45.gif" : "img_nophoto_45.gif");
    // A group passes no photo name, which leaves the group picture as the fallback.
    LoadProfilePhoto(GetTargetHandle(), &photo_, view.peer, group ? "" : view.peerPhoto, fallback);
    // INIT takes the letters already stored in the logic's view and loads their icons even when
    // the letters have not changed.
    SetPresence("INIT", "INIT");

    if (receiveOnly_) {
        input_->SetValue(U8(kReceiveOnlyText));
        input_->Disable();
        btnFile_->Hide();
        btnSticker_->Hide();
        btnSend_->Hide();
    }
    SetTitle(U8(view.title));
    // Last, so that the handlers above are in place before the page reports that it has loaded.
    return browser_.NavigateResource(236);
}

void CChatDlg::TearDown() {
    if (tornDown_) return;
    // Set before the steps below, so a call that comes back into the window finds it closed and a
    // second TearDown does nothing.
    tornDown_ = true;
    if (find_) {
        find_->Destroy();
        find_ = nullptr;
    }
    logic_->ReleasePresence();
    // Running transfers stop with their controller.
    logic_->transfers = nullptr;
    // The logic's pointer is already null, so it never refers to the freed controller.
    transfers_.reset();
    SaveWindowRect(kRegChatRect);
    UnregisterLiveWindow(serial_);
    owner_.OnChatWindowGone(this);
    // The page goes now: the program's page scheme host must outlive every web view.
    Hide();
    // A view with calls still out waits for their results (WebKit hands each to its view).
    browser_.DestroyView();
}

// Destroy only queues a top-level window for deletion, so TearDown lets go of the owner and the
// page now instead of waiting for the destructor.
void CChatDlg::DestroyWindow() {
    TearDown();
    Destroy();
}

void CChatDlg::OnClose(wxCloseEvent&) { DestroyWindow(); }

void CChatDlg::PostClose() {
    CallAfter([this] { Close(true); });
}

void CChatDlg::SendClose() {
    // Closed now; the object goes after the handler that asked has returned.
    if (tornDown_) return;
    Hide();
    CallAfter([this] { DestroyWindow(); });
}

bool CChatDlg::IsActiveWindow() const { return IsActiveFlag() && !IsIconized() && IsShown(); }

// With show set the window is restored, raised and focused, and its room's notice is hidden.
// Otherwise a hidden window appears minimised, and attention is requested unless the window is
// already the active one.
void CChatDlg::ShowOrFlash(bool show) {
    // Only a window about to appear is moved back onto a monitor; a flash moves nothing.
    if (show || !IsShown()) EnsureWindowOnMonitor(this);
    if (show) {
        if (IsIconized()) Iconize(false);
        Show();
        Raise();
        SetFocus();
        if (svc_.hideNoticeOf) svc_.hideNoticeOf(RoomId());
        return;
    }
    if (!IsShown()) {
        Show();
        Iconize(true);
    }
    if (!IsActiveWindow()) Flash(30);
}

void CChatDlg::Flash(int) {
    // Counts every request, including those that ask the desktop for nothing new; OnActivate
    // clears flashing_ so that the next one asks again.
    ++flashes_;
    // Once asked, the desktop keeps drawing attention until the window is activated.
    if (flashing_) return;
    flashing_ = true;
    RequestUserAttention(wxUSER_ATTENTION_INFO);
}

void CChatDlg::ShowMessage(const std::string& text) { ShowMessageBox(GetTargetHandle(), text, kSiteCaption, MB_OK); }

bool CChatDlg::Confirm(const std::string& text) {
    return ShowMessageBox(GetTargetHandle(), text, kSiteCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CChatDlg::RefreshRoomInfo() {
    logic_->RefreshRoomInfo();
    if (tornDown_) return;
    SetTitle(U8(logic_->View().title));
    InvalidateFrame();
}

void CChatDlg::InvalidateFrame() {
    // Repaints the strip from the top to just under the room area and leaves the page alone;
    // before Open there is no area and nothing happens.
    if (wxWindow* area = FindWindow(IDC_CHAT_ROOM_AREA)) RefreshRect(wxRect(0, 0, GetClientSize().x, area->GetRect().GetBottom() + 2));
}

void CChatDlg::LoadPresenceIcon(const std::string& file, wxBitmap& icon) {
    // Emptied first, so an empty file name removes the old icon.
    icon = wxBitmap();
    if (!file.empty()) LoadBitmapFile(PathJoin(GetImagesDir(), file), icon);
}

// Updates the PC and the mobile letter by the same rule. With "A" drawn, another "A" or an empty
// text does nothing, while a different letter is recorded in pc_ or mobile_ and its icon is looked
// up.
void CChatDlg::SetPresence(const std::string& pcIn, const std::string& mobileIn) {
    bool changed = false;
    const ChatRoomView& view = logic_->View();
    auto apply = [&](const std::string& in, const std::string& stored, std::string& drawn, bool mobile, wxBitmap& icon) {
        const std::string letter = in == "INIT" ? stored : in;
        if (letter.empty() || (in != "INIT" && letter == drawn)) return;
        drawn = letter;
        bool cleared = false;
        const std::string file = ChatStatusIcon(letter, mobile, &cleared);
        // No file without cleared leaves the old icon in place; no file with cleared removes it.
        if (!file.empty() || cleared) {
            LoadPresenceIcon(file, icon);
            changed = true;
        }
    };
    apply(pcIn, view.pc, pc_, false, pcIcon_);
    apply(mobileIn, view.mobile, mobile_, true, mobileIcon_);
    if (changed) InvalidateFrame();
}

void CChatDlg::OnServerPacket(CNvPacket& packet) { logic_->OnRoomPacket(packet); }

std::shared_ptr<CEventObj> CChatDlg::FindEvent(int number) const {
    for (const auto& e : logic_->Events())
        if (e->key == number) return e;
    return nullptr;
}

// The member's name hides the free function of the same name, so the orvi:: prefix is needed;
// without it the lookup would find this method.
void CChatDlg::OpenImagePreview(const std::string& url, const std::string& fileName, const std::string& cacheKey) {
    // Modeless over this window; it deletes itself when closed. (The transfers pass only
    // http and https addresses and a key of numbers.)
    if (!tornDown_) orvi::OpenImagePreview(this, url, fileName, cacheKey);
}

void CChatDlg::ApplyFont() { ApplyChatFont(browser_.Bridge(), app_.options.FontFace(), app_.options.FontSize()); }

void CChatDlg::OnPageCommand(const CStringArray& args) {
    if (args.empty() || tornDown_) return;
    // The extras see each command first; the logic gets only what they do not take.
    if (svc_.extras && svc_.extras->OnPageCommand(*this, args)) return;
    logic_->OnPageCommand(args);
}

void CChatDlg::OnDropped(const std::vector<std::string>& paths) {
    if (paths.empty() || !transfers_ || tornDown_) return;
    transfers_->OnDropFiles(paths);
}

void CChatDlg::OnSend() {
    // In a receive-only room the box holds the notice put there by Open, which must not go out as
    // a message.
    if (!input_ || receiveOnly_) {
        logic_->CheckCanSend();
        return;
    }
    // When OnSend returns false the text stays in the box, so the user does not have to type it
    // again.
    if (logic_->OnSend(ToU8(input_->GetValue()))) input_->Clear();
}

void CChatDlg::OnButton(int id) {
    switch (id) {
        case IDC_CHAT_CLOSE: Close(true); break;
        case IDC_CHAT_MINIMISE: Iconize(true); break;
        case IDC_CHAT_MAXIMISE:
            Maximize(!IsMaximized());
            Refresh();
            break;
        case IDC_CHAT_MENU:
            if (!receiveOnly_ && svc_.extras) svc_.extras->OnRoomMenu(*this);
            break;
        case IDC_CHAT_SEND: OnSend(); break;
        case IDC_CHAT_STICKER:
            if (logic_->CheckCanSend()) {
                if (svc_.extras) svc_.extras->OnStickerButton(*this);
                else browser_.Bridge().CallPageScript("ShowHideSticker", "");
            }
            break;
        case IDC_CHAT_FILE:
            if (logic_->CheckCanSend() && transfers_) transfers_->OnFileButton();
            break;
        default: break;
    }
}

void CChatDlg::SetTransparency(int position) {
    alpha_ = ChatAlphaForSlider(position);
    if (CanSetTransparent()) SetTransparent(static_cast<wxByte>(alpha_));
}

void CChatDlg::SendPageKeyEvent(const std::string& key) { browser_.Bridge().CallPageScript("KeyEvent", key); }


// choose stands in for the popup menu: it is told whether copying is possible and returns a menu
// id, or another value for no action.
void CChatDlg::ShowEventMenu(const wxPoint& screen, const std::function<int(bool)>& choose) {
    const PageElementInfo& e = browser_.LastClickElement();
    // The hit is kept in the logic because DeleteHitEvent acts on it after the menu.
    logic_->SetHit(ClassifyChatHit(e.id, e.className, e.contentMsg));
    const ChatHit& hit = logic_->Hit();
    if (hit.kind != kHitTalkEvent) return;
    const bool copyEnabled = !hit.text.empty();
    int chosen = 0;
    if (choose) {
        chosen = choose(copyEnabled);
    } else {
        wxMenu menu;
        menu.Append(ID_CHAT_COPY_EVENT, U8("대화 복사"))->Enable(copyEnabled);
        menu.Append(ID_CHAT_DELETE_EVENT, U8("대화 삭제"));
        chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(screen));
    }
    // Tested again, since choose could return the copy id although copying is off.
    if (chosen == ID_CHAT_COPY_EVENT && copyEnabled) {
        if (wxTheClipboard->Open()) {
            // The clipboard takes over the data object, so it is not deleted here.
            wxTheClipboard->SetData(new wxTextDataObject(U8(hit.text)));
            wxTheClipboard->Close();
        }
    } else if (chosen == ID_CHAT_DELETE_EVENT) {
        logic_->DeleteHitEvent();
    }
}

void CChatDlg::ShowFind() {
    // One find dialog at a time; closing it resets find_, and the next call makes a new one with
    // the settings kept in findData_.
    if (find_) {
        find_->Raise();
        return;
    }
    find_ = new wxFindReplaceDialog(this, &findData_, U8("찾기"));
    find_->Show();
}

bool CChatDlg::FindInPage(const std::string& text, bool backwards) {
    wxWebView* view = browser_.GetView();
    if (!view || text.empty()) return false;
    int flags = wxWEBVIEW_FIND_WRAP | wxWEBVIEW_FIND_HIGHLIGHT_RESULT;
    if (backwards) flags |= wxWEBVIEW_FIND_BACKWARDS;
    return view->Find(U8(text), flags) != wxNOT_FOUND;
}

void CChatDlg::OnFind(wxFindDialogEvent& e) {
    // wxFR_DOWN stands for a forward search, so its absence means backwards.
    FindInPage(ToU8(e.GetFindString()), !(e.GetFlags() & wxFR_DOWN));
}

int CChatDlg::MeasureTitle(const std::string& text) const {
    wxClientDC dc(const_cast<CChatDlg*>(this));
    dc.SetFont(titleFont_);
    return dc.GetTextExtent(U8(text)).x;
}

void CChatDlg::OnCustomPaint(wxDC& dc) {
    wxWindow* band = FindWindow(IDC_CHAT_BAND);
    wxWindow* area = FindWindow(IDC_CHAT_ROOM_AREA);
    wxWindow* count = FindWindow(IDC_CHAT_COUNT);
    if (!band || !area) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ColorFromRef(kBandColour)));
    dc.DrawRectangle(band->GetRect());

    const bool group = IsGroupRoom(logic_->RoomKind());
    const ChatTitleLayout layout = ChatTitleLayoutFor(group);
    const int top = area->GetRect().y;
    const ChatRoomView& view = logic_->View();
    dc.SetFont(titleFont_);
    dc.SetTextForeground(ColorFromRef(kTitleColour));
    // Shortened at each paint, so it follows the window's width; the title font must be selected
    // first, as the lambda measures with this DC.
    const std::string title = ShortenChatTitle(view.title, area->GetRect().width - layout.widthReserve,
                                               [&dc](const std::string& t) { return dc.GetTextExtent(U8(t)).x; });
    dc.DrawText(U8(title), layout.titleX, top + 5);
    if (group && count) {
        dc.SetTextForeground(ColorFromRef(kCountColour));
        dc.DrawText(wxString::Format(U8("%d명 ▼"), view.memberCount), count->GetRect().x + 5, count->GetRect().y + 5);
    }
    const wxRect square(layout.photoX, top + 5, 45, 45);
    // Decoded from photo_ at each paint; bytes that do not give a picture leave just the grey
    // frame.
    const wxImage picture = DecodeImageBytes(photo_);
    if (picture.IsOk()) {
        dc.SetClippingRegion(square);
        DrawImageInRect(picture, dc, square.x, square.y, square.width, square.height, 0, false);
        dc.DestroyClippingRegion();
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(kBorderGrey, 1));
    dc.DrawRectangle(square);
    if (pcIcon_.IsOk()) DrawBitmap(pcIcon_, dc, 8, 35, 10, 15);
    if (mobileIcon_.IsOk()) DrawBitmap(mobileIcon_, dc, 8, 55, 10, 15);
    if (divider_.IsOk())
        if (wxWindow* web = FindWindow(IDC_CHAT_BROWSER)) DrawBitmap(divider_, dc, 0, web->GetRect().y - 1, web->GetRect().width, 1);
}

bool CChatDlg::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool inInput = input_ && wxWindow::FindFocus() == input_;
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && inInput) {
        if (event.ShiftDown()) return false;  // a line break
        OnSend();
        return true;
    }
    if (key == WXK_ESCAPE) {
        SendPageKeyEvent("VK_ESCAPE");
        return true;
    }
    // Alt is ruled out because AltGr arrives as Ctrl with Alt on some keyboards.
    if (event.ControlDown() && !event.AltDown()) {
        if (key == 'I') return true;
        if (key == 'F') {
            ShowFind();
            return true;
        }
        if (key == 'A' && inInput) {
            input_->SelectAll();
            input_->ShowPosition(input_->GetLastPosition());
            return true;
        }
    }
    return false;
}

void CChatDlg::OnActivate(wxActivateEvent& e) {
    e.Skip();
    if (e.GetActive() && !tornDown_) {
        // The base sets its flag in its own handler; read marks need it now.
        CallAfter([this] {
            // By the time this runs the window may have closed or lost its active state, and then
            // nothing must be marked as read.
            if (tornDown_ || !IsActiveWindow()) return;
            logic_->SendReadMark();
            flashing_ = false;
        });
    }
}

void CChatDlg::OnLeftDown(wxMouseEvent& e) {
    // Sent for a press anywhere on the frame, and before the tests below, so that openProfileDiv
    // comes after closeProfileDiv and not the other way round.
    browser_.Bridge().CallPageScript("closeProfileDiv", "");
    wxWindow* area = FindWindow(IDC_CHAT_ROOM_AREA);
    const ChatRoomView& view = logic_->View();
    if (area) {
        const int top = area->GetRect().y;
        const wxPoint p = e.GetPosition();
        if (IsGroupRoom(logic_->RoomKind())) {
            // Fixed pixels from the area's top: with top at 20 the member list opens for y from 50
            // to 65.
            if (p.x >= 60 && p.x <= 105 && p.y >= top + 30 && p.y <= top + 45) logic_->ShowMemberList();
        } else if (view.peer && p.x >= 25 && p.x <= 70 && p.y >= top + 5 && p.y <= top + 50) {
            // The number and the letter are joined by one backspace character: peer 42 gives 42,
            // that character and P.
            browser_.Bridge().CallPageScript("openProfileDiv", std::to_string(view.peer) + "\bP");
        }
    }
    e.Skip();  // the band drags the window through the resize core
}

void CChatDlg::OnLeftDouble(wxMouseEvent& e) {
    if (wxWindow* band = FindWindow(IDC_CHAT_BAND))
        if (band->GetRect().Contains(e.GetPosition())) CallAfter([this] { OnButton(IDC_CHAT_MAXIMISE); });
}

LRESULT CChatDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP_NOTICE:
            if (wParam == NOTICE_PACKET && lParam) {
                OnServerPacket(*reinterpret_cast<CNvPacket*>(lParam));
                return 0;
            }
            if (wParam == NOTICE_BROWSER_KEY && lParam == 27) {
                SendPageKeyEvent("VK_ESCAPE");
                return 1;
            }
            // OnCustomPaint reads the picture bytes afresh, so a repaint is enough to show it.
            if (wParam == NOTICE_IMAGE_READY) {
                InvalidateFrame();
                return 0;
            }
            return 0;
        case WM_WEB_RCLICK: ShowEventMenu(wxPoint(int(wParam), int(lParam))); return 0;
        case WM_CLOSE: Close(true); return 0;
        default: return 0;
    }
}

CChatWindowFactory::CChatWindowFactory(COrviAppCore& app) : app_(app) {
    // Each window gets a transfer controller of its own, tied to its page and session; SetRoom is
    // what runs this function.
    services.transfers = [](CChatDlg& w) -> std::unique_ptr<IChatTransfers> {
        return std::make_unique<CChatTransfers>(w, w.Browser().Bridge(), WxTransferDialogs(),
                                                CChatTransfers::ForSession(w.App()));
    };
}

IChatWindow* CChatWindowFactory::CreateChatWindow(IChatWindowOwner& owner, const std::string& roomIdText,
                                                  const std::string& kind, const std::string& memberIds) {
    // A copy, so the list filled in below does not stay in services and is read again from the app
    // for each new window.
    ChatWindowServices s = services;
    if (!s.favourites) {
        // The program's lists (read from the registry at start, saved at exit).
        favourites_.numbers = app_.stickers.favouriteIds;
        favourites_.names = app_.stickers.favouriteNames;
        // Windows created this way share the factory's one list, so the factory has to outlive
        // them.
        s.favourites = &favourites_;
    }
    auto* w = new CChatDlg(app_, owner, s);
    w->SetRoom(roomIdText, kind, memberIds);
    // Runs with the room set but before Open has made the controls.
    if (onCreated) onCreated(*w);
    if (!w->Open()) {
        // TearDown tells the owner that the window is gone, and the caller gets null instead of a
        // window about to be deleted.
        w->DestroyWindow();
        return nullptr;
    }
    return w;
}

}  // namespace orvi

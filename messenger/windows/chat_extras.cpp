/*
 * Carries out the room menu, sticker and transcript actions of a chat window. Menu choices and
 * direct commands go through a WindowActions built on the stack for that one call, which serves
 * CRoomActions both as its host and as its download handler. Nothing in it outlives the call, so
 * lasting state sits in the window, in the app's options and sticker lists, or in favourites_.
 * That favourites copy is filled at construction, shown when a page starts and written back to the
 * app after a sticker is sent.
 */
#include "messenger/windows/chat_extras.h"

#include <wx/menu.h>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/chat_option_dlg.h"
#include "messenger/windows/room_title_dlg.h"
#include "messenger/windows/sticker_panel.h"
#include "messenger/windows/transcript.h"
#include "messenger/windows/web_browser.h"
#include "platform/message_box.h"
#include "platform/winmsg.h"

namespace orvi {

// One window's side of the room actions, made for each command.
class CChatWindowExtras::WindowActions : public IRoomActionsHost, public IChatDownloads {
public:
    // actions_ receives the address of transcript_, so transcript_ has to stay declared before it.
    // The topmost state is read from the window's style here, which is how a setting made by
    // SetTopMost reaches the next command's object.
    WindowActions(CChatWindowExtras& extras, CChatDlg& window)
        : x_(extras),
          w_(window),
          transcript_(window.Browser().Bridge(), extras.app_.options, [&window] { return window.Title(); },
                      TranscriptSaveDialog(&window)),
          actions_(CRoomActions::Deps{window.Logic(), window, *this, window.Browser().Bridge(), extras.app_.org,
                                      extras.app_.rooms, extras.app_.options, extras.app_.account.UserSeq(),
                                      extras.picker, &transcript_, this},
                   window.HasFlag(wxSTAY_ON_TOP)) {}

    CRoomActions& Actions() { return actions_; }
    CChatTranscript& Transcript() { return transcript_; }

    bool AskYesNo(const std::string& text) override {
        return ShowMessageBox(w_.GetTargetHandle(), text, "ORVI", MB_YESNO) == IDYES;
    }
    WindowHandle Handle() const override { return w_.GetTargetHandle(); }
    void EnableWindow(bool enable) override { w_.Enable(enable); }
    bool OpenGroupChat(const std::string& seqs) override {
        // The request is only handed to the window's owner, so true means it was forwarded, not
        // that a room exists.
        w_.ForwardCommand({"CreateRoomS", seqs});
        return true;
    }
    void SetTopMost(bool on) override {
        const long style = w_.GetWindowStyleFlag();
        // Changes just the one bit, so the frame's other style flags survive the toggle.
        w_.SetWindowStyleFlag(on ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP));
    }
    void RunRoomTitleDialog() override {
        // At the menu button: its left edge, its top + 20 (screen).
        wxRect button = w_.GetScreenRect();
        // Without a menu button the window's own rectangle is the anchor. A button at screen (300,
        // 200) puts the dialog at (300, 220).
        if (wxWindow* b = w_.FindWindow(IDC_CHAT_MENU)) button = b->GetScreenRect();
        CRoomChngDlg dlg(nullptr, button.x, button.y + 20, w_.Title(), w_.RoomId(),
                         [this](std::unique_ptr<CNvPacket> p) { return w_.SendPacket(std::move(p)); });
        x_.RunModal(dlg);
    }
    bool RunChatOptionDialog(std::string* face, int* size) override {
        const wxFont font = w_.GetFont();
        CChatOption dlg(&w_, w_.Title(), w_.RoomId(), ToU8(font.GetFaceName()), font.GetPointSize());
        // On anything but OK, face and size are left unwritten, so the caller may use them only
        // after true.
        if (x_.RunModal(dlg) != wxID_OK) return false;
        *face = dlg.Face();
        *size = dlg.Size();
        return true;
    }
    // "다운로드 폴더 열기": the window's transfers open it.
    void OpenDownloadFolder(int eventNumber) override {
        if (IChatTransfers* t = w_.Transfers()) t->OpenDownloadFolder(eventNumber);
    }

private:
    CChatWindowExtras& x_;
    CChatDlg& w_;
    CChatTranscript transcript_;
    CRoomActions actions_;
};

CChatWindowExtras::CChatWindowExtras(COrviAppCore& app) : app_(app) {
    favourites_.numbers = app.stickers.favouriteIds;
    favourites_.names = app.stickers.favouriteNames;
}

// A set runModal replaces ShowModal, and must return the same codes, since RunChatOptionDialog
// compares the result with wxID_OK.
int CChatWindowExtras::RunModal(wxDialog& dialog) { return runModal ? runModal(dialog) : dialog.ShowModal(); }

bool CChatWindowExtras::RunCommand(CChatDlg& window, int id) {
    WindowActions w(*this, window);
    return w.Actions().OnCommand(id);
}

void CChatWindowExtras::OnPageStart(CChatDlg& window) {
    IPageBridge& page = window.Browser().Bridge();
    BuildStickerPanel(page, {kPageResourceRoot, kPageImageRoot, &app_.stickers.groups, &app_.stickers.stickers,
                             &favourites_.numbers, &favourites_.names});
    const std::string face = app_.options.FontFace();
    const int size = app_.options.FontSize();
    // A page with the default font gets no font call at all.
    if (ChatFontDiffersFromDefault(face, size)) ApplyChatFont(page, face, size);
}

void CChatWindowExtras::OnRoomMenu(CChatDlg& window) {
    WindowActions w(*this, window);
    const std::vector<ChatMenuItem> items = w.Actions().Menu();
    if (items.empty()) return;
    int chosen = 0;
    if (chooseMenuItem) {
        chosen = chooseMenuItem(items);
    } else {
        wxMenu menu;
        for (const auto& item : items) {
            // Id 0 marks a separator, which leaves 0 free to mean "nothing chosen" below.
            if (item.id == 0) {
                menu.AppendSeparator();
                continue;
            }
            // The topmost entry must be a check item, because wxWidgets allows Check only on
            // checkable ones.
            wxMenuItem* m = item.id == ID_CHAT_TOPMOST ? menu.AppendCheckItem(item.id, U8(item.text))
                                                       : menu.Append(item.id, U8(item.text));
            m->Enable(item.enabled);
            if (item.id == ID_CHAT_TOPMOST) m->Check(item.checked);
        }
        // At the menu button's bottom-left corner.
        wxPoint at(0, 0);
        // The popup takes window coordinates, not screen ones as the title dialog does: a button
        // at (10, 40), 24 high, gives (10, 64).
        if (wxWindow* b = window.FindWindow(IDC_CHAT_MENU)) at = b->GetPosition() + wxPoint(0, b->GetSize().y);
        chosen = window.GetPopupMenuSelectionFromUser(menu, at);
    }
    // A dismissed menu yields wxID_NONE, which is negative, so the test is for above 0 rather than
    // for non-zero.
    if (chosen > 0) w.Actions().OnCommand(chosen);
}

void CChatWindowExtras::OnStickerButton(CChatDlg& window) { window.Browser().Bridge().CallPageScript("ShowHideSticker", ""); }

bool CChatWindowExtras::OnPageCommand(CChatDlg& window, const CStringArray& args) {
    if (args.empty() || args[0] != "SaveChatHTML") return false;
    // A command without its argument saves nothing but still counts as taken, so it isn't passed
    // on. The temporary lives until the end of this statement, long enough for the call.
    if (args.size() >= 2) WindowActions(*this, window).Transcript().SaveTranscriptHtml(args[1]);
    return true;
}

void CChatWindowExtras::OnStickerSent(CChatDlg& window, const std::string& number, const std::string& name) {
    // The send path has moved the sticker to the front already (or emptied uneven lists).
    app_.stickers.favouriteIds = favourites_.numbers;
    app_.stickers.favouriteNames = favourites_.names;
    // With emptied lists there is no favourite to show, so the page is left alone.
    if (!favourites_.numbers.empty()) PushFavouriteSticker(window.Browser().Bridge(), kPageResourceRoot, number, name);
}

}  // namespace orvi

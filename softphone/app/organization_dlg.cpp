/*
 * Fetches contacts from the web service, shows them as list rows and turns clicks on those rows
 * into calls or contact windows. The mode and keyword decide which request goes out; the fill
 * methods clear the list, send it and hand the reply to HandleReplyAndBuild, which builds the
 * rows. Each row carries its whole record in zero-width columns, so a click reads everything back
 * from the list through RowValues. The call fields and imagePath_ are set before CallNumber passes
 * them to the main window. Opening a card, add or edit window first closes whichever of them is
 * open.
 */
#include "softphone/app/organization_dlg.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "platform/message_box.h"
#include "shared/app_message.h"
#include "softphone/app/call_history_dlg.h"
#include "softphone/app/call_window_parts.h"
#include "softphone/app/contact_pictures.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/contacts/web_service.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

// The list's columns: width, kind, two lines.
struct Column {
    int width, type, option;
};
// Only columns 0 to 3 and 5 are visible: 5 + 50 + 120 + 90 + 52 = 317 pixels, which fits the
// 322-pixel list. The zero-width ones store record values for RowValues, so a column can't be
// moved without changing the indexes there and in OnListClick.
constexpr Column kColumns[contacts::kContactColumns] = {
    {5, kListColumnText, 0},  {50, kListColumnImage, 0}, {120, kListColumnText, 1}, {90, kListColumnText, 0},
    {0, kListColumnText, 0},  {52, kListColumnImage, 0}, {0, kListColumnText, 0},   {0, kListColumnText, 0},
    {0, kListColumnText, 0},  {0, kListColumnText, 0},   {0, kListColumnText, 0},   {0, kListColumnText, 0},
    {0, kListColumnText, 0},  {0, kListColumnText, 0},   {0, kListColumnText, 0},   {0, kListColumnText, 0},
    {0, kListColumnText, 0},
};

// The menu icon of a number type: the icon file on opaque black, as the menu shows it.
wxBitmap MenuIcon(char type) {
    // A type without an icon file, or a file that doesn't load, gives an invalid bitmap, and
    // ShowMenu then adds the entry with text alone.
    const std::string file = contacts::NumberTypeIcon(type);
    if (file.empty()) return wxBitmap();
    wxImage icon;
    {
        // Keeps wxWidgets from reporting a missing or unreadable icon to the user.
        wxLogNull quiet;
        icon.LoadFile(wxString::FromUTF8((GetAppPath() + "res/image/" + file).c_str()));
    }
    return icon.IsOk() ? wxBitmap(icon) : wxBitmap();
}

void ShowTimedNotice(unsigned text) {
    ShowMessageBoxTimeout(WindowHandle(), Text(text).utf8_string(), "", MB_OK | MB_ICONEXCLAMATION, 1000);
}

}  // namespace

COrganizationDlg::COrganizationDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size)
    : CVoicePage(owner, pos, size, "contacts") {
    search_ = LoadSkinImage("IDP_BG_SEARCH");
    bottom_ = LoadSkinImage("IDP_BG_BOTTOM");

    list_ = new CListACtrl(this, IDC_CONTACT_LIST, wxPoint(0, 40), wxSize(322, 347));
    list_->SetBkColor(0xFFFFFF);
    list_->SetKeepSelection(2);
    for (int c = 0; c < contacts::kContactColumns; ++c) {
        list_->SetRowHeight(48);
        list_->InsertColumn(c, "", kCellCentre, kColumns[c].width, c, kColumns[c].type, 0, kColumns[c].option);
    }
    // Hidden until UpdateListShown finds rows, because the list would cover the hint that Render
    // draws in the same area.
    list_->Hide();

    font_ = MakePointFont(theApp.m_strFontFace2, 10);
    combo_ = new CFlatCombo(this, IDC_CONTACT_MODE, wxPoint(14, 9), wxSize(100, 21));
    combo_->SetFont(font_);
    combo_->SetBitmaps(1407, 1408, 1409);
    combo_->SetSelectedColors(wxColour(252, 252, 252), *wxBLACK);
    combo_->SetNormalColors(wxColour(252, 252, 252), *wxBLACK);
    // An entry's position is its mode: mode_ is taken straight from GetSelection, so the order of
    // these two must match the kMode constants.
    combo_->Append("    " + Text(5047));
    combo_->Append("    " + Text(5048));
    combo_->SetSelection(contacts::kModeOrganization);

    keyword_ = new CPhoneEdit(this, IDC_CONTACT_KEYWORD, wxEmptyString, wxPoint(142, 13), wxSize(98, 15),
                              wxBORDER_NONE);
    keyword_->SetFont(font_);
    keyword_->SetBackColor(wxColour(220, 220, 220));
    keyword_->SetTextColor(wxColour(51, 51, 51));
    clear_ = MakeSkinButton(this, IDC_CONTACT_CLEAR, 222, 223, wxRect(240, 12, 18, 18));
    add_button_ = MakeSkinButton(this, IDC_CONTACT_ADD, 254, 256, wxRect(274, 4, 32, 32));

    mode_ = combo_->GetSelection();
    // Adding applies to the user's own list only, so the button follows the mode here and again in
    // OnSearchTypeChange.
    add_button_->Show(mode_ == contacts::kModeOwn);
    keyword_->SetFocus();

    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Render(dc);
    });
    // The hook runs before the focused control gets the key, so a key that isn't skipped here
    // would never reach the keyword as typing.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
            e.Skip();
            return;
        }
        // Enter never reaches the default handling; only in the keyword it searches.
        if (wxWindow::FindFocus() == keyword_) OnEnter();
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        if (e.GetId() == IDC_CONTACT_ADD) return OnAddContact();
        if (e.GetId() == IDC_CONTACT_CLEAR) return OnClearKeyword();
        e.Skip();
    });
    combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSearchTypeChange(combo_->GetSelection()); });
    // The list sends the row as the event's int and the column as its extra long.
    Bind(wxEVT_LISTA_CLICK, [this](wxCommandEvent& e) { OnListClick(e.GetInt(), static_cast<int>(e.GetExtraLong())); },
         IDC_CONTACT_LIST);
    Bind(EVT_CONTACT_ADDED, &COrganizationDlg::OnContactAdded, this);
    Bind(EVT_CONTACT_CARD, &COrganizationDlg::OnContactCard, this);
    Bind(EVT_CONTACT_UPDATED, &COrganizationDlg::OnContactUpdated, this);
}

// The contact windows were given a reference to this page when they were made, so they are closed
// along with it.
COrganizationDlg::~COrganizationDlg() { CloseAll(); }

// Both fill methods need the user and the token. Without either they return before touching the
// list, so the rows on show stay as they are.
bool COrganizationDlg::IdentityKnown() const { return !theApp.m_strUserSeq.empty() && !theApp.m_strToken.empty(); }

// Gives null both for an unknown id and for a child that is not a CGdipButton.
CGdipButton* COrganizationDlg::ButtonById(int id) const { return dynamic_cast<CGdipButton*>(FindWindow(id)); }

// These are the same two keys the hook in the constructor acts on, so the two places must change
// together.
bool COrganizationDlg::HandlesKey(int keyCode) const {
    return keyCode == WXK_RETURN || keyCode == WXK_NUMPAD_ENTER;
}

// Runs the refresh again at each showing, so rows may be fetched anew; hiding the page changes
// nothing.
void COrganizationDlg::OnPageShown(bool shown) {
    if (!shown) return;
    RefreshByMode();
    keyword_->SetFocus();
}

void COrganizationDlg::RefreshByMode() {
    // The contact rules choose between a search, the whole list and neither. In the last case the
    // present rows stay.
    const contacts::ContactFill fill = contacts::RefreshByMode(mode_, keyword_->GetValue().utf8_string());
    if (fill.kind == contacts::ContactFill::kSearch)
        FillSearchResult(fill.searchType, keyword_->GetValue().utf8_string());
    else if (fill.kind == contacts::ContactFill::kWholeList)
        FillContactList();
}

void COrganizationDlg::OnEnter() {
    // A directory search needs a keyword, so an empty one brings a message instead of a request.
    // In the own list an empty keyword goes on to RefreshByMode.
    if (mode_ == contacts::kModeOrganization && keyword_->GetValue().empty()) {
        AppMessageBox(Owner()->GetTargetHandle(), Text(5070).utf8_string());
        keyword_->SetFocus();
        return;
    }
    RefreshByMode();
}

// Starts the given mode afresh, with an empty keyword. It serves the combo and also
// OnContactUpdated, which passes the current mode just to get this reset.
void COrganizationDlg::OnSearchTypeChange(int mode) {
    if (combo_->GetSelection() != mode) combo_->SetSelection(mode);
    mode_ = mode;
    add_button_->Show(mode_ == contacts::kModeOwn);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    keyword_->ChangeValue(wxEmptyString);
    keyword_->SetFocus();
    FillContactList();
    Refresh(false);
}

// Only the text goes; the rows stay until the next search or refresh.
void COrganizationDlg::OnClearKeyword() {
    keyword_->ChangeValue(wxEmptyString);
    keyword_->SetFocus();
}

void COrganizationDlg::FillContactList() {
    if (!IdentityKnown()) return;
    // The request below returns its reply directly, so the page waits for it; the busy cursor
    // lasts until the method returns.
    wxBusyCursor wait;
    list_->DeleteAllItems();
    Owner()->Refresh();
    // The directory is never listed whole. This mode ends with an empty list and the hint until a
    // search is made.
    if (mode_ == contacts::kModeOrganization) {
        UpdateListShown();
        return;
    }
    HandleReplyAndBuild(contacts::AppWebService().RequestContactList());
}

void COrganizationDlg::FillSearchResult(const std::string& searchType, const std::string& keyword) {
    if (!IdentityKnown()) return;
    wxBusyCursor wait;
    // The old rows go before the request is sent, so a refused or unreadable reply leaves an empty
    // list, not outdated results.
    list_->DeleteAllItems();
    HandleReplyAndBuild(contacts::AppWebService().RequestSearchContact(searchType, keyword));
    Owner()->Refresh();
}

// Expects a list its caller has already emptied. All three outcomes end in UpdateListShown, so
// after a failure the list is hidden and the hint appears.
void COrganizationDlg::HandleReplyAndBuild(const std::string& reply) {
    const contacts::ContactReply r = contacts::ReadContactReply(reply);
    const WindowHandle owner = Owner()->GetTargetHandle();
    if (r.status == contacts::ReplyCheck::kParseFailed) {
        ShowMessageBox(owner, Text(5077).utf8_string(), "", MB_OK);
        keyword_->SetFocus();
    } else if (r.status == contacts::ReplyCheck::kRefused) {
        // A refusal shows the message read from the reply, while an unreadable reply gets a fixed
        // text.
        ShowMessageBox(owner, r.message, "", MB_OK);
    } else {
        BuildRows(r.contacts);
    }
    UpdateListShown();
}

void COrganizationDlg::BuildRows(const std::vector<contacts::ContactRecord>& contacts) {
    // Index 0 is the picture for contacts without a portrait and index 1 the image in column 5;
    // downloaded portraits follow from 2. With three contacts of which the first and third have
    // portraits, pictures becomes {2, 0, 3}.
    std::vector<wxBitmap> images{LoadPngBitmap(240), LoadPngBitmap(226)};
    std::vector<int> pictures(contacts.size(), 0);
    std::vector<std::string> paths(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (contacts[i].profileImage.empty()) continue;
        wxBitmap portrait;
        // A failed download leaves the index at 0, so the contact still gets a row with the
        // default picture.
        if (!DownloadOrganizationImage(contacts[i].profileImage, portrait, paths[i])) continue;
        images.push_back(portrait);
        pictures[i] = static_cast<int>(images.size()) - 1;
    }
    // The images are complete before any cell refers to one by index, which is why the rows need a
    // second loop.
    list_->SetImageList(images);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const int row = list_->InsertItem(static_cast<int>(i), "");
        // The texts must be laid out in the column order RowValues reads; the downloaded picture's
        // path comes back from column 16.
        const auto texts = contacts::ContactRowTexts(contacts[i], mode_, paths[i]);
        for (int c = 0; c < contacts::kContactColumns; ++c)
            if (!texts[static_cast<std::size_t>(c)].empty()) list_->SetItemText(row, c, texts[static_cast<std::size_t>(c)]);
        list_->SetCellImage(row, 1, pictures[i]);
        list_->SetCellImage(row, 5, 1);
    }
    // With no contacts the last row would be -1, so the range call is left out.
    if (!contacts.empty())
        list_->SetCellFormat(0, static_cast<int>(contacts.size()) - 1, 0, contacts::kContactColumns - 1, kCellCentre);
}

void COrganizationDlg::UpdateListShown() {
    // Must follow every change to the row count, since hiding the list is what uncovers the hint.
    list_->Show(list_->GetItemCount() > 0);
    Refresh(false);
}

// The row must exist; OnListClick checks it first. The five numbers are in columns 9 to 13, in the
// order the number menus take them.
ContactValues COrganizationDlg::RowValues(int row) const {
    ContactValues v;
    v.contactSeq = list_->GetItemText(row, 4);
    v.profileImage = list_->GetItemText(row, 6);
    v.name = list_->GetItemText(row, 7);
    v.tag = list_->GetItemText(row, 8);
    for (int k = 0; k < 5; ++k) v.numbers[static_cast<std::size_t>(k)] = list_->GetItemText(row, 9 + k);
    v.email = list_->GetItemText(row, 14);
    v.memo = list_->GetItemText(row, 15);
    v.imagePath = list_->GetItemText(row, 16);
    return v;
}

void COrganizationDlg::OnListClick(int row, int col) {
    // Ignores clicks that hit no row, before anything is read from the list.
    if (row < 0 || row >= list_->GetItemCount()) return;
    const ContactValues v = RowValues(row);
    // Column 5 leads to the number menu; a click in any other column opens the contact card.
    if (col == 5) {
        callName_ = v.name;
        callDept_ = v.tag;
        std::array<std::string, 5> numbers;
        bool any = false;
        for (std::size_t k = 0; k < 5; ++k) {
            // Trimming makes a number of blanks count as empty, so a contact with only such
            // numbers gets no menu.
            numbers[k] = contacts::TrimBlanks(v.numbers[k]);
            any = any || !numbers[k].empty();
        }
        // The click point is relative to the list, which starts 40 pixels down the page, while the
        // menu is placed relative to the page: (290, 100) becomes (290, 140).
        const wxPoint point = list_->GetClickPoint() + wxPoint(0, 40);
        if (!any) return;
        imagePath_ = v.imagePath;
        ShowMenu(point, mode_ == contacts::kModeOrganization ? contacts::BuildOrgNumberMenu(numbers)
                                                             : contacts::BuildNumberMenu(numbers));
        return;
    }
    // A call made through CallNumber takes its picture from here. The name and department have
    // setters for other windows but the path has none, so it is stored before the card opens.
    imagePath_ = v.imagePath;
    if (v.contactSeq.empty()) return;
    CloseAll();
    if (!ContactDialogs().card) return;
    ContactWindow* card = ContactDialogs().card(*this, mode_, v);
    Keep(card_, card);
    Place(card_, false);
}

void COrganizationDlg::ShowMenu(const wxPoint& point, const std::vector<contacts::NumberMenuItem>& items) {
    lastMenu_ = items;
    wxMenu menu;
    for (const contacts::NumberMenuItem& item : items) {
        auto* entry = new wxMenuItem(&menu, item.command, wxString::FromUTF8(item.text.c_str()));
        const wxBitmap icon = MenuIcon(item.type);
        if (icon.IsOk()) entry->SetBitmap(icon);
        menu.Append(entry);
    }
    // The menu runs until the user picks or dismisses it. A command that matches no item gives a
    // null from FindMenuItem, and nothing is dialled.
    const int command = chooser_ ? chooser_(menu, point) : GetPopupMenuSelectionFromUser(menu, point);
    if (const contacts::NumberMenuItem* chosen = contacts::FindMenuItem(items, command))
        CallNumber(chosen->number, mode_ != contacts::kModeOwn);
}

// Serves both the number menu and other windows through ContactPage, which should set the name and
// department first. The caller details go to the main window before dialling starts, and the
// number shown is the same stripped one that is dialled.
void COrganizationDlg::CallNumber(const std::string& number, bool prefix) {
    if (number.empty()) return;
    const std::string dialled = contacts::StripTypeLetters(number);
    CORVIVoiceDlg* main = Owner();
    main->SetCallerName(callName_);
    main->SetCallerDept(callDept_);
    main->SetCallerNumber(dialled);
    main->SetCallerImage(imagePath_);
    main->DialNumber(kReturnContacts, dialled, false, prefix);
}

// ---- the windows it opens ----

void COrganizationDlg::Keep(ContactWindow*& slot, ContactWindow* window) {
    // The slot is a reference to add_, card_ or edit_, so this sets the member itself, also to
    // null when no window was made.
    slot = window;
    wxTopLevelWindow* frame = window ? window->Frame() : nullptr;
    if (!frame) return;
    // A window that goes by itself is forgotten, never destroyed twice.
    frame->Bind(wxEVT_DESTROY, [this, window, frame](wxWindowDestroyEvent& e) {
        // Destroy events of child controls travel up to the frame as well; only the frame's own
        // may clear a slot.
        if (e.GetEventObject() == frame) {
            // Looks for the window by pointer because its slot may hold a newer window by the time
            // this event arrives.
            for (ContactWindow** s : {&add_, &card_, &edit_})
                if (*s == window) *s = nullptr;
        }
        e.Skip();
    });
}

void COrganizationDlg::CloseWindow(ContactWindow*& slot) {
    ContactWindow* w = slot;
    // Cleared before Destroy, so the handler set in Keep finds no slot to clear and a second close
    // does nothing.
    slot = nullptr;
    if (w && w->Frame()) w->Frame()->Destroy();
}

void COrganizationDlg::CloseAll() {
    CloseWindow(card_);
    CloseWindow(add_);
    CloseWindow(edit_);
}

void COrganizationDlg::Place(ContactWindow* window, bool normal) {
    if (!window || !window->Frame()) return;
    const wxRect r = GetScreenRect();
    int x = 0, y = 0;
    // GetRight and GetBottom name the last pixel inside, so 1 is added to get the edge just past
    // it: a page at x 100 that is 322 wide gives 421, passed as 422.
    contacts::ContactWindowOrigin({r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1},
                                  wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this), x, y);
    wxTopLevelWindow* frame = window->Frame();
    frame->SetSize(x, y, contacts::kContactWindowWidth, contacts::kContactWindowHeight);
    if (normal && frame->IsIconized()) frame->Iconize(false);
    frame->Show();
}

void COrganizationDlg::OnAddContact() {
    CloseAll();
    // A dialog factory may be unset; the windows already open are closed even then.
    if (!ContactDialogs().add) return;
    ContactWindow* add = ContactDialogs().add(*this);
    Keep(add_, add);
    Place(add_, true);
}

void COrganizationDlg::OpenEditDialog(const ContactValues& contact) {
    CloseAll();
    if (!ContactDialogs().edit) return;
    ContactWindow* edit = ContactDialogs().edit(*this, contact);
    Keep(edit_, edit);
    Place(edit_, true);
}

void COrganizationDlg::OnContactAdded(wxCommandEvent& e) {
    CloseWindow(add_);
    if (e.GetInt() == 1) {
        // Keeps the mode and keyword, so a search on show is repeated rather than replaced.
        RefreshByMode();
        ShowTimedNotice(5069);
    }
}

void COrganizationDlg::OnContactCard(wxCommandEvent& e) {
    // OpenEditDialog closes the card itself through CloseAll, so the CloseWindow that follows then
    // finds an empty slot.
    if (card_ && card_->IsEditRequested()) OpenEditDialog(card_->GetContact());
    CloseWindow(card_);
    if (e.GetInt() == 1) {
        RefreshByMode();
        ShowTimedNotice(5073);
    }
    keyword_->SetFocus();
}

void COrganizationDlg::OnContactUpdated(wxCommandEvent& e) {
    CloseWindow(edit_);
    // Runs whatever the result, so the keyword is cleared even when nothing was changed; in
    // directory mode this also empties the list.
    OnSearchTypeChange(mode_);
    if (e.GetInt() == 1) ShowTimedNotice(5069);
}

// ---- drawing ----

void COrganizationDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    // The rectangle argument is ignored: the whole page is painted white first, so it has a
    // background even if the skin image didn't load.
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (search_.IsOk()) DrawImage(dc, search_, 0, 0, 322, 40);
}

void COrganizationDlg::Render(wxDC& dc) {
    const wxSize size = GetClientSize();
    DrawSkinBackground(dc, wxRect(size));
    // The hint's corners are inclusive, so (0, 40) to (321, 386) is 322 by 347, exactly the area
    // of the hidden list.
    if (list_->GetItemCount() == 0)
        DrawEmptyListHint(dc, wxRect(wxPoint(0, 40), wxPoint(321, 386)), size,
                          Text(mode_ == contacts::kModeOwn ? 5071 : 5072), MakePixelFont(theApp.m_strFontFace, 14),
                          *wxBLACK);
    if (bottom_.IsOk()) DrawImage(dc, bottom_, 0, size.y - 29, 322, 13);
}

wxBitmap COrganizationDlg::RenderPage() {
    return ComposeListPage(this, list_, [this](wxDC& dc) { Render(dc); }, [this](wxDC& dc) {
        // The combo draws its own face.
        const wxRect r = combo_->GetRect();
        // PaintFace draws from (0, 0), so the origin moves to the combo's corner and is put back
        // for whatever is drawn next.
        dc.SetDeviceOrigin(r.x, r.y);
        combo_->PaintFace(dc, wxRect(r.GetSize()));
        dc.SetDeviceOrigin(0, 0);
    });
}

// Only stores the factories; a page is made when one is called, so this must run before the main
// window creates its pages.
void InstallContactPages() {
    auto& make = PageFactories();
    make.contacts = [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) -> CVoicePage* {
        return new COrganizationDlg(o, p, s);
    };
    make.history = [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) -> CVoicePage* {
        return new CCallHistoryDlg(o, p, s);
    };
}

}  // namespace orvi::softphone

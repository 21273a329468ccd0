/*
 * Runs the window in which a contact is entered or changed, from building its controls to sending
 * the save request. The five number rows live in rows_ and the controls mirror them: a handler
 * reads the boxes into rows_, changes rows_, and shows it again, which also moves the e-mail and
 * memo boxes. A save goes through Validate, which fills fields_, then the picture upload, which
 * sets profileImage_, then RequestSave, which joins the two, so the order matters. The dialog does
 * not destroy itself; its ways out queue an event to the contacts page.
 */
#include "softphone/app/address_dlg.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "platform/message_box.h"
#include "platform/text.h"
#include "shared/app_message.h"
#include "shared/voice_link.h"
#include "softphone/app/call_window_parts.h"
#include "softphone/app/contact_window_parts.h"
#include "softphone/app/detail_addr_dlg.h"
#include "softphone/app/upload_profile.h"
#include "softphone/contacts/contact_card.h"
#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

constexpr int kWidth = kContactWindowW;
constexpr int kHeight = kContactWindowH;
// The preview box.
constexpr int kPreviewX = 10, kPreviewY = 50;

// The template's dialog units (8-point "MS Shell Dlg", base unit 6 x 13 pixels).
constexpr int DluX(int dlu) { return (dlu * 6 + 2) / 4; }
// Adding half the divisor rounds to the nearest pixel: DluY(14) is (182 + 4) / 8 = 23, where plain
// division would give 22.
constexpr int DluY(int dlu) { return (dlu * 13 + 4) / 8; }

std::string Utf8(const wxString& s) { return s.ToStdString(wxConvUTF8); }
wxString Wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// The order is significant: the names go into each combo in this order, and a row's type is stored
// as the index of its name.
contacts::TypeNames LoadTypeNames() {
    return {theApp.LoadText(5029), theApp.LoadText(5050), theApp.LoadText(5051), theApp.LoadText(5052),
            theApp.LoadText(5053)};
}

// Digits and the editing keys only (the number boxes).
void DigitsOnly(wxKeyEvent& e) {
    // Skip hands the key on to the text box; a key that is not skipped, such as a plain letter, is
    // swallowed here. Control combinations pass, so the clipboard shortcuts still reach the box.
    const int key = e.GetKeyCode();
    if ((key >= '0' && key <= '9') || key < 32 || key >= WXK_START || e.ControlDown()) e.Skip();
}

}  // namespace

// rows_ is built from typeNames_, so typeNames_ has to stay declared before it in the class. No
// window exists yet after this constructor; the derived constructors call CreateWindow for that.
CAddressDlgBase::CAddressDlgBase(ContactPage& page, Mode mode)
    : page_(page), mode_(mode), typeNames_(LoadTypeNames()), rows_(typeNames_, mode == Mode::kEdit) {
    placeholders_ = {theApp.LoadText(5056), theApp.LoadText(5057), theApp.LoadText(5058), theApp.LoadText(5059)};
}

CAddressDlgBase::~CAddressDlgBase() { DetachHandle(); }

void CAddressDlgBase::CreateWindow(const ContactValues* contact) {
    // With this style the system does not erase the background, so PaintBackground has to cover
    // the whole client area. It is set before Create so that the window has it from the start.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxDialog::Create(page_.Window(), wxID_ANY, mode_ == Mode::kAdd ? wxString("CAddressAdd") : wxString("CAddressEdit"),
                     wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_SIMPLE);
    SetBackgroundColour(*wxWHITE);
    OnInitDialog(contact);
    Bind(wxEVT_PAINT, &CAddressDlgBase::OnPaint, this);
    Bind(wxEVT_CHAR_HOOK, &CAddressDlgBase::OnCharHook, this);
    Bind(wxEVT_BUTTON, &CAddressDlgBase::OnButton, this);
    EnableHandDrag(this);
    // The page's report arrives only after this window's own handlers have returned; a
    // window that goes without reporting has nothing more to say.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Report(0); });
}

// Builds the controls first, then the row state, then the start values, and ends with ShowRows,
// which needs all of them. Values are set with ChangeValue, which, unlike SetValue, sends no text
// event.
void CAddressDlgBase::OnInitDialog(const ContactValues* contact) {
    const bool add = mode_ == Mode::kAdd;
    const wxFont font = MakePixelFont(theApp.m_strFontFace2, 12);
    title_ = LoadSkinImage(add ? "IDP_TITLE_ADD" : "IDP_TITLE_EDIT");

    // Name and tag.
    const wxRect nameRect = add ? wxRect(116, 78, 188, 26) : wxRect(DluX(67), DluY(34), DluX(120), DluY(14));
    // Adding uses fixed pixels, editing uses template units: the edit dialog's tag box starts at
    // DluX(67) = 101, DluY(51) = 83, the add dialog's at 116, 110.
    const wxRect tagRect = add ? wxRect(116, 110, 188, 26) : wxRect(DluX(67), DluY(51), DluX(120), DluY(14));
    name_ = new wxTextCtrl(this, IDC_ADDR_NAME, wxEmptyString, nameRect.GetPosition(), nameRect.GetSize());
    tag_ = new wxTextCtrl(this, IDC_ADDR_TAG, wxEmptyString, tagRect.GetPosition(), tagRect.GetSize());
    name_->SetMaxLength(50);
    tag_->SetMaxLength(50);

    // The five rows: type combo, number box, remove and add button (the add button lies
    // on the remove button of its row).
    for (int r = 1; r <= 5; ++r) {
        RowControls& row = rowControls_[static_cast<std::size_t>(r - 1)];
        // The row step of 16 units comes to 26 pixels, the same step as the buttons below: rows 1
        // and 2 start at 148 and 174, their buttons at 150 and 176. Change both together.
        const int y = DluY(91 + 16 * (r - 1));
        row.type = new wxChoice(this, IDC_ADDR_TYPE1 + r - 1, wxPoint(DluX(30), y), wxSize(DluX(42), -1));
        row.number = new wxTextCtrl(this, IDC_ADDR_NUMBER1 + r - 1, wxEmptyString, wxPoint(DluX(78), y),
                                    wxSize(DluX(90), DluY(14)));
        row.number->SetMaxLength(add && r == 1 ? 20 : 19);
        row.number->Bind(wxEVT_CHAR, &DigitsOnly);
        // Key-up is used because the box has taken the character by then, so OnNumberKeyUp reads
        // the new text. The row number is captured by value, as r changes with the loop.
        row.number->Bind(wxEVT_KEY_UP, [this, r](wxKeyEvent& e) {
            OnNumberKeyUp(r);
            e.Skip();
        });
        const wxRect button(260, 150 + 26 * (r - 1), 18, 18);
        row.remove = MakeSkinButton(this, IDC_ADDR_REMOVE1 + r - 1, 261, 259, button);
        row.add = MakeSkinButton(this, IDC_ADDR_ADD1 + r - 1, 260, 258, button);
    }
    MakeSkinButton(this, IDC_ADDR_NUMBER_ICON, 264, 0, wxRect(10, 150, 21, 21));
    mailIcon_ = MakeSkinButton(this, IDC_ADDR_MAIL_ICON, 262, 0, wxRect(10, 210, 21, 21));
    memoIcon_ = MakeSkinButton(this, IDC_ADDR_MEMO_ICON, 263, 0, wxRect(10, 240, 21, 21));

    // E-mail (alphanumeric input while focused) and memo.
    email_ = new CPhoneEdit(this, IDC_ADDR_EMAIL, wxEmptyString, wxPoint(44, 210), wxSize(264, 24));
    email_->SetHintText(wxEmptyString, 0);
    email_->SetMaxLength(50);
    email_->SetBackColor(*wxWHITE);
    email_->SetTextColor(wxColour(51, 51, 51));
    memo_ = new wxTextCtrl(this, IDC_ADDR_MEMO, wxEmptyString, wxPoint(44, 240), wxSize(264, 82), wxTE_MULTILINE);
    // At most 200 characters (the toolkit's own limit is for single-line boxes only).
    memo_->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        const std::string text = Utf8(memo_->GetValue());
        if (Utf16Length(text) > 200) {
            // ChangeValue sends no wxEVT_TEXT, so the cut does not call this handler again.
            // Replacing the text loses the caret position, hence the move to the end.
            memo_->ChangeValue(Wx(TruncateUtf16(text, 200)));
            memo_->SetInsertionPointEnd();
        }
        e.Skip();
    });
    for (wxWindow* w : std::initializer_list<wxWindow*>{name_, tag_, email_, memo_}) w->SetFont(font);

    LoadPreview(contact ? contact->imagePath : std::string());

    MakeSkinButton(this, IDC_ADDR_PICTURE, 1410, 0, wxRect(10, 120, 85, 16), Text(5054));
    MakeSkinButton(this, IDC_ADDR_SAVE, 1203, 1204, wxRect(100, 440, 66, 27), Text(add ? 5002 : 5076));
    MakeSkinButton(this, IDC_ADDR_CANCEL, 1205, 1206, wxRect(170, 440, 66, 27), Text(5003));
    MakeSkinButton(this, IDC_ADDR_CLOSE, 222, 223, wxRect(287, 10, 18, 18));

    // Every combo holds the five names; the rows say which one each shows.
    for (int i = 0; i < 5; ++i) FillTypeCombo(i);
    rows_.Start();

    if (add) {
        name_->ChangeValue(Wx(placeholders_.name));
        tag_->ChangeValue(Wx(placeholders_.tag));
        email_->ChangeValue(Wx(placeholders_.email));
        memo_->ChangeValue(Wx(placeholders_.memo));
        // A placeholder goes when its box gets the focus; nothing puts it back.
        const std::pair<wxTextCtrl*, const std::string*> boxes[] = {
            {name_, &placeholders_.name}, {tag_, &placeholders_.tag},
            {email_, &placeholders_.email}, {memo_, &placeholders_.memo}};
        // The lambda copies the two pointers, since the boxes array ends with this block. The
        // texts they lead to are members of placeholders_ and live as long as the dialog.
        for (const auto& [box, text] : boxes)
            box->Bind(wxEVT_SET_FOCUS, [this, box = box, text = text](wxFocusEvent& e) {
                ClearPlaceholder(box, *text);
                e.Skip();
            });
    } else if (contact) {
        // These two values have no control of their own. contactSeq_ tells the update request
        // which contact to change, and profileImage_ is sent back as it was unless a new picture
        // is uploaded.
        contactSeq_ = contact->contactSeq;
        profileImage_ = contact->profileImage;
        name_->ChangeValue(Wx(contact->name));
        tag_->ChangeValue(Wx(contact->tag));
        rows_.Load(contact->numbers);
        email_->ChangeValue(Wx(contact->email));
        memo_->ChangeValue(Wx(contact->memo));
    }
    ShowRows();
}

// Clears the box only while it still holds the placeholder, so text the user typed survives a
// later focus change. The comparison ignores case, so the same words typed by hand are cleared
// too.
void CAddressDlgBase::ClearPlaceholder(wxTextCtrl* box, const std::string& placeholder) {
    if (contacts::EqualsIgnoringCase(Utf8(box->GetValue()), placeholder)) box->ChangeValue(wxEmptyString);
}

void CAddressDlgBase::LoadPreview(const std::string& path) {
    preview_ = path.empty() ? LoadSkinImage(239) : LoadCallerPicture(path);
}

void CAddressDlgBase::FillTypeCombo(int rowIndex) {
    if (rowIndex < 0 || rowIndex > 4) return;
    wxChoice* combo = rowControls_[static_cast<std::size_t>(rowIndex)].type;
    combo->Clear();
    for (const std::string& name : typeNames_) combo->Append(Wx(name));
    // A provisional choice: index 2, the third row, starts on the third name. ShowRows later
    // selects the type that rows_ holds for the row.
    if (combo->GetCount() > 0) combo->SetSelection(rowIndex);
}

char CAddressDlgBase::GetTypeLetter(const wxChoice* combo) const {
    if (!combo) return 'M';
    // Works from the displayed name, not the index, so it needs the same typeNames_ that filled
    // the combo.
    return contacts::TypeLetterOfName(Utf8(combo->GetStringSelection()), typeNames_);
}

// Has to run before rows_ is changed in response to the user. Typing alters only the controls, so
// without this step ShowRows would put the older number back over what was just typed.
void CAddressDlgBase::ReadRows() {
    for (int r = 1; r <= 5; ++r) {
        const RowControls& row = rowControls_[static_cast<std::size_t>(r - 1)];
        rows_.SetNumber(r, Utf8(row.number->GetValue()));
        rows_.SetType(r, row.type->GetSelection());
    }
}

void CAddressDlgBase::ShowRows() {
    for (int r = 1; r <= 5; ++r) {
        const contacts::NumberRow& m = rows_.Row(r);
        RowControls& row = rowControls_[static_cast<std::size_t>(r - 1)];
        // Written only when different: this runs after each key release in a number box, and
        // setting an equal text again could move the caret while the user types.
        if (Utf8(row.number->GetValue()) != m.number) row.number->ChangeValue(Wx(m.number));
        if (row.type->GetSelection() != m.type && m.type < static_cast<int>(row.type->GetCount()))
            row.type->SetSelection(m.type);
        row.type->Enable(m.typeEnabled);
        row.type->Show(m.shown);
        row.number->Show(m.shown);
        row.remove->Show(m.removeShown);
        row.add->Show(m.addShown);
    }
    PlaceMailAndMemo(rows_.MailLines());
}

void CAddressDlgBase::PlaceMailAndMemo(int k) {
    const contacts::MailPlacement p = contacts::PlaceMailAndMemo(k);
    // lineX_ starts at 0, so the first call always places the controls. After that it is 20, and
    // only a changed line height moves anything, which avoids needless repainting on each key.
    if (lineY_ == p.lineY && lineX_ == 20) return;
    // Kept before lineY_ is overwritten, because the strip where the dotted line used to be has to
    // be repainted as well, or the old line would remain visible.
    const int oldY = lineY_;
    lineX_ = 20;
    lineY_ = p.lineY;
    mailIcon_->Move(10, p.mailY);
    email_->Move(44, p.mailY);
    memoIcon_->Move(10, p.memoY);
    memo_->Move(44, p.memoY);
    for (wxWindow* w : std::initializer_list<wxWindow*>{mailIcon_, email_, memoIcon_, memo_}) w->Refresh();
    // The line's old and new place.
    RefreshRect(wxRect(0, oldY - 1, kWidth, 3));
    RefreshRect(wxRect(0, lineY_ - 1, kWidth, 3));
}

void CAddressDlgBase::OnNumberKeyUp(int row) {
    ReadRows();
    rows_.KeyUp(row);
    ShowRows();
}

// Buttons count rows from 0, rows_ counts from 1: the add button with id 1120 gives index 2 and so
// row 3. A mode other than 1 removes.
void CAddressDlgBase::UpdateNumberRows(int mode, int rowIndex) {
    const int r = rowIndex + 1;
    ReadRows();
    if (mode == 1)
        rows_.Add(r);
    else
        rows_.Remove(r);
    ShowRows();
    // FocusRow gives 0 when no box should take the focus. This comes after ShowRows, because a box
    // has to be visible before it can be focused.
    if (const int focus = rows_.FocusRow()) NumberBox(focus)->SetFocus();
}

// Gives null both for an id that no child has and for a child of another kind, such as the name
// box.
CGdipButton* CAddressDlgBase::ButtonById(int id) const { return dynamic_cast<CGdipButton*>(FindWindow(id)); }

void CAddressDlgBase::OnButton(wxCommandEvent& e) {
    // One handler serves all the buttons, as their command events rise to the dialog. The ranges
    // leave out ids 1115 to 1117, the three icons, so a click on those does nothing.
    const int id = e.GetId();
    if (id == IDC_ADDR_SAVE) {
        OnSave();
    } else if (id == IDC_ADDR_CANCEL) {
        OnCancelButton();
    } else if (id == IDC_ADDR_CLOSE) {
        OnCloseButton();
    } else if (id == IDC_ADDR_PICTURE) {
        OnChoosePicture();
    } else if (id >= IDC_ADDR_ADD1 && id < IDC_ADDR_ADD1 + 5) {
        UpdateNumberRows(1, id - IDC_ADDR_ADD1);
    } else if (id >= IDC_ADDR_REMOVE1 && id < IDC_ADDR_REMOVE1 + 5) {
        UpdateNumberRows(0, id - IDC_ADDR_REMOVE1);
    }
}

// The hook sees a key before the focused control does, and a key that is not skipped goes no
// further. That keeps Esc and Enter away from the dialog's default handling.
void CAddressDlgBase::OnCharHook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (key == WXK_ESCAPE) {
        OnCancelButton();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // A new line in the memo; nothing anywhere else.
        if (FindFocus() == memo_) e.Skip();
        return;
    }
    e.Skip();
}

void CAddressDlgBase::Report(int value) {
    wxWindow* page = page_.Window();
    if (!page) return;
    wxCommandEvent event(mode_ == Mode::kAdd ? EVT_CONTACT_ADDED : EVT_CONTACT_UPDATED);
    event.SetInt(value);
    // wxQueueEvent takes ownership of a heap object, so the local event is cloned. Queuing also
    // means that the page acts on it after the current handler has returned.
    wxQueueEvent(page, event.Clone());
}

// ---- the save ----

bool CAddressDlgBase::Validate() {
    ReadRows();
    contacts::EntryInput in;
    in.name = Utf8(name_->GetValue());
    in.tag = Utf8(tag_->GetValue());
    in.email = Utf8(email_->GetValue());
    in.memo = Utf8(memo_->GetValue());
    in.anyNumber = rows_.AnyNumber();
    // An errorText of 0 means that the entry passed; otherwise it is the id of the text to show.
    // fields_ is written only after a pass, so a refused entry leaves its earlier content alone.
    const contacts::EntryCheck check = contacts::CheckEntry(in, placeholders_);
    if (check.errorText) {
        AppTitleMessageBox(theApp.LoadText(check.errorText));
        return false;
    }
    fields_.name = check.name;
    fields_.tag = check.tag;
    fields_.email = check.email;
    fields_.memo = check.memo;
    fields_.numbers = rows_.Values();
    return true;
}

bool CAddressDlgBase::UploadProfileImage() {
    // The upload writes to a local first, so a failed one leaves the previous profileImage_ in
    // place.
    std::string value;
    if (!UploadPicture(*this, picturePath_, value)) return false;
    profileImage_ = value;
    return true;
}

std::string CAddressDlgBase::RequestSave() {
    // Joined here and not in Validate, because the upload that may change profileImage_ runs
    // between the two.
    fields_.profileImage = profileImage_;
    const contacts::WebService service = contacts::AppWebService();
    return mode_ == Mode::kAdd ? service.RequestCreateContact(fields_)
                               : service.RequestUpdateContact(contactSeq_, fields_);
}

void CAddressDlgBase::OnSave() {
    // Checking comes first so that no picture is uploaded for an entry that would be refused.
    if (!Validate()) return;
    if (!picturePath_.empty() && !UploadProfileImage()) return;
    if (theApp.m_strUserSeq.empty() || theApp.m_strToken.empty()) return;
    const contacts::ReplyCheck check = contacts::CheckReply(RequestSave());
    const WindowHandle owner = GetTargetHandle();
    // A reply that cannot be parsed gets a fixed text; other refusals show the message from the
    // check. Both return before the messenger is told, so it reloads only after a successful save.
    if (check.status == contacts::ReplyCheck::kParseFailed) {
        ShowMessageBox(owner, contacts::kEntryParseFailure, "", MB_OK);
        return;
    }
    if (!check.Ok()) {
        ShowMessageBox(owner, check.message, "", MB_OK);
        return;
    }
    // The messenger reloads its address book.
    VOICE_LINK_DATA record = MakeVoiceRecord(kVoiceLinkFromSoftphone, "V");
    SendToMessenger(record);
    Report(1);
}

void CAddressDlgBase::OnChoosePicture() {
    const wxString wildcard = wxString::Format("%s|*.jpg;*.jpeg;*.gif;*.png;*.bmp|%s|*.*", Text(5060), Text(5061));
    const std::string path = PicturePicker() ? PicturePicker()(this, wildcard, Text(5062)) : std::string();
    // An empty path means that no picker is installed or nothing was chosen; the earlier picture
    // and preview then stay.
    if (path.empty()) return;
    // Only the path is remembered here. The upload waits for OnSave, so cancelling the dialog
    // sends nothing.
    picturePath_ = path;
    preview_ = wxImage();
    preview_ = LoadCallerPicture(path);
    RefreshRect(wxRect(kPreviewX, kPreviewY, contacts::kPictureBox, contacts::kPictureBox));
}

// ---- painting ----

contacts::PixelRect CAddressDlgBase::PreviewRect() const {
    // Without an image the size is zero but the corner stays valid. With one, adding fits the
    // picture to the box width, while editing fits it inside the box.
    if (!preview_.IsOk()) return contacts::PixelRect{kPreviewX, kPreviewY, 0, 0};
    const int w = preview_.GetWidth(), h = preview_.GetHeight();
    return mode_ == Mode::kAdd ? contacts::FitPictureToWidth(w, h, kPreviewX, kPreviewY)
                               : contacts::FitPictureInBox(w, h, kPreviewX, kPreviewY);
}

// Draws from back to front using only the dialog's state, so window paints, button backgrounds and
// screenshots agree. The bands leave no gap: the header fills rows 0 to 39, the separator row 40,
// and the body the rest from row 41.
void CAddressDlgBase::PaintBackground(wxDC& dc) {
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kContactHeader));
    dc.DrawRectangle(0, 0, size.x, 40);
    if (title_.IsOk()) DrawImage(dc, title_, 0, 0, kWidth, 40);
    dc.SetBrush(wxBrush(kContactSeparator));
    dc.DrawRectangle(0, 40, size.x, 1);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 41, size.x, size.y - 41);
    DrawDottedLine(dc, lineX_, lineY_);
    const wxRect box(kPreviewX, kPreviewY, contacts::kPictureBox, contacts::kPictureBox);
    const contacts::PixelRect r = PreviewRect();
    // When editing, the target is cut to the preview box, so refreshing just that box in
    // OnChoosePicture is enough.
    DrawPictureFitted(dc, preview_, r, mode_ == Mode::kAdd ? box : wxRect(r.x, r.y, r.width, r.height).Intersect(box));
}

// The requested rectangle is ignored and the full background is drawn in client coordinates, so
// the caller's dc needs its origin mapped to the dialog's client area.
void CAddressDlgBase::DrawSkinBackground(wxDC& dc, const wxRect&) { PaintBackground(dc); }

void CAddressDlgBase::OnPaint(wxPaintEvent&) {
    // This dc may only be made inside a paint handler and relies on the wxBG_STYLE_PAINT set in
    // CreateWindow. Drawing off screen first avoids flicker.
    wxAutoBufferedPaintDC dc(this);
    PaintBackground(dc);
}

wxBitmap CAddressDlgBase::RenderWindow() {
    return RenderContactWindow(this, [this](wxDC& dc) { PaintBackground(dc); });
}

// ---- the two dialogs ----

CAddressAdd::CAddressAdd(ContactPage& page) : CAddressDlgBase(page, Mode::kAdd) { CreateWindow(nullptr); }

// The address of the contact is used during set-up only and is not stored in a member.
CAddressEdit::CAddressEdit(ContactPage& page, const ContactValues& contact) : CAddressDlgBase(page, Mode::kEdit) {
    CreateWindow(&contact);
}

// ---- the makers ----

void InstallContactDialogs() {
    // Bound by reference so that the assignments reach the shared table; a copy would be lost on
    // return. This has to run before the page opens one of these windows through the table.
    ContactDialogMakers& makers = ContactDialogs();
    makers.add = [](ContactPage& page) -> ContactWindow* { return new CAddressAdd(page); };
    makers.edit = [](ContactPage& page, const ContactValues& contact) -> ContactWindow* {
        return new CAddressEdit(page, contact);
    };
    // The card also takes a search type, which is passed on unchanged. As with the other two, the
    // maker returns a plain pointer and keeps no hold on the window.
    makers.card = [](ContactPage& page, int searchType, const ContactValues& contact) -> ContactWindow* {
        return new CDetailAddrDlg(page, searchType, contact);
    };
}

}  // namespace orvi::softphone

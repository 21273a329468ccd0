/*
 * Builds the contact card once, from its own copy of the contact, and turns clicks, keys and menu
 * choices into actions on the page. The contact passes through LayoutContactCard, and the
 * resulting layout_ places the labels, boxes and call buttons and later steers the painting. The
 * user's actions end in Report, which posts an event to the page; nothing here closes or destroys
 * the card. What the page may ask for afterwards, the contact values and editRequested_, is
 * therefore set before the report goes out.
 */
#include "softphone/app/detail_addr_dlg.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>

#include "platform/message_box.h"
#include "platform/winmsg.h"
#include "shared/app_message.h"
#include "shared/voice_link.h"
#include "softphone/app/call_window_parts.h"
#include "softphone/app/contact_window_parts.h"
#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

wxString Wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
wxRect ToWx(const contacts::PixelRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

// The picture box and the memo icon's size.
constexpr int kPictureX = 14, kPictureY = 22;
constexpr int kIcon = 21;

CFontStatic* MakeLabel(wxWindow* parent, int id, const std::string& text, const wxRect& r, const wxColour& back,
                       const wxColour& colour) {
    auto* label = new CFontStatic(parent, id, Wx(text), r.GetPosition(), r.GetSize());
    label->SetBackground(back);
    label->SetFontStyle(theApp.m_strFontFace2, 12, colour, 0x40);
    return label;
}

CPhoneEdit* MakeBox(wxWindow* parent, int id, const std::string& text, const wxRect& r, const wxFont& font,
                    bool multiLine) {
    auto* box = new CPhoneEdit(parent, id, Wx(text), r.GetPosition(), r.GetSize(),
                               wxTE_READONLY | wxBORDER_NONE | (multiLine ? wxTE_MULTILINE : 0));
    box->SetBackColor(*wxWHITE);
    box->SetTextColor(wxColour(51, 51, 51));
    box->SetFont(font);
    return box;
}

}  // namespace

CDetailAddrDlg::CDetailAddrDlg(ContactPage& page, int searchType, const ContactValues& contact)
    : page_(page), searchType_(searchType), contact_(contact) {
    // Made before OnInitDialog, which hands this font to the read-only boxes.
    font_ = MakePixelFont(theApp.m_strFontFace2, 12);
    // With this style the system does not erase the background before a paint, and
    // wxAutoBufferedPaintDC in OnPaint requires it. In return PaintBackground has to cover the
    // whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxDialog::Create(page_.Window(), wxID_ANY, "CDetailAddrDlg", wxDefaultPosition,
                     wxSize(kContactWindowW, kContactWindowH), wxBORDER_SIMPLE);
    SetBackgroundColour(*wxWHITE);
    // Runs before the paint handler is bound, so the first OnPaint finds layout_ and both images
    // filled.
    OnInitDialog();
    Bind(wxEVT_PAINT, &CDetailAddrDlg::OnPaint, this);
    Bind(wxEVT_BUTTON, &CDetailAddrDlg::OnButton, this);
    Bind(wxEVT_CHAR_HOOK, &CDetailAddrDlg::OnCharHook, this);
    // The event is not skipped, so the dialog's default closing does not take place; the page just
    // receives the report.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Report(0); });
    EnableHandDrag(this);
}

CDetailAddrDlg::~CDetailAddrDlg() { DetachHandle(); }

// Fills the card in a fixed order: type names, pictures, layout, then the controls placed by that
// layout. The type names come first because LayoutContactCard takes them as input.
void CDetailAddrDlg::OnInitDialog() {
    typeNames_ = {theApp.LoadText(5029), theApp.LoadText(5050), theApp.LoadText(5051), theApp.LoadText(5052),
                  theApp.LoadText(5053)};
    MakeSkinButton(this, IDC_CARD_CLOSE, 222, 223, wxRect(287, 10, 18, 18), "Close");
    CGdipButton* menu = MakeSkinButton(this, IDC_CARD_MENU, 1201, 1202, wxRect(262, 90, 32, 32), "Menu");

    // A contact without a picture path gets a skin image instead. If picture_ still ends up
    // invalid, PaintBackground leaves the picture out.
    picture_ = contact_.imagePath.empty() ? LoadSkinImage(239) : LoadCallerPicture(contact_.imagePath);
    memoIcon_ = LoadSkinImage("BITMAP_267");

    contacts::ContactRecord record;
    record.contactSeq = contact_.contactSeq;
    record.profileImage = contact_.profileImage;
    record.name = contact_.name;
    record.tag = contact_.tag;
    record.numbers = contact_.numbers;
    record.email = contact_.email;
    record.memo = contact_.memo;
    // Must run before the labels and boxes are made, since they take their texts and rectangles
    // from the result. It also changes the e-mail and memo inside record, which is why they are
    // read back after the call and not before.
    layout_ = contacts::LayoutContactCard(record, typeNames_);
    // The card keeps the trimmed e-mail and memo.
    contact_.email = record.email;
    contact_.memo = record.memo;

    const wxColour header = kContactHeader, grey(118, 118, 118);
    MakeLabel(this, IDC_CARD_NAME, layout_.nameText, ToWx(layout_.nameLabel), header, wxColour(51, 51, 51));
    if (!layout_.tagText.empty()) MakeLabel(this, IDC_CARD_TAG, layout_.tagText, ToWx(layout_.tagLabel), header, grey);
    // Disabled, so it serves as a picture and takes no clicks; the e-mail icon below is treated
    // the same way.
    MakeSkinButton(this, IDC_CARD_PHONE_ICON, 264, 0, wxRect(20, 150, 21, 21), "Phone")->Disable();
    for (const contacts::CardNumber& n : layout_.numbers) {
        // The index counts from 1 and the id tables from 0: number 3 gets box 1215, type label
        // 1241 and call button 1235. Going by n.index and not by the loop's position ties each id
        // to its number even if the layout leaves another one out.
        const std::size_t i = static_cast<std::size_t>(n.index - 1);
        MakeBox(this, kCardNumberIds[i], n.digits, ToWx(n.box), font_, false);
        MakeLabel(this, kCardTypeIds[i], n.typeName, ToWx(n.typeLabel), *wxWHITE, grey);
        if (n.callButton) MakeSkinButton(this, kCardCallIds[i], 277, 278, ToWx(n.call), "Call");
    }
    MakeBox(this, IDC_CARD_EMAIL, layout_.emailText, ToWx(layout_.emailBox), font_, false);
    MakeSkinButton(this, IDC_CARD_EMAIL_ICON, 262, 262, ToWx(layout_.emailIcon), "Email")->Disable();
    MakeBox(this, IDC_CARD_MEMO, layout_.memoText, ToWx(layout_.memoBox), font_, true);
    // ShowCardMenu does not look at searchType_ itself; within this class, hiding the button is
    // what withholds edit and delete from the organisation's entries.
    if (searchType_ == 1) menu->Hide();
}

CGdipButton* CDetailAddrDlg::ButtonById(int id) const { return dynamic_cast<CGdipButton*>(FindWindow(id)); }

// Queues the event instead of processing it, so the handler that called Report has returned before
// the page reacts. wxQueueEvent takes ownership of its argument, hence the heap copy made by
// Clone. Without a page window the report is dropped.
void CDetailAddrDlg::Report(int value) {
    wxWindow* page = page_.Window();
    if (!page) return;
    wxCommandEvent event(EVT_CONTACT_CARD);
    event.SetInt(value);
    wxQueueEvent(page, event.Clone());
}

void CDetailAddrDlg::OnButton(wxCommandEvent& e) {
    const int id = e.GetId();
    if (id == IDC_CARD_CLOSE) {
        OnCloseButton();
        return;
    }
    if (id == IDC_CARD_MENU) {
        ShowCardMenu(ScreenToClient(wxGetMousePosition()));
        return;
    }
    // The call ids are not consecutive (1236 is followed by 1245, as 1237 is the close button), so
    // the number is found by position in the table: 1245 sits at position 4 and calls number 5.
    for (std::size_t i = 0; i < kCardCallIds.size(); ++i)
        if (id == kCardCallIds[i]) CallNumber(static_cast<int>(i) + 1);
}

void CDetailAddrDlg::OnCharHook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (key == WXK_ESCAPE) {
        OnCloseButton();
        return;
    }
    // Enter is swallowed here: since the hook is not skipped, neither a focused button nor a box
    // gets to see the key.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return;
    e.Skip();
}

// Accepts 1 to 5 and ignores anything else. A number whose dial text is empty starts no call, yet
// the card reports 0 all the same.
void CDetailAddrDlg::CallNumber(int k) {
    if (k < 1 || k > 5) return;
    const std::string number = contacts::CardDialText(contact_.numbers[static_cast<std::size_t>(k - 1)]);
    if (!number.empty()) {
        // Name and department are handed over before the call starts, so they are in place when
        // the page dials.
        page_.SetCallName(contact_.name);
        page_.SetCallDept(contact_.tag);
        page_.CallNumber(number, searchType_ != 0);
    }
    Report(0);
}

void CDetailAddrDlg::ShowCardMenu(const wxPoint& point) {
    wxMenu menu;
    menu.Append(kCardMenuEdit, Text(5054));
    menu.Append(kCardMenuDelete, Text(5055));
    // A dismissed menu gives wxID_NONE here, or 0 from a chooser; neither equals a command, so
    // nothing happens.
    const int command = chooser_ ? chooser_(menu, point) : GetPopupMenuSelectionFromUser(menu, point);
    if (command == kCardMenuEdit) {
        // Set before the report, because the value 0 alone does not tell an edit request from a
        // plain close.
        editRequested_ = true;
        Report(0);
    } else if (command == kCardMenuDelete) {
        DeleteContact();
    }
}

// Asks, sends the request, then checks the reply. Each early return comes before the messenger and
// the page are told, so the card stays open on an unchanged entry.
void CDetailAddrDlg::DeleteContact() {
    const WindowHandle owner = GetTargetHandle();
    if (ShowMessageBox(owner, theApp.LoadText(5067), ApplicationTitle(), MB_OKCANCEL) != IDOK) return;
    const contacts::ReplyCheck check =
        contacts::CheckReply(contacts::AppWebService().RequestDeleteContact(contact_.contactSeq));
    // An unreadable reply is tested first because it has its own text; other refusals show the
    // message that came with the reply.
    if (check.status == contacts::ReplyCheck::kParseFailed) {
        ShowMessageBox(owner, theApp.LoadText(5068), "", MB_OK);
        return;
    }
    if (!check.Ok()) {
        ShowMessageBox(owner, check.message, "", MB_OK);
        return;
    }
    SendToMessenger(MakeVoiceRecord(kVoiceLinkFromSoftphone, "V"));
    Report(1);
}

// ---- painting ----

void CDetailAddrDlg::PaintBackground(wxDC& dc) {
    // Three bands without gaps: the header fills rows 0 to 128, the separator row 129, and the
    // body everything from 130 down. Pictures and the dotted line go on top, so the bands come
    // first.
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kContactHeader));
    dc.DrawRectangle(0, 0, size.x, 129);
    dc.SetBrush(wxBrush(kContactSeparator));
    dc.DrawRectangle(0, 129, size.x, 1);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 130, size.x, size.y - 130);
    DrawDottedLine(dc, layout_.separatorX, layout_.separatorY);
    if (picture_.IsOk()) {
        const contacts::PixelRect r =
            contacts::FitPictureInBox(picture_.GetWidth(), picture_.GetHeight(), kPictureX, kPictureY);
        DrawPictureFitted(dc, picture_, r, ToWx(r));
    }
    const contacts::PixelRect icon{layout_.memoIconX, layout_.memoIconY, kIcon, kIcon};
    DrawPictureFitted(dc, memoIcon_, icon, ToWx(icon));
}

// Skin buttons call this to get the picture behind them. The rectangle can be ignored: the button
// shifts the origin of its own small bitmap, and whatever falls outside is cut off.
void CDetailAddrDlg::DrawSkinBackground(wxDC& dc, const wxRect&) { PaintBackground(dc); }

void CDetailAddrDlg::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    PaintBackground(dc);
}

wxBitmap CDetailAddrDlg::RenderWindow() {
    return RenderContactWindow(this, [this](wxDC& dc) { PaintBackground(dc); });
}

}  // namespace orvi::softphone

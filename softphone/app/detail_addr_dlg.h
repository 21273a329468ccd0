#pragma once
// CDetailAddrDlg: the contact card. It shows one entry of the contacts page: picture,
// name and tag, up to five numbers with their type names and call buttons (none for
// fax numbers), the e-mail and the memo (layout: softphone/contacts/contact_card.h). Its
// menu (own contacts only) asks the page for the edit dialog or deletes the entry on the
// server after the user agreed; a delete that fails or is refused leaves everything as
// it was. The card reports to the page only by posting EVT_CONTACT_CARD: 1 after a
// delete, 0 after close, Esc, a call button or the edit command.
//
// The background (header, separator, body, dotted line, picture and memo icon) is drawn
// in one buffered paint; the card has no caption and is dragged by its own surface.

#include <wx/dialog.h>
#include <wx/image.h>

#include <array>
#include <functional>
#include <string>

#include "platform/messages.h"
#include "softphone/app/contact_dialogs_iface.h"
#include "softphone/app/gdip_button.h"
#include "softphone/app/skin.h"
#include "softphone/app/small_controls.h"
#include "softphone/contacts/contact_card.h"

class wxMenu;

namespace orvi::softphone {

constexpr int IDC_CARD_CLOSE = 1237;
constexpr int IDC_CARD_MENU = 1238;
constexpr int IDC_CARD_NAME = 1211;
constexpr int IDC_CARD_TAG = 1212;
constexpr int IDC_CARD_PHONE_ICON = 1230;
constexpr int IDC_CARD_EMAIL = 1218;
constexpr int IDC_CARD_EMAIL_ICON = 1231;
constexpr int IDC_CARD_MEMO = 1219;
// Per number 1-5: its box, type label and call button.
constexpr std::array<int, 5> kCardNumberIds = {1213, 1214, 1215, 1216, 1217};
constexpr std::array<int, 5> kCardTypeIds = {1239, 1240, 1241, 1242, 1243};
constexpr std::array<int, 5> kCardCallIds = {1233, 1234, 1235, 1236, 1245};
// The card menu's commands.
constexpr int kCardMenuEdit = 1;
constexpr int kCardMenuDelete = 2;

class CDetailAddrDlg : public wxDialog, public MessageTarget, public SkinBackground, public ContactWindow {
public:
    // Made and created as a child of the page's window; searchType 0 own contacts, 1 the
    // organisation (no menu; the call buttons pass the prefix flag).
    CDetailAddrDlg(ContactPage& page, int searchType, const ContactValues& contact);
    ~CDetailAddrDlg() override;

    // ContactWindow.
    wxTopLevelWindow* Frame() override { return this; }
    bool IsEditRequested() const override { return editRequested_; }
    // The twelve values, the e-mail and memo trimmed.
    ContactValues GetContact() const override { return contact_; }

    LRESULT OnWindowMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    void* NativeWindow() const override { return const_cast<CDetailAddrDlg*>(this); }
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

    // The commands.
    void OnCloseButton() { Report(0); }
    // The call button of number k (1-5).
    void CallNumber(int k);
    // The menu at a point of the card (client coordinates).
    void ShowCardMenu(const wxPoint& point);

    // How the menu is shown: the chosen command, 0 for none. The default pops it up at
    // the point; tests choose for the user.
    using MenuChooser = std::function<int(wxMenu& menu, const wxPoint& point)>;
    void SetMenuChooser(MenuChooser chooser) { chooser_ = std::move(chooser); }

    const contacts::CardLayout& Layout() const { return layout_; }
    CGdipButton* ButtonById(int id) const;
    const wxImage& Picture() const { return picture_; }
    // The card as a picture (screenshots).
    wxBitmap RenderWindow();

private:
    void OnInitDialog();
    void DeleteContact();
    void Report(int value);
    void PaintBackground(wxDC& dc);
    void OnPaint(wxPaintEvent&);
    void OnButton(wxCommandEvent& e);
    void OnCharHook(wxKeyEvent& e);

    ContactPage& page_;
    int searchType_;
    ContactValues contact_;
    contacts::TypeNames typeNames_;
    contacts::CardLayout layout_;
    wxFont font_;
    wxImage picture_;
    wxImage memoIcon_;
    bool editRequested_ = false;
    MenuChooser chooser_;
};

}  // namespace orvi::softphone

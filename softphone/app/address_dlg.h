#pragma once
// The address book's entry dialogs: CAddressAdd makes a new contact, CAddressEdit changes
// one. Both are one window class (CAddressDlgBase) that differs in the few points the
// mode names: title image, save text, the boxes' places and start values, the preview's
// fit, the request and the report.
//
// The contacts page makes the dialog (contact_dialogs_iface.h), places and shows it, and
// destroys it when the dialog reports: EVT_CONTACT_ADDED (add) or EVT_CONTACT_UPDATED
// (edit), posted to the page with 1 after a successful save and 0 after cancel, close or
// Esc. A save checks the fields (softphone/contacts/address_book.h), uploads a chosen
// picture first (softphone/app/upload_profile.h), sends CreateContact or UpdateContact,
// tells the messenger that the address book changed ("V") and reports 1; any failure
// leaves the dialog open with the user's input. Enter does nothing outside the memo.
//
// The whole background (header, title image, separator, body, dotted line above the
// e-mail line and the picture preview) is drawn in one buffered paint; the image buttons
// compose themselves over it. The window has no caption: it is dragged by any point of
// its own surface.

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <array>
#include <string>

#include "platform/messages.h"
#include "softphone/app/contact_dialogs_iface.h"
#include "softphone/app/gdip_button.h"
#include "softphone/app/skin.h"
#include "softphone/app/small_controls.h"
#include "softphone/contacts/address_book.h"
#include "softphone/contacts/contact_card.h"

namespace orvi::softphone {

constexpr int IDC_ADDR_NAME = 1108;
constexpr int IDC_ADDR_TAG = 1109;
constexpr int IDC_ADDR_TYPE1 = 1102;    // .. 1106 for rows 1-5
constexpr int IDC_ADDR_NUMBER1 = 1097;  // .. 1101
constexpr int IDC_ADDR_REMOVE1 = 1110;  // .. 1114
constexpr int IDC_ADDR_ADD1 = 1118;     // .. 1122
constexpr int IDC_ADDR_NUMBER_ICON = 1115;
constexpr int IDC_ADDR_MAIL_ICON = 1116;
constexpr int IDC_ADDR_MEMO_ICON = 1117;
constexpr int IDC_ADDR_EMAIL = 1094;
constexpr int IDC_ADDR_MEMO = 1092;
constexpr int IDC_ADDR_PICTURE = 1414;
constexpr int IDC_ADDR_SAVE = 1125;
constexpr int IDC_ADDR_CANCEL = 1126;
constexpr int IDC_ADDR_CLOSE = 1095;

class CAddressDlgBase : public wxDialog, public MessageTarget, public SkinBackground, public ContactWindow {
public:
    enum class Mode { kAdd, kEdit };
    ~CAddressDlgBase() override;

    // ContactWindow.
    wxTopLevelWindow* Frame() override { return this; }

    // MessageTarget (the owner of the dialog's message boxes).
    LRESULT OnWindowMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    void* NativeWindow() const override { return const_cast<CAddressDlgBase*>(this); }
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

    // The commands.
    void OnSave();
    void OnCancelButton() { Report(0); }
    void OnCloseButton() { Report(0); }
    void OnChoosePicture();
    // The rows: mode 1 add, 0 remove, for row index 0-4 (the buttons of rows 1-5).
    void UpdateNumberRows(int mode, int rowIndex);
    // A key released in the number box of row 1-5.
    void OnNumberKeyUp(int row);

    // The steps of a save, each on its own.
    bool Validate();
    bool UploadProfileImage();
    // The letter of a type combo's text ("M" without a combo or a match).
    char GetTypeLetter(const wxChoice* combo) const;

    // What tests read.
    Mode GetMode() const { return mode_; }
    const contacts::NumberRows& Rows() const { return rows_; }
    wxChoice* TypeCombo(int row) const { return rowControls_[static_cast<std::size_t>(row - 1)].type; }
    wxTextCtrl* NumberBox(int row) const { return rowControls_[static_cast<std::size_t>(row - 1)].number; }
    CGdipButton* AddButton(int row) const { return rowControls_[static_cast<std::size_t>(row - 1)].add; }
    CGdipButton* RemoveButton(int row) const { return rowControls_[static_cast<std::size_t>(row - 1)].remove; }
    CGdipButton* ButtonById(int id) const;
    wxTextCtrl* NameBox() const { return name_; }
    wxTextCtrl* TagBox() const { return tag_; }
    CPhoneEdit* EmailBox() const { return email_; }
    wxTextCtrl* MemoBox() const { return memo_; }
    const std::string& PicturePath() const { return picturePath_; }
    const std::string& ProfileImageValue() const { return profileImage_; }
    const contacts::ContactFields& SavedFields() const { return fields_; }
    const wxImage& Preview() const { return preview_; }
    // Where the preview draws the picture (client pixels; empty without one).
    contacts::PixelRect PreviewRect() const;
    wxPoint SeparatorPosition() const { return wxPoint(lineX_, lineY_); }
    // The window with its children as a picture (screenshots).
    wxBitmap RenderWindow();

protected:
    CAddressDlgBase(ContactPage& page, Mode mode);
    // Makes the window and its controls (the framework's dialog start-up).
    void CreateWindow(const ContactValues* contact);

private:
    struct RowControls {
        wxChoice* type = nullptr;
        wxTextCtrl* number = nullptr;
        CGdipButton* remove = nullptr;
        CGdipButton* add = nullptr;
    };
    void OnInitDialog(const ContactValues* contact);
    void FillTypeCombo(int rowIndex);
    void PlaceMailAndMemo(int k);
    // Copies the boxes into the rows, and the rows back into the controls.
    void ReadRows();
    void ShowRows();
    void LoadPreview(const std::string& path);
    void Report(int value);
    void PaintBackground(wxDC& dc);
    void OnPaint(wxPaintEvent&);
    void OnCharHook(wxKeyEvent& e);
    void OnButton(wxCommandEvent& e);
    void ClearPlaceholder(wxTextCtrl* box, const std::string& placeholder);
    std::string RequestSave();

    ContactPage& page_;
    Mode mode_;
    contacts::TypeNames typeNames_;
    contacts::EntryPlaceholders placeholders_;
    contacts::NumberRows rows_;
    std::array<RowControls, 5> rowControls_{};
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* tag_ = nullptr;
    CPhoneEdit* email_ = nullptr;
    wxTextCtrl* memo_ = nullptr;
    CGdipButton* mailIcon_ = nullptr;
    CGdipButton* memoIcon_ = nullptr;
    wxImage title_;
    wxImage preview_;
    std::string cachedPicture_;  // edit: the contact's downloaded picture
    std::string picturePath_;    // chosen in this dialog
    std::string contactSeq_;
    std::string profileImage_;
    contacts::ContactFields fields_;
    int lineX_ = 0, lineY_ = 0;
};

class CAddressAdd : public CAddressDlgBase {
public:
    // Made and created as a child of the page's window.
    explicit CAddressAdd(ContactPage& page);
};

class CAddressEdit : public CAddressDlgBase {
public:
    CAddressEdit(ContactPage& page, const ContactValues& contact);
};

// Fills ContactDialogs() with these two dialogs and the contact card.
void InstallContactDialogs();

}  // namespace orvi::softphone

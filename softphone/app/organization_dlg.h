#pragma once
// COrganizationDlg: the main window's contacts page. It lists the user's own address book
// or the result of a search in the organisation's directory (the combo's two modes),
// calls one of a contact's numbers through a number menu, and opens the contact card and
// the add and edit dialogs (contact_dialogs_iface.h), which report back with posted
// events. The rules are softphone/contacts/contact_rules.h's; the page draws its whole
// background (search band, empty-list hint, bottom band) in one buffered paint.

#include <wx/bitmap.h>
#include <wx/font.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "softphone/app/contact_dialogs_iface.h"
#include "softphone/app/gdip_button.h"
#include "softphone/app/list_ctrl.h"
#include "softphone/app/skin.h"
#include "softphone/app/small_controls.h"
#include "softphone/app/voice_pages.h"
#include "softphone/contacts/contact_rules.h"

class wxMenu;

namespace orvi::softphone {

constexpr int IDC_CONTACT_LIST = 1041;
constexpr int IDC_CONTACT_MODE = 1063;
constexpr int IDC_CONTACT_KEYWORD = 1064;
constexpr int IDC_CONTACT_ADD = 1065;
constexpr int IDC_CONTACT_CLEAR = 1066;

class COrganizationDlg : public CVoicePage, public SkinBackground, public ContactPage {
public:
    COrganizationDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size);
    ~COrganizationDlg() override;

    // ContactPage.
    wxWindow* Window() override { return this; }
    void SetCallName(const std::string& name) override { callName_ = name; }
    void SetCallDept(const std::string& dept) override { callDept_ = dept; }
    void CallNumber(const std::string& number, bool prefix) override;

    bool HandlesKey(int keyCode) const override;
    void OnPageShown(bool shown) override;
    void Render(wxDC& dc) override;
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

    // The handlers and operations.
    void FillContactList();
    void FillSearchResult(const std::string& searchType, const std::string& keyword);
    void RefreshByMode();
    void OnEnter();
    void OnSearchTypeChange(int mode);
    void OnClearKeyword();
    void OnAddContact();
    void OnListClick(int row, int col);
    void OpenEditDialog(const ContactValues& contact);

    // How a number menu is shown: the chosen command, 0 for none. The default pops the
    // menu up at the point; tests choose for the user.
    using MenuChooser = std::function<int(wxMenu& menu, const wxPoint& point)>;
    void SetMenuChooser(MenuChooser chooser) { chooser_ = std::move(chooser); }
    // The items of the last number menu shown.
    const std::vector<contacts::NumberMenuItem>& LastMenu() const { return lastMenu_; }

    int SearchType() const { return mode_; }
    CListACtrl* List() const { return list_; }
    CFlatCombo* ModeCombo() const { return combo_; }
    CPhoneEdit* Keyword() const { return keyword_; }
    CGdipButton* ButtonById(int id) const;
    // The open card or editor (null when none).
    ContactWindow* OpenCard() const { return card_; }
    ContactWindow* OpenAddDialog() const { return add_; }
    ContactWindow* OpenEditDialogWindow() const { return edit_; }
    // The twelve values of a row.
    ContactValues RowValues(int row) const;
    // The page with its children as a picture (screenshots).
    wxBitmap RenderPage();

private:
    void HandleReplyAndBuild(const std::string& reply);
    void BuildRows(const std::vector<contacts::ContactRecord>& contacts);
    void ShowMenu(const wxPoint& point, const std::vector<contacts::NumberMenuItem>& items);
    void Place(ContactWindow* window, bool normal);
    void Keep(ContactWindow*& slot, ContactWindow* window);
    void CloseWindow(ContactWindow*& slot);
    void CloseAll();
    void UpdateListShown();
    void OnContactAdded(wxCommandEvent& e);
    void OnContactCard(wxCommandEvent& e);
    void OnContactUpdated(wxCommandEvent& e);
    bool IdentityKnown() const;

    int mode_ = contacts::kModeOrganization;
    CListACtrl* list_ = nullptr;
    CFlatCombo* combo_ = nullptr;
    CPhoneEdit* keyword_ = nullptr;
    CGdipButton* clear_ = nullptr;
    CGdipButton* add_button_ = nullptr;
    wxFont font_;
    wxImage search_, bottom_;
    ContactWindow* add_ = nullptr;
    ContactWindow* card_ = nullptr;
    ContactWindow* edit_ = nullptr;
    std::string callName_, callDept_, imagePath_;
    MenuChooser chooser_;
    std::vector<contacts::NumberMenuItem> lastMenu_;
};

// Makes the contacts and history pages of the main window these two pages.
void InstallContactPages();

}  // namespace orvi::softphone

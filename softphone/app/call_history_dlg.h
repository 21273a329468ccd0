#pragma once
// CCallHistoryDlg: the main window's call history page. Every show loads the last 50
// calls from the web service, downloads the other party's portraits and lists the calls
// under the chosen filter (all, outgoing, incoming, missed). A row's action icon calls
// the number back, or, in edit mode, deletes the entry (once the server agreed). The
// rules are softphone/contacts/call_history.h's; the page draws its whole background in
// one buffered paint.

#include <wx/bitmap.h>
#include <wx/font.h>

#include <functional>
#include <string>
#include <vector>

#include "softphone/app/gdip_button.h"
#include "softphone/app/list_ctrl.h"
#include "softphone/app/skin.h"
#include "softphone/app/voice_pages.h"
#include "softphone/contacts/call_history.h"

namespace orvi::softphone {

// Control ids.
constexpr int IDC_HISTORY_ALL = 1078;
constexpr int IDC_HISTORY_OUTGOING = 1080;
constexpr int IDC_HISTORY_INCOMING = 1082;
constexpr int IDC_HISTORY_MISSED = 1084;
constexpr int IDC_HISTORY_LIST = 1086;
constexpr int IDC_HISTORY_EDIT = 1411;

// The fixed images of the page's image list, by index.
enum HistoryImage {
    kHistoryDefaultPortrait = 0,  // 240
    kHistoryCallIcon = 1,         // 226
    kHistoryDeleteIcon = 6,       // 283 (the markers 2 to 5 between)
    kHistoryFixedImages = 7,
};

class CCallHistoryDlg : public CVoicePage, public SkinBackground {
public:
    CCallHistoryDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size);

    void OnPageShown(bool shown) override;
    void Render(wxDC& dc) override;
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

    // The handlers.
    void OnFilter(const std::string& filter);
    void OnEditMode();
    void OnListClick(int row, int col);

    CListACtrl* List() const { return list_; }
    CGdipButton* ButtonById(int id) const;
    bool Loaded() const { return loaded_; }
    bool EditMode() const { return editMode_; }
    const std::string& Filter() const { return filter_; }
    const contacts::CallHistoryBook& Book() const { return book_; }
    // The page with its children (buttons, list) as a picture (screenshots).
    wxBitmap RenderPage();

private:
    void Reload();
    void LoadHistory();
    void RebuildImageList();
    void FillList(const std::string& filter);
    void AddRows(const std::string& filter);
    void ChooseFilterButton(int id);
    void UpdateListShown();
    bool IdentityKnown() const;

    CGdipButton* filters_[4] = {};
    CGdipButton* edit_ = nullptr;
    CListACtrl* list_ = nullptr;
    wxFont font_;
    wxImage bottom_;
    contacts::CallHistoryBook book_;
    std::vector<wxBitmap> images_;
    std::string filter_ = contacts::kFilterAll;
    bool loaded_ = false;
    bool editMode_ = false;
};

// What the two list pages share: the hint over an empty list (the blank area filled
// white, the text centred in the page), and the page composed with its children and
// its list into a picture (`over` drawn after the children, before the list).
void DrawEmptyListHint(wxDC& dc, const wxRect& blank, const wxSize& client, const wxString& hint, const wxFont& font,
                       const wxColour& colour);
wxBitmap ComposeListPage(wxWindow* page, CListACtrl* list, const std::function<void(wxDC&)>& background,
                         const std::function<void(wxDC&)>& over = {});

}  // namespace orvi::softphone

/*
 * Fetches the call log, turns it into list rows and answers clicks on them. A show runs request,
 * image list, portraits and rows in that order, since the rows refer to pictures by their number
 * in images_. A filter click only rebuilds the rows from what the book already holds, without
 * asking the server. Columns the user cannot see carry the sequence number, picture path and
 * position for OnListClick. Two drawing helpers shared by list pages stand at the end.
 */
#include "softphone/app/call_history_dlg.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include "platform/message_box.h"
#include "softphone/app/call_window_parts.h"
#include "softphone/app/contact_pictures.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/contacts/web_service.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

constexpr const char* kParseFailure = "Failed to parse configuration\n";

// text is a number for Text() and x the left edge in pixels. Each button is 70 wide, so the last
// one at 210 ends at 280, where the edit button starts.
struct FilterButton {
    int id;
    unsigned text;
    const char* filter;
    int x;
};
constexpr FilterButton kFilterButtons[4] = {
    {IDC_HISTORY_ALL, 5012, contacts::kFilterAll, 0},
    {IDC_HISTORY_OUTGOING, 5013, contacts::kFilterOutgoing, 70},
    {IDC_HISTORY_INCOMING, 5014, contacts::kFilterIncoming, 140},
    {IDC_HISTORY_MISSED, 5015, contacts::kFilterMissed, 210},
};

// The fixed images in index order: default portrait, call icon, the four markers
// (outgoing, incoming, missed, other), delete icon.
constexpr int kFixedImageIds[kHistoryFixedImages] = {240, 226, 270, 268, 267, 269, 283};

}  // namespace

CCallHistoryDlg::CCallHistoryDlg(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size)
    : CVoicePage(owner, pos, size, "history") {
    font_ = MakePixelFont(theApp.m_strFontFace, 14);
    bottom_ = LoadSkinImage("IDP_BG_BOTTOM");
    for (int i = 0; i < 4; ++i) {
        const FilterButton& f = kFilterButtons[i];
        filters_[i] = MakeSkinButton(this, f.id, 225, 224, wxRect(f.x, 0, 70, 34), Text(f.text));
        filters_[i]->EnableToggle(true);
        filters_[i]->EnableHoverImage(false);
    }
    edit_ = MakeSkinButton(this, IDC_HISTORY_EDIT, 1412, 281, wxRect(280, 0, 41, 32));
    edit_->EnableToggle(true);
    edit_->EnableHoverImage(false);

    list_ = new CListACtrl(this, IDC_HISTORY_LIST, wxPoint(0, 34), wxSize(322, 353));
    list_->SetBkColor(0xFFFFFF);
    list_->SetKeepSelection(2);
    struct Column {
        int width, format, type, option;
    };
    // The visible widths add up to 318 of the list's 322 pixels (5 + 50 + 30 + 100 + 75 + 58).
    // Columns 6 and 7 have width 0: they hold the picture path and the record's position, which
    // OnListClick reads back.
    const Column columns[8] = {
        {5, kCellCentre, kListColumnText, 0},    {50, kCellCentre, kListColumnImage, 0},
        {30, kCellCentre, kListColumnImage, 0},  {100, kCellCentre, kListColumnText, 1},
        {75, kCellRight, kListColumnText, 1},    {58, kCellCentre, kListColumnImage, 0},
        {0, kCellCentre, kListColumnText, 0},    {0, kCellCentre, kListColumnText, 0},
    };
    for (int c = 0; c < 8; ++c) {
        list_->SetRowHeight(50);
        list_->InsertColumn(c, "", columns[c].format, columns[c].width, c, columns[c].type, 0, columns[c].option);
    }
    list_->Hide();

    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Render(dc);
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        for (const FilterButton& f : kFilterButtons)
            if (e.GetId() == f.id) return OnFilter(f.filter);
        if (e.GetId() == IDC_HISTORY_EDIT) return OnEditMode();
        e.Skip();
    });
    // The event's int is the row and its extra long the column.
    Bind(wxEVT_LISTA_CLICK, [this](wxCommandEvent& e) { OnListClick(e.GetInt(), static_cast<int>(e.GetExtraLong())); },
         IDC_HISTORY_LIST);
}

// Both parts are needed. Without them no history is requested and the rows are left as they are.
bool CCallHistoryDlg::IdentityKnown() const { return !theApp.m_strUserSeq.empty() && !theApp.m_strToken.empty(); }

CGdipButton* CCallHistoryDlg::ButtonById(int id) const { return dynamic_cast<CGdipButton*>(FindWindow(id)); }

void CCallHistoryDlg::OnPageShown(bool shown) {
    // Edit mode ends on show and on hide alike. It has to end before Reload, because AddRows picks
    // the action icon from it.
    editMode_ = false;
    if (shown) Reload();
}

void CCallHistoryDlg::Reload() {
    wxBusyCursor wait;
    // The order counts: the records come first, then their entries are reset, then FillList puts
    // the portrait numbers into those entries. When the request fails, the book keeps its former
    // records and these are listed again.
    LoadHistory();
    RebuildImageList();
    FillList(contacts::kFilterAll);
    edit_->SetImage(0);
    ChooseFilterButton(IDC_HISTORY_ALL);
    Refresh(false);
}

void CCallHistoryDlg::LoadHistory() {
    if (!IdentityKnown()) return;
    const contacts::ReplyCheck check = contacts::CheckReply(contacts::AppWebService().RequestCallHistory());
    const WindowHandle owner = Owner()->GetTargetHandle();
    if (check.status == contacts::ReplyCheck::kParseFailed) {
        ShowMessageBox(owner, kParseFailure, "", MB_OK);
        return;
    }
    if (check.status == contacts::ReplyCheck::kRefused) {
        ShowMessageBox(owner, check.message, "", MB_OK);
        return;
    }
    book_.Load(contacts::ReadCallLog(check.root));
}

void CCallHistoryDlg::RebuildImageList() {
    // The old portraits go with the list, so picture numbers kept in the entries would point at
    // nothing. They are set back to 0, the default portrait, below.
    images_.clear();
    for (int id : kFixedImageIds) images_.push_back(LoadPngBitmap(id));
    // Every record gets its entry afresh: position, default picture, no path.
    auto& entries = book_.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = contacts::HistoryEntry{static_cast<int>(i), 0, {}};
}

void CCallHistoryDlg::FillList(const std::string& filter) {
    if (!IdentityKnown()) return;
    list_->DeleteAllItems();
    const auto& records = book_.Records();
    auto& entries = book_.Entries();
    // Records and entries run in parallel by index; the double bound keeps a shorter one from
    // being overrun.
    for (std::size_t i = 0; i < records.size() && i < entries.size(); ++i) {
        if (!contacts::HistoryRecordMatches(records[i], filter)) continue;
        const std::string& url = contacts::HistoryPortraitUrl(records[i]);
        // A record without a portrait address, or with a failed download, keeps picture 0 and an
        // empty path and still gets its row.
        if (url.empty()) continue;
        wxBitmap portrait;
        std::string path;
        if (!DownloadHistoryImage(url, portrait, path)) continue;
        images_.push_back(portrait);
        // Portraits follow the 7 fixed images, so the first one downloaded gets number 7 and the
        // next one 8.
        entries[i].picture = static_cast<int>(images_.size()) - 1;
        entries[i].path = path;
    }
    list_->SetImageList(images_);
    // The rows name images by number, so the finished image list is handed over first.
    AddRows(filter);
    loaded_ = true;
    list_->SetFocus();
}

void CCallHistoryDlg::AddRows(const std::string& filter) {
    filter_ = filter;
    list_->DeleteAllItems();
    const auto rows = book_.Rows(filter, theApp.LoadText(5016));
    for (const contacts::HistoryRow& r : rows) {
        const int row = list_->InsertItem(list_->GetItemCount(), r.seq);
        list_->SetItemText(row, 0, r.seq);
        list_->SetCellImage(row, 1, r.picture);
        list_->SetCellImage(row, 2, r.marker);
        list_->SetItemText(row, 3, r.party);
        list_->SetItemText(row, 4, r.date);
        list_->SetCellImage(row, 5, editMode_ ? kHistoryDeleteIcon : kHistoryCallIcon);
        list_->SetItemText(row, 6, r.path);
        list_->SetItemText(row, 7, r.position);
    }
    // The last row is rows.size() - 1, so an empty result has to skip the formatting or it would
    // pass -1.
    if (!rows.empty()) {
        const int last = static_cast<int>(rows.size()) - 1;
        list_->SetCellFormat(0, last, 0, 3, kCellCentre);
        list_->SetCellFormat(0, last, 4, 4, kCellRight);
        // Column 0 carries the sequence number for the click; it is not for the eye.
        list_->SetCellColors(0, last, 0, 0, 0xFFFFFF, 0xFFFFFF);
    }
    UpdateListShown();
}

void CCallHistoryDlg::ChooseFilterButton(int id) {
    for (CGdipButton* b : filters_) b->SetImage(b->GetId() == id ? 1 : 0);
}

void CCallHistoryDlg::UpdateListShown() {
    // An empty list is hidden so that the hint painted by the page behind it can be seen.
    list_->Show(list_->GetItemCount() > 0);
    Refresh(false);
}

void CCallHistoryDlg::OnFilter(const std::string& filter) {
    edit_->SetImage(0);
    // Cleared before AddRows, which would otherwise put delete icons on a page that has left edit
    // mode.
    editMode_ = false;
    if (IdentityKnown()) {
        AddRows(filter);
        list_->SetFocus();
    }
    for (const FilterButton& f : kFilterButtons)
        if (filter == f.filter) ChooseFilterButton(f.id);
    Refresh(false);
}

void CCallHistoryDlg::OnEditMode() {
    editMode_ = !editMode_;
    edit_->SetImage(editMode_ ? 1 : 0);
    const int rows = list_->GetFilledRowCount();
    // Only the icons in column 5 are exchanged; the rows stay, and OnListClick decides by
    // editMode_ what a click on the icon does.
    for (int r = 0; r < rows; ++r) list_->SetCellImage(r, 5, editMode_ ? kHistoryDeleteIcon : kHistoryCallIcon);
    list_->Refresh(false);
    Refresh(false);
}

void CCallHistoryDlg::OnListClick(int row, int col) {
    if (col != 5 || row < 0 || row >= list_->GetItemCount()) return;
    if (editMode_) {
        // The entry goes only once the server agreed; otherwise its message shows.
        // A record no longer in the kept log (removed already) is not deleted again.
        const std::string seq = list_->GetItemText(row, 0);
        bool kept = false;
        for (const contacts::CallLogRecord& r : book_.Records()) kept = kept || r.callLogSeq == seq;
        if (!kept) return;
        std::string message;
        // The row goes only on a true result, and UpdateListShown then hides the list if that was
        // the last one.
        if (contacts::DeleteHistoryEntry(contacts::AppWebService(), book_, seq, list_->GetItemText(row, 7),
                                         kParseFailure, message)) {
            list_->DeleteItem(row);
            UpdateListShown();
        } else {
            ShowMessageBox(Owner()->GetTargetHandle(), message, "", MB_OK);
        }
        return;
    }
    std::string name, number;
    // Text 5016 has to be the one AddRows gave to Rows(), since the party text was built with it.
    // An entry without a number cannot be called and ends here.
    contacts::SplitHistoryParty(list_->GetItemText(row, 3), theApp.LoadText(5016), name, number);
    if (number.empty()) return;
    CORVIVoiceDlg* main = Owner();
    main->SetCallerNumber(number);
    main->SetCallerName(name);
    main->SetCallerImage(list_->GetItemText(row, 6));
    main->DialNumber(kReturnHistory, number, false, true);
}

void CCallHistoryDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void CCallHistoryDlg::Render(wxDC& dc) {
    const wxSize size = GetClientSize();
    DrawSkinBackground(dc, wxRect(size));
    // Text 5079 stands until the first fill is done, 5078 after that.
    if (list_->GetItemCount() == 0)
        DrawEmptyListHint(dc, wxRect(wxPoint(0, 32), wxPoint(321, 386)), size, Text(loaded_ ? 5078 : 5079), font_,
                          wxColour(0x33, 0x33, 0x33));
    if (bottom_.IsOk()) DrawImage(dc, bottom_, 0, size.y - 29, 322, 13);
}

wxBitmap CCallHistoryDlg::RenderPage() {
    return ComposeListPage(this, list_, [this](wxDC& dc) { Render(dc); });
}

void DrawEmptyListHint(wxDC& dc, const wxRect& blank, const wxSize& client, const wxString& hint, const wxFont& font,
                       const wxColour& colour) {
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(blank);
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize ext = dc.GetTextExtent(hint);
    // Centred on the whole client area, not on blank: a text 100 wide in a page 322 wide starts at
    // 111.
    dc.DrawText(hint, (client.x - ext.x) / 2, (client.y - ext.y) / 2);
}

wxBitmap ComposeListPage(wxWindow* page, CListACtrl* list, const std::function<void(wxDC&)>& background,
                         const std::function<void(wxDC&)>& over) {
    const wxSize size = page->GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    background(dc);
    RenderChildren(dc, page);
    if (over) over(dc);
    if (list->IsShown()) {
        // The list paints from its own 0, 0, so the origin moves to its place first; the clip
        // rectangle is then simply its size.
        dc.SetDeviceOrigin(list->GetPosition().x, list->GetPosition().y);
        wxDCClipper clip(dc, wxRect(list->GetSize()));
        list->PaintVisibleRows(dc);
        dc.SetDeviceOrigin(0, 0);
    }
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

}  // namespace orvi::softphone

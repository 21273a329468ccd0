/*
 * Shows a ListModel as a scrolling grid that is edited in place. The model keeps texts, looks,
 * selection and the edit cell; this window adds geometry, painting and eight editor controls, made
 * once and moved over the cell being edited. A click goes through HitTest to OpenEditor, the
 * editor's change events write back into the model at once, and Enter asks the model for the next
 * cell. One vertical scroll unit is one row, so a row's place on screen is its distance from the
 * first visible row times the row height.
 */
#include "softphone/app/list_ctrl.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <optional>

#include "softphone/app/skin.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

wxDEFINE_EVENT(wxEVT_LISTA_CLICK, wxCommandEvent);

namespace {

// A COLORREF holds blue, green and red from high to low, the reverse of the usual notation:
// 0x0088FF is red 255, green 136, blue 0.
wxColour Colour(COLORREF c) { return wxColour(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c)); }
wxString W(const std::string& s) { return wxString::FromUTF8(s); }
std::string U(const wxString& s) { return s.ToStdString(wxConvUTF8); }

constexpr COLORREF kBoxTopLeft = 0x4B4B4B;
constexpr COLORREF kBoxBottomRight = 0x989898;
constexpr COLORREF kTick = 0x888800;
constexpr COLORREF kBar = 0x0088FF;
constexpr COLORREF kBarRest = 0xD9D9D9;

// An invalid font counts as height 0.
int FontHeight(const wxFont& font) { return font.IsOk() ? font.GetPixelSize().y : 0; }

// One line of text in rect, vertically centred, with the horizontal alignment; the text
// is measured only when its width matters (centred or right-aligned).
void DrawLine(wxDC& dc, const wxString& text, const wxRect& rect, int align) {
    if (text.empty()) return;
    const int lineHeight = dc.GetCharHeight();
    int x = rect.x;
    if (align & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT)) {
        const int w = dc.GetTextExtent(text).x;
        // GetRight is the last pixel inside the rectangle, hence the + 1. For x = 10, width 100
        // and a text 30 wide, right alignment starts at 109 + 1 - 30 = 80 and centring at 10 + 35
        // = 45.
        x = (align & wxALIGN_RIGHT) ? rect.GetRight() + 1 - w : rect.x + (rect.width - w) / 2;
    }
    dc.DrawText(text, x, rect.y + (rect.height - lineHeight) / 2);
}

}  // namespace

CListACtrl::CListACtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size) {
    // No background is erased before a paint, so PaintVisibleRows fills the whole client area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, wxVSCROLL | wxBORDER_NONE | wxWANTS_CHARS);
    // No horizontal scroll bar ever; rows scroll by whole rows.
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
    // The order matters: the font must exist before MakeEditors gives it to the controls, and the
    // model needs its row height before ApplyVirtualSize derives the scroll unit from it.
    const RowHeightResult start = InitialRowHeight(0);
    font_ = MakePixelFont(theApp.m_strFontFace, start.ownFontHeight);
    model_.SetRowHeightValue(start.rowHeight);
    MakeEditors();
    ApplyVirtualSize();
    Bind(wxEVT_PAINT, &CListACtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CListACtrl::OnLeftDown, this);
    Bind(wxEVT_CHAR_HOOK, &CListACtrl::OnCharHook, this);
    // A scroll hides the open editor.
    Bind(wxEVT_SCROLLWIN_TOP, &CListACtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CListACtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CListACtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CListACtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CListACtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CListACtrl::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CListACtrl::OnScroll, this);
}

CListACtrl::~CListACtrl() = default;

// ---- editors ----

void CListACtrl::MakeEditors() {
    const wxPoint at(0, 0);
    const wxSize none(0, 0);
    edit_ = new wxTextCtrl(this, IDC_LIST_EDIT, "", at, none, wxBORDER_NONE);
    digits_ = new wxTextCtrl(this, IDC_LIST_EDIT_SPECIAL, "", at, none, wxBORDER_NONE, wxTextValidator(wxFILTER_DIGITS));
    multiLine_ = new wxTextCtrl(this, IDC_LIST_EDIT_SPECIAL, "", at, none, wxBORDER_NONE | wxTE_MULTILINE);
    combo_ = new wxComboBox(this, IDC_LIST_COMBO, "", at, none, 0, nullptr, wxCB_DROPDOWN);
    check_ = new wxCheckBox(this, IDC_LIST_CHECK, "", at, none);
    date_ = new wxDatePickerCtrl(this, IDC_LIST_DATE, wxDefaultDateTime, at, none,
                                 wxDP_DROPDOWN | wxDP_ALLOWNONE | wxDP_SHOWCENTURY);
    time_ = new wxTimePickerCtrl(this, IDC_LIST_TIME, wxDefaultDateTime, at, none);
    timeNone_ = new wxCheckBox(this, wxID_ANY, "", at, none);
    for (wxWindow* w : std::initializer_list<wxWindow*>{edit_, digits_, multiLine_, combo_, check_, date_, time_, timeNone_}) {
        w->Hide();
        w->SetFont(font_);
        w->Bind(wxEVT_KILL_FOCUS, [this, w](wxFocusEvent& e) {
            // Native controls need to see the focus change too, so the event is passed on.
            e.Skip();
            wxWindow* to = e.GetWindow();
            // The time picker and its tick box act as one editor: moving the focus between them
            // must not close it.
            const bool intoTimePair = (w == time_ || w == timeNone_) && (to == time_ || to == timeNone_);
            // Only the open editor closes, and not when the focus moves to one of its own child
            // windows. A focus that goes to no known window closes it too.
            if (w == openEditor_ && !intoTimePair && (!to || !w->IsDescendant(to))) {
                w->Hide();
                if (w == time_) timeNone_->Hide();
                openEditor_ = nullptr;
            }
        });
    }
    // Every keystroke goes straight into the model, so closing an editor needs no separate step to
    // save. The target is the model's edit cell, which OpenEditor sets before it fills the
    // control.
    for (wxTextCtrl* t : {edit_, digits_, multiLine_})
        t->Bind(wxEVT_TEXT, [this, t](wxCommandEvent&) { CellEdited(U(t->GetValue())); });
    combo_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { CellEdited(U(combo_->GetValue())); });
    combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { CellEdited(U(combo_->GetStringSelection())); });
    check_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        const int row = model_.EditRow(), col = model_.EditCol();
        // A tick changes the cell's check value and leaves its text, the label, alone.
        model_.SetCellCheck(row, col, check_->GetValue());
        model_.SetRowModified(row, true);
        InvalidateCell(row, col);
    });
    date_->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) {
        const wxDateTime d = date_->GetValue();
        // An invalid date, which the picker gives when none is chosen, is stored as empty text.
        // wxDateTime counts months from 0, so March arrives as 2 and is written as 3.
        CellEdited(d.IsValid() ? FormatPickerText(kListColumnDate, {d.GetYear(), d.GetMonth() + 1, d.GetDay()}) : "");
    });
    auto timeText = [this] {
        // A ticked box means the cell has a time; unticked, the stored text is empty whatever the
        // picker shows.
        if (!timeNone_->GetValue()) return std::string();
        int h = 0, m = 0, s = 0;
        time_->GetTime(&h, &m, &s);
        return FormatPickerText(kListColumnTime, {h, m, s});
    };
    time_->Bind(wxEVT_TIME_CHANGED, [this, timeText](wxDateEvent&) { CellEdited(timeText()); });
    // Ticking the box stores the picker's present time at once, and unticking it empties the cell.
    timeNone_->Bind(wxEVT_CHECKBOX, [this, timeText](wxCommandEvent&) { CellEdited(timeText()); });
}

wxWindow* CListACtrl::Editor(int id) const {
    switch (id) {
        case IDC_LIST_EDIT: return edit_;
        case IDC_LIST_COMBO: return combo_;
        case IDC_LIST_CHECK: return check_;
        case IDC_LIST_DATE: return date_;
        case IDC_LIST_TIME: return time_;
        case IDC_LIST_EDIT_SPECIAL: {
            // The answer depends on the model's present edit cell, so that cell must be set before
            // this id is looked up. A two-line column gets the multi-line box, any other the
            // digits box.
            const ListColumnInfo* c = model_.Column(model_.EditCol());
            return c && c->TwoLine() ? static_cast<wxWindow*>(multiLine_) : static_cast<wxWindow*>(digits_);
        }
        default: return nullptr;
    }
}

void CListACtrl::HideEditors() {
    for (wxWindow* w : std::initializer_list<wxWindow*>{edit_, digits_, multiLine_, combo_, check_, date_, time_, timeNone_})
        w->Hide();
    openEditor_ = nullptr;
}

// Makes this the one open editor, hiding another that is still open.
void CListACtrl::ShowEditor(wxWindow* editor, const wxRect& rect) {
    if (openEditor_ && openEditor_ != editor) openEditor_->Hide();
    editor->SetSize(rect);
    editor->Show();
    editor->SetFocus();
    // Set last: SetFocus may run the old editor's focus handler, which resets openEditor_ to null.
    openEditor_ = editor;
}

void CListACtrl::CellEdited(const std::string& text) {
    const int row = model_.EditRow(), col = model_.EditCol();
    // An edit whose cell no longer exists is dropped.
    if (!model_.Cell(row, col)) return;
    model_.SetItemText(row, col, text);
    model_.SetRowModified(row, true);
    InvalidateCell(row, col);
}

// Returns false, with no editor opened, if the model forbids editing the cell or the column's type
// has no editor. The edit cell is set early because both Editor and the change handlers depend on
// it.
bool CListACtrl::OpenEditor(int row, int col) {
    if (!model_.CanEdit(row, col)) return false;
    const ListColumnInfo& column = *model_.Column(col);
    model_.SetEditCell(row, col);
    const std::string text = model_.GetItemText(row, col);
    savedText_ = text;
    // Scrolling comes before GetCellRect, since the rectangle depends on the first visible row and
    // would otherwise be out of date.
    if (column.type == kListColumnEdit || column.type == kListColumnDate || column.type == kListColumnTime)
        EnsureVisible(row);
    wxRect cell = GetCellRect(row, col);
    const ListCellInfo* info = model_.Cell(row, col);
    // The editors take the edit cell's colours (the pickers its background).
    if (info) {
        for (wxWindow* w : std::initializer_list<wxWindow*>{edit_, digits_, multiLine_, combo_, check_, date_, time_,
                                                             timeNone_}) {
            w->SetBackgroundColour(Colour(info->backColour));
            if (w != date_ && w != time_) w->SetForegroundColour(Colour(info->textColour));
        }
    }
    switch (column.type) {
        case kListColumnEdit: {
            auto* box = static_cast<wxTextCtrl*>(Editor(column.EditorId()));
            // The box sits inside the cell: a cell 100 by 30 gives a box 97 by 24, three pixels in
            // from the left and the top.
            wxRect r = cell;
            r.x += 3;
            r.width -= 3;
            r.y += 3;
            r.height -= 6;
            ShowEditor(box, r);
            // ChangeValue sends no text event, so merely opening a cell does not mark its row as
            // modified. The combo box is filled in the same way.
            box->ChangeValue(W(text));
            return true;
        }
        case kListColumnCombo: {
            wxRect r = cell;
            r.height -= 6;
            ShowEditor(combo_, r);
            combo_->ChangeValue(W(text));
            return true;
        }
        case kListColumnCheck: {
            wxRect r = cell;
            r.x += 3;
            r.width -= 3;
            r.y += 1;
            r.height -= 2;
            // Without a label the box goes to the middle, by the formula PaintCheckCell uses: in a
            // cell 80 wide and 30 high it starts at 40 - 15 = 25.
            if (text.empty()) r.x = cell.x + cell.width / 2 - cell.height / 2;
            check_->SetValue(info && info->check != 0);
            check_->SetLabel(W(text));
            ShowEditor(check_, r);
            return true;
        }
        case kListColumnDate:
        case kListColumnTime: {
            // The current moment in UTC is the starting value when the text does not parse or, for
            // a date, lies outside the tested ranges.
            wxDateTime now = wxDateTime::UNow().ToUTC();
            const std::optional<PickerValue> v = ParsePickerText(column.type, text);
            if (column.type == kListColumnDate) {
                if (v && v->b >= 1 && v->b <= 12 && v->c >= 1 && v->c <= 31 && v->a > 0)
                    now.Set(static_cast<wxDateTime::wxDateTime_t>(v->c), static_cast<wxDateTime::Month>(v->b - 1), v->a);
                date_->SetValue(now);
                ShowEditor(date_, cell);
            } else {
                // Parsed parts are forced into range rather than refused: hour 25 and minute 70
                // become 23 and 59.
                const int h = v ? std::clamp(v->a, 0, 23) : now.GetHour();
                const int m = v ? std::clamp(v->b, 0, 59) : now.GetMinute();
                const int s = v ? std::clamp(v->c, 0, 59) : now.GetSecond();
                time_->SetTime(h, m, s);
                // The "none" box sits beside the picker, at the cell's left.
                const int box = std::min(cell.height, 20);
                // Ticked when the cell holds a text, the same meaning the change handler gives it.
                timeNone_->SetValue(!text.empty());
                timeNone_->SetSize(cell.x + 2, cell.y + (cell.height - box) / 2, box, box);
                timeNone_->Show();
                // The picker takes what the box leaves. In a cell 120 by 30 the box is 20 wide at
                // x + 2 and y + 5, and the picker starts at x + 24 with a width of 96.
                ShowEditor(time_, wxRect(cell.x + box + 4, cell.y, cell.width - box - 4, cell.height));
            }
            return true;
        }
        default: return false;
    }
}

void CListACtrl::HandleEnter() {
    if (!openEditor_) return;
    // Asked before the editors close, while the model's edit cell is still the one just left.
    const ListModel::EnterResult next = model_.NextOnEnter();
    // The list takes the focus first, so that it does not stay on a control about to be hidden.
    SetFocus();
    HideEditors();
    if (next.open) OpenEditor(next.row, next.col);
    Refresh();
}

void CListACtrl::OnCharHook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit in a child window of the editor, such as a combo box's text part, so
    // descendants count as well.
    const bool fromEditor = openEditor_ && focus && (focus == openEditor_ || openEditor_->IsDescendant(focus));
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && fromEditor) {
        // The hook sees Enter before the editor does and does not pass it on, so in the multi-line
        // box too it moves to the next cell instead of adding a line.
        HandleEnter();
        return;
    }
    e.Skip();
}

void CListACtrl::OnScroll(wxScrollWinEvent& e) {
    // Editors stand at fixed places in the client area and would not follow their row. Their texts
    // are already in the model, so hiding them loses nothing.
    HideEditors();
    // The base class does the actual scrolling.
    e.Skip();
}

// ---- columns and rows ----

void CListACtrl::ScheduleVirtualSize() {
    // Many rows go in at once: the scroll range follows once, when the loop runs again.
    if (sizePending_) return;
    // The flag lets a hundred inserts queue a single update; ApplyVirtualSize clears it.
    sizePending_ = true;
    CallAfter([this] { ApplyVirtualSize(); });
}

// Brings scroll unit and scroll range in line with the model. The vertical unit equals the row
// height, on which FirstVisibleRow relies, and is at least 1 because a rate of 0 would switch
// scrolling off. Ten rows of 30 give a range of 300. Values that already fit are left alone.
void CListACtrl::ApplyVirtualSize() {
    sizePending_ = false;
    int rateX = 0, rateY = 0;
    GetScrollPixelsPerUnit(&rateX, &rateY);
    if (rateY != std::max(1, model_.RowHeight())) SetScrollRate(0, std::max(1, model_.RowHeight()));
    const wxSize size(std::max(1, model_.TotalWidth()), model_.GetItemCount() * model_.RowHeight());
    if (GetVirtualSize() != size) SetVirtualSize(size);
}

int CListACtrl::InsertColumn(int col, const std::string& heading, int format, int width, int, int type, int subType,
                             int option) {
    ListColumnInfo c;
    c.type = type;
    c.subType = subType;
    c.option = option;
    c.heading = heading;
    c.format = format;
    c.width = width;
    return InsertColumn(col, c);
}

int CListACtrl::InsertColumn(int col, const ListColumnInfo& column) {
    const int at = model_.InsertColumn(col, column);
    ApplyVirtualSize();
    Refresh();
    return at;
}

bool CListACtrl::DeleteColumn(int col) {
    // The open editor belongs to a cell that may move or vanish, so it closes before the columns
    // change.
    HideEditors();
    const bool ok = model_.DeleteColumn(col);
    ApplyVirtualSize();
    Refresh();
    return ok;
}

bool CListACtrl::SetColumnWidth(int col, int width) {
    const bool ok = model_.SetColumnWidth(col, width);
    ApplyVirtualSize();
    Refresh();
    return ok;
}

// The row shows up in the model at once, the scroll range later. With rows of 30 in a window 300
// high and row 5 at the top, an insert at 15 repaints and one at 16 does not; the extra row in the
// test allows for one partly in sight.
int CListACtrl::InsertItem(int row, const std::string& text) {
    const int at = model_.InsertItem(row, text);
    ScheduleVirtualSize();
    // Only a row in sight, or above it (which moves the ones in sight), changes the picture.
    if (at < FirstVisibleRow() + GetClientSize().y / std::max(1, model_.RowHeight()) + 1) Refresh();
    return at;
}

bool CListACtrl::DeleteItem(int row) {
    const bool ok = model_.DeleteItem(row);
    ApplyVirtualSize();
    Refresh();
    return ok;
}

void CListACtrl::DeleteAllItems() {
    // Closed before the rows go, as the open editor writes to a cell of one of them.
    HideEditors();
    model_.DeleteAllItems();
    ApplyVirtualSize();
    Refresh();
}

bool CListACtrl::SetItemText(int row, int col, const std::string& text) {
    const bool ok = model_.SetItemText(row, col, text);
    // A text the model refuses changes nothing, so nothing is repainted.
    if (ok) InvalidateCell(row, col);
    return ok;
}

void CListACtrl::InsertEmptyRows(int count, int first) {
    model_.InsertEmptyRows(count, first);
    ScheduleVirtualSize();
    Refresh();
}

void CListACtrl::ClearAllCells() {
    HideEditors();
    model_.ClearAllCells();
    Refresh();
}

// ---- looks ----

void CListACtrl::SetBkColor(COLORREF colour) {
    model_.SetBkColor(colour);
    SetImageList(images_);
    Refresh();
}

void CListACtrl::SetTextColor(COLORREF colour) {
    model_.SetTextColor(colour);
    Refresh();
}

void CListACtrl::SetListFont(const wxFont& font) {
    font_ = font;
    for (wxWindow* w : std::initializer_list<wxWindow*>{edit_, digits_, multiLine_, combo_, check_, date_, time_})
        w->SetFont(font_);
    // Passing the present height through SetRowHeight lets RowHeightFor weigh it against the new
    // font.
    SetRowHeight(model_.RowHeight());
}

void CListACtrl::SetRowHeight(int height) {
    const RowHeightResult r = RowHeightFor(height, FontHeight(font_));
    // A positive own font height replaces the font with the list's own face at that size; zero
    // keeps the present font.
    if (r.ownFontHeight > 0) font_ = MakePixelFont(theApp.m_strFontFace, r.ownFontHeight);
    model_.SetRowHeightValue(r.rowHeight);
    // The images are centred for a certain row height, so they are rebuilt after the model has the
    // new one.
    SetImageList(images_);
    ApplyVirtualSize();
    Refresh();
}

// Callers in this class pass images_ itself, so the new list is built separately and moved in at
// the end; clearing images_ first would destroy the input.
void CListACtrl::SetImageList(const std::vector<wxBitmap>& images) {
    // Without a usable first image there is no size to build from, and the list is stored as it
    // is.
    if (images.empty() || !images[0].IsOk()) {
        images_ = images;
        return;
    }
    // Each image centred on a transparent picture as tall as the row (or the image).
    const wxSize size0 = images[0].GetSize();
    // The first image sets the width for all, and wider ones lose their right part. An image 16
    // high in a row of 30 starts at (30 - 16) / 2 = 7.
    const int w = size0.x, h = std::max(size0.y, model_.RowHeight());
    std::vector<wxBitmap> rebuilt;
    rebuilt.reserve(images.size());
    for (const wxBitmap& b : images) {
        wxImage out(w, h);
        out.InitAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.SetAlpha(x, y, 0);
        if (b.IsOk()) {
            wxImage src = b.ConvertToImage();
            // Images without alpha get a channel here, because the loop below reads one for each
            // pixel.
            if (!src.HasAlpha()) src.InitAlpha();
            const int top = (h - src.GetHeight()) / 2;
            for (int y = 0; y < src.GetHeight() && top + y < h; ++y)
                for (int x = 0; x < src.GetWidth() && x < w; ++x) {
                    out.SetRGB(x, top + y, src.GetRed(x, y), src.GetGreen(x, y), src.GetBlue(x, y));
                    out.SetAlpha(x, top + y, src.GetAlpha(x, y));
                }
        }
        rebuilt.emplace_back(out);
    }
    images_ = std::move(rebuilt);
}

void CListACtrl::SetCellColors(int row0, int row1, int col0, int col1, COLORREF back, COLORREF text) {
    model_.SetCellColors(row0, row1, col0, col1, back, text);
    Refresh();
}

void CListACtrl::SetCellFont(int row0, int row1, int col0, int col1, int style, int charWidth) {
    model_.SetCellFont(row0, row1, col0, col1, style, charWidth);
    Refresh();
}

void CListACtrl::SetCellFormat(int row0, int row1, int col0, int col1, int format) {
    model_.SetCellFormat(row0, row1, col0, col1, format);
    Refresh();
}

void CListACtrl::SetCellImage(int row, int col, int image) {
    model_.SetCellImage(row, col, image);
    InvalidateCell(row, col);
}

void CListACtrl::SetCellProgress(int row, int col, int percent) {
    model_.SetCellProgress(row, col, percent);
    InvalidateCell(row, col);
}

void CListACtrl::SetCellCheck(int row, int col, bool checked, bool repaint) {
    model_.SetCellCheck(row, col, checked);
    // With repaint false a caller can set many cells and refresh once.
    if (repaint) InvalidateCell(row, col);
}

// ---- geometry ----

int CListACtrl::FirstVisibleRow() const {
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    return y;  // one scroll unit is one row
}

wxRect CListACtrl::GetCellRect(int row, int col) const {
    const int h = model_.RowHeight();
    // Rows above the view get a negative top: with row 5 first and rows of 30, row 3 lies at -60.
    // The x position needs no such shift, as the list does not scroll sideways.
    const int top = (row - FirstVisibleRow()) * h;
    return wxRect(model_.ColumnLeft(col), top, model_.ColumnWidth(col), h);
}

void CListACtrl::InvalidateCell(int row, int col) {
    // Rows out of sight are painted when they scroll in.
    const wxRect r = GetCellRect(row, col);
    // GetBottom is the last pixel inside, so a row that ends just above the view has bottom -1.
    if (r.GetBottom() < 0 || r.y >= GetClientSize().y) return;
    RefreshRect(r, false);
}

void CListACtrl::HitTest(const wxPoint& client, int& row, int& col) const {
    // Three outcomes: both -1 above the list or below its last row, row and column on a cell, and
    // a row with column -1 where no column lies under the point. With rows of 30 and row 5 first,
    // y = 95 gives row 5 + 3 = 8.
    row = col = -1;
    const int h = model_.RowHeight();
    if (client.y < 0 || h <= 0) return;
    const int r = FirstVisibleRow() + client.y / h;
    if (r >= model_.GetItemCount()) return;
    for (int c = 0; c < model_.ColumnCount(); ++c) {
        const int left = model_.ColumnLeft(c);
        if (client.x >= left && client.x < left + model_.ColumnWidth(c)) {
            row = r;
            col = c;
            return;
        }
    }
    row = r;
}

void CListACtrl::EnsureVisible(int row) {
    // Freshly inserted rows may not be in the scroll range yet, and Scroll could not reach them.
    if (sizePending_) ApplyVirtualSize();
    const int first = FirstVisibleRow();
    const int visible = std::max(1, GetClientSize().y / std::max(1, model_.RowHeight()));
    // Scrolls no further than needed: a row above becomes the first, one below the last. With row
    // 5 first and ten rows in sight, row 15 makes 15 - 10 + 1 = 6 the first row.
    if (row < first) Scroll(0, row);
    else if (row >= first + visible) Scroll(0, row - visible + 1);
}

// ---- input ----

void CListACtrl::HandleClick(const wxPoint& client) {
    clickPoint_ = client;
    int row = -1, col = -1;
    HitTest(client, row, col);
    if (row >= 0) {
        model_.NotePress(row, col);
        // Exactly one row stays selected after a hit. A click that hits no row leaves the
        // selection as it was.
        for (int r = 0; r < model_.GetItemCount(); ++r) model_.SetSelected(r, r == row);
        model_.SetFocused(row);
    }
    // Set for a miss as well, so the earlier edit cell does not remain the target.
    model_.SetEditCell(row, col);
    if (model_.ColumnCount() > 0 && row >= 0 && col >= 0) OpenEditor(row, col);
    Refresh();
    // Sent after selection and editor are settled, so a handler finds the new state. Misses are
    // reported too, with -1 for the row or column that was not hit.
    wxCommandEvent click(wxEVT_LISTA_CLICK, GetId());
    click.SetEventObject(this);
    click.SetInt(row);
    click.SetExtraLong(col);
    ProcessWindowEvent(click);
}

void CListACtrl::OnLeftDown(wxMouseEvent& e) {
    // Taking the focus first makes an open editor lose it and close before the click may open
    // another.
    SetFocus();
    HandleClick(e.GetPosition());
}

// ---- drawing ----

void CListACtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    PaintVisibleRows(dc);
}

void CListACtrl::PaintVisibleRows(wxDC& dc) {
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Colour(model_.BkColor())));
    dc.DrawRectangle(0, 0, client.x, client.y);
    if (model_.ColumnCount() == 0) return;
    const int h = std::max(1, model_.RowHeight());
    const int first = FirstVisibleRow();
    // The height is rounded up to whole rows so that a partly visible one is painted: 310 pixels
    // with rows of 30 count as 11. An empty list gives -1 and the loop does not run.
    const int last = std::min(model_.GetItemCount() - 1, first + (client.y + h - 1) / h);
    for (int row = first; row <= last; ++row) PaintRow(dc, row);
}

wxFont CListACtrl::CellFont(const ListCellInfo& cell) const {
    // The common case returns the list's font unchanged; anything else works on a copy, so font_
    // keeps its look.
    if (cell.fontStyle == kCellFontNone && cell.charWidth == 0) return font_;
    wxFont f = font_;
    if (cell.fontStyle == kCellFontBold) f.SetWeight(wxFONTWEIGHT_BOLD);
    else if (cell.fontStyle == kCellFontItalic) f.SetStyle(wxFONTSTYLE_ITALIC);
    else if (cell.fontStyle == kCellFontUnderline) f.SetUnderlined(true);
    // Sets the character width and keeps the list font's height.
    if (cell.charWidth > 0) f.SetPixelSize(wxSize(cell.charWidth, FontHeight(font_)));
    return f;
}

void CListACtrl::PaintRow(wxDC& dc, int row) {
    // plainFontSet_ records that dc currently holds font_, which saves setting it for each cell.
    // It starts false because the font left in dc is not known at this point.
    plainFontSet_ = false;
    for (int col = 0; col < model_.ColumnCount(); ++col) {
        const ListColumnInfo& column = *model_.Column(col);
        wxRect rect = GetCellRect(row, col);
        // Leaves the row's last pixel line under the first column unfilled.
        if (col == 0) rect.height -= 1;
        // Columns without width are skipped along with their text.
        if (rect.width <= 0) continue;
        const ListModel::CellColours colours = model_.ColoursFor(row, col);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(colours.back)));
        dc.DrawRectangle(rect);
        // What spills over a cell's right edge is covered by the next cell's fill; only the
        // last column, two-line texts (raised above their row) and images need a clip.
        std::optional<wxDCClipper> clip;
        if (col == model_.ColumnCount() - 1 || column.TwoLine() || column.type == kListColumnImage) clip.emplace(dc, rect);
        switch (column.type) {
            case kListColumnCheck: PaintCheckCell(dc, row, col, rect, colours.text); break;
            case kListColumnProgress: PaintProgressCell(dc, row, col, rect); break;
            case kListColumnImage: PaintImageCell(dc, row, col, rect, column, colours.text); break;
            default: {
                wxRect text = rect;
                // Text sits in the lower part of the cell: for a height of 40 the area starts at
                // 10 and is 30 high, and the inset of 3 in PaintTextCell leaves 24, from 13 to 37.
                text.y += 10;
                text.height -= 10;
                PaintTextCell(dc, row, col, text, column, colours.text);
                break;
            }
        }
    }
}

void CListACtrl::PaintTextCell(wxDC& dc, int row, int col, wxRect rect, const ListColumnInfo& column, COLORREF text) {
    rect.Deflate(3);
    std::string value = model_.GetItemText(row, col);
    if (value.empty()) return;
    // Grouping affects what is drawn; the model keeps the plain digits.
    if (column.DigitsOnly() && column.option == 0) value = GroupThousands(value);
    if (value.empty()) return;
    const ListCellInfo* cell = model_.Cell(row, col);
    if (cell && (cell->fontStyle != kCellFontNone || cell->charWidth != 0)) {
        dc.SetFont(CellFont(*cell));
        // The cell's own font is now in dc, so the next plain cell has to set font_ again.
        plainFontSet_ = false;
    } else if (!plainFontSet_) {
        dc.SetFont(font_);
        plainFontSet_ = true;
    }
    dc.SetTextForeground(Colour(text));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int format = cell ? cell->format : kCellLeft;
    const wxString s = W(value);
    if (format == kCellSpacedOut) {
        std::vector<int> widths;
        std::vector<int> heights;
        for (wxUniChar c : s) {
            const wxSize e = dc.GetTextExtent(wxString(c));
            widths.push_back(e.x);
            heights.push_back(e.y);
        }
        // Positions relative to the cell before its 3-pixel inset (the margin is the same 3).
        const std::vector<int> x = SpacedOutPositions(widths, rect.width + 6);
        if (x.empty()) return;
        const int measured = SpacedOutMeasuredCount(widths, rect.width + 6);
        // The last measured character decides the height for the whole line. The lower bound of 0
        // keeps the index valid when none was measured.
        const int th = heights[static_cast<std::size_t>(std::max(0, measured - 1))];
        const int y = rect.y + (rect.height - th) / 2;
        std::size_t i = 0;
        // x holds offsets from the cell's edge, not from the inset rectangle, so the 3 pixels
        // taken off by Deflate are subtracted again.
        for (wxUniChar c : s) dc.DrawText(wxString(c), rect.x - 3 + x[i++], y);
        return;
    }
    int align = 0;
    // If both bits are set, centring wins; with neither the text stays at the left.
    if (format & kCellCentre) align = wxALIGN_CENTER_HORIZONTAL;
    else if (format & kCellRight) align = wxALIGN_RIGHT;
    if (column.TwoLine()) {
        // Only the first two lines are drawn; anything after a second line break is left out.
        const int lf = s.Find('\n');
        const wxString first = lf == wxNOT_FOUND ? s : s.Left(static_cast<size_t>(lf));
        const wxString second = lf == wxNOT_FOUND ? wxString() : s.Mid(static_cast<size_t>(lf) + 1).BeforeFirst('\n');
        wxRect r1 = rect;
        r1.y -= 25;
        r1.height += 25;
        DrawLine(dc, first, r1, align);
        wxRect r2 = rect;
        // Both rectangles keep the bottom edge of rect and differ in their top. For a height of
        // 44, the first line is centred between -25 and 44 and the second, with down = 29, between
        // 4 and 44, which puts it about 14 pixels lower.
        const int down = rect.height / 2 + 7;
        r2.y += down - 25;
        r2.height += 25 - down;
        if (r2.height > 0) DrawLine(dc, second, r2, align);
        return;
    }
    DrawLine(dc, s, rect, align);
}

void CListACtrl::PaintCheckCell(wxDC& dc, int row, int col, const wxRect& rect, COLORREF text) {
    const std::string label = model_.GetItemText(row, col);
    const int size = 12;
    // Without a label the box moves to the middle, where OpenEditor also puts the real check box.
    const int left = label.empty() ? rect.x + rect.width / 2 - rect.height / 2 : rect.x + 3;
    const int top = rect.y + (rect.height - size) / 2;
    // The last pixels inside the box: from left = 0 a size of 12 ends at 11.
    const int right = left + size - 1, bottom = top + size - 1;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(left, top, size, size);
    dc.SetPen(wxPen(Colour(kBoxTopLeft)));
    dc.DrawLine(left, top, right, top);
    dc.DrawLine(left, top, left, bottom);
    dc.SetPen(wxPen(Colour(kBoxBottomRight)));
    // DrawLine leaves out its end point, so the bottom edge runs to right + 1 to fill the corner.
    dc.DrawLine(left, bottom, right + 1, bottom);
    dc.DrawLine(right, top, right, bottom);
    if (model_.GetCellCheck(row, col)) {
        // The tick: vertical strokes 3 pixels tall, left and down, then left and up.
        dc.SetPen(wxPen(Colour(kTick)));
        // With left and top at 0, right and bottom are 11 and the strokes start at x = 7, y = 2.
        // The first loop draws columns 7 and 6 at y = 2 and 3, and the second draws 5, 4 and 3 at
        // y = 4, 3 and 2, which forms the tick.
        int x = right - 4, y = top + 2;
        while (x >= right - size * 3 / 5 - 4 && y <= bottom - size / 2 - 2) {
            dc.DrawLine(x, y, x, y + 3);
            --x;
            ++y;
        }
        while (x >= left + 3) {
            dc.DrawLine(x, y, x, y + 3);
            --x;
            --y;
        }
    }
    if (!label.empty()) {
        dc.SetFont(font_);
        // Keeps the record true for the text cells that follow in this row.
        plainFontSet_ = true;
        dc.SetTextForeground(Colour(text));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // The label starts 5 pixels right of the box, and the width ends it exactly at the cell's
        // right edge.
        const wxRect r(right + 5, rect.y, rect.GetRight() - right - 4, rect.height);
        DrawLine(dc, W(label), r, 0);
    }
}

void CListACtrl::PaintProgressCell(wxDC& dc, int row, int col, const wxRect& rect) {
    const ListCellInfo* cell = model_.Cell(row, col);
    if (!cell) return;
    const ProgressLook look = ProgressFor(cell->progress, rect.width);
    if (!look.drawn) return;
    const bool selected = model_.DrawnSelected(row);
    const wxRect bar(rect.x + 2, rect.y, look.barWidth, rect.height);
    if (bar.width > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        // In a selected row the bar takes the cell's own background colour instead of the usual
        // bar colour.
        dc.SetBrush(wxBrush(selected ? Colour(cell->backColour) : Colour(kBar)));
        dc.DrawRectangle(bar);
    }
    // A text id takes precedence over the ready-made label.
    const wxString label = look.textId ? W(theApp.LoadText(look.textId)) : W(look.label);
    if (label.empty()) return;
    wxRect area = rect;
    area.Inflate(1);
    dc.SetFont(font_);
    plainFontSet_ = true;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize extent = dc.GetTextExtent(label);
    const wxPoint at(area.x + (area.width - extent.x) / 2, area.y + (area.height - extent.y) / 2);
    // The label is drawn twice at the same place, clipped once to the bar and once to the rest, so
    // its colour changes exactly at the bar's edge even in the middle of a letter. Each clipper
    // ends with its block, before the next one starts.
    if (bar.width > 0) {
        wxDCClipper onBar(dc, bar);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        dc.DrawText(label, at);
    }
    // Continues right after the bar's last pixel. In a cell at x = 0 and 100 wide with a bar of
    // 40, the bar covers 2 to 41 and the rest 42 to 99, which is 58 pixels.
    const wxRect rest(bar.GetRight() + 1, rect.y, rect.GetRight() - bar.GetRight(), rect.height);
    if (rest.width > 0) {
        wxDCClipper onRest(dc, rest);
        dc.SetTextForeground(Colour(kBarRest));
        dc.DrawText(label, at);
    }
}

void CListACtrl::PaintImageCell(wxDC& dc, int row, int col, const wxRect& rect, const ListColumnInfo& column,
                                COLORREF text) {
    wxRect r = rect;
    r.x += 1;
    r.width -= 1;
    const ListCellInfo* cell = model_.Cell(row, col);
    // An image number outside the list leaves the cell empty, its text included.
    if (!cell || images_.empty() || cell->image < 0 || cell->image >= static_cast<int>(images_.size())) return;
    const wxBitmap& image = images_[static_cast<std::size_t>(cell->image)];
    {
        // Clipped to the cell: never wider or taller than it.
        wxDCClipper clip(dc, wxRect(r.x, r.y, std::min(image.GetWidth(), r.width), r.height));
        dc.DrawBitmap(image, r.x, r.y + (r.height - image.GetHeight()) / 2, true);
    }
    wxRect after = r;
    // The text gets what the image leaves: in a cell 100 wide at x = 0, an image of 16 puts the
    // text area at 17 with a width of 83. If nothing is left, no text is drawn.
    after.x += image.GetWidth();
    after.width -= image.GetWidth();
    if (after.width > 0) PaintTextCell(dc, row, col, after, column, text);
}

}  // namespace orvi::softphone

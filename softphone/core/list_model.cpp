/*
 * Holds a table as one column vector plus, for each row, a vector of texts and a vector of cell
 * looks indexed by column, so adding or removing a column splices those vectors in every row. Most
 * cell reads and writes go through Cell, which yields null outside the table, and block setters
 * reach it through ForBlock. Presses recorded by NotePress feed DrawnSelected and then ColoursFor,
 * while the edit cell is the state that NextOnEnter moves on from. The free functions before the
 * model compute row heights, number text, character positions, progress bars and picker texts from
 * their arguments alone.
 */
#include "softphone/core/list_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvi::softphone {

// Sub-type 1 wins over the option, so a digits-only column gets the special editor whatever its
// option is. EditorColumn reads the 0 of the default case as "cannot be edited", so a new kind
// with an editor needs its own case here.
int ListColumnInfo::EditorId() const {
    switch (type) {
        case kListColumnEdit: return (subType == 1 || (subType == 0 && option == 1)) ? IDC_LIST_EDIT_SPECIAL : IDC_LIST_EDIT;
        case kListColumnCombo: return IDC_LIST_COMBO;
        case kListColumnCheck: return IDC_LIST_CHECK;
        case kListColumnDate: return IDC_LIST_DATE;
        case kListColumnTime: return IDC_LIST_TIME;
        default: return 0;
    }
}

// A height no more than 2 pixels above the font is replaced by font plus 6: with a 12 pixel font,
// 14 becomes 18 while 15 stays 15. Without a usable font the font height is derived from the
// request, so the first case applies: 20 gives a font of 23 and a row of 29.
RowHeightResult RowHeightFor(int requested, int fontHeight) {
    RowHeightResult r;
    if (fontHeight < 1) {
        fontHeight = requested + 3;
        r.ownFontHeight = fontHeight;
    }
    r.rowHeight = requested <= fontHeight + 2 ? fontHeight + 6 : requested;
    return r;
}

RowHeightResult InitialRowHeight(int fontHeight) {
    RowHeightResult r;
    if (fontHeight < 1) {
        fontHeight = 12;
        r.ownFontHeight = 12;
    }
    r.rowHeight = fontHeight + 6;
    return r;
}

// Works on the characters, not on a converted number, so long inputs can't overflow and rounding
// is exact. "1234.5" becomes "1,235" and "-1234.4" becomes "-1,234".
std::string GroupThousands(const std::string& text) {
    // A number as the system's number formatting takes it: an optional "-", digits and
    // an optional fraction.
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    std::string whole, fraction;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') whole += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    // Leftover characters reject the text, so spaces, a "+" or existing commas give "". A missing
    // half is accepted: "5." gives "5" and ".5" gives "1", but "-" or "." alone does not count as
    // a number.
    if (i != text.size() || (whole.empty() && fraction.empty())) return std::string();
    // No decimals: round half away from zero.
    if (whole.empty()) whole = "0";
    // The first decimal alone decides the rounding; later ones can't change which side of one half
    // the value is on.
    if (!fraction.empty() && fraction[0] >= '5') {
        // Carries through trailing nines from the right. When the nines run out at the front, a
        // new leading 1 is needed: "999.5" turns into "000" and then "1000".
        int k = static_cast<int>(whole.size()) - 1;
        while (k >= 0 && whole[static_cast<std::size_t>(k)] == '9') whole[static_cast<std::size_t>(k--)] = '0';
        if (k < 0) whole.insert(whole.begin(), '1');
        else ++whole[static_cast<std::size_t>(k)];
    }
    // Stripped before grouping, because the comma positions depend on the final number of digits.
    const std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    std::string out;
    for (std::size_t k = 0; k < whole.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567 that
        // is before the 2 (six left) and before the 5 (three left).
        if (k > 0 && (whole.size() - k) % 3 == 0) out += ',';
        out += whole[k];
    }
    // Tested after rounding, so "-0.4" gives "0" and not "-0".
    if (negative && whole != "0") out.insert(out.begin(), '-');
    // The limit counts the commas and the sign as well as the digits.
    return out.size() > 49 ? std::string() : out;
}

namespace {
// Adds the widths while the running width stays below the inner width; the character
// that reaches it stays in the running width but is not counted.
struct Measure {
    int running = 0, count = 0;
};
Measure MeasureSpacedOut(const std::vector<int>& widths, int inner) {
    Measure m;
    for (int w : widths) {
        m.running += w;
        // Reaching the inner width exactly also stops the count, so a text that fills it to the
        // pixel has its last character left out.
        if (m.running >= inner) break;
        ++m.count;
    }
    return m;
}
}  // namespace

int SpacedOutMeasuredCount(const std::vector<int>& widths, int cellWidth, int margin) {
    return MeasureSpacedOut(widths, cellWidth - 2 * margin).count;
}

// Places the first character at the left margin, the last against the right margin and the others
// at even steps of average width plus gap. Three characters of 10 in a cell of 56 with margin 3
// have an inner width of 50 and a gap of (50 - 30) / 2 = 10, giving 3, 23 and 43. Characters
// beyond the measured count still get a position.
std::vector<int> SpacedOutPositions(const std::vector<int>& widths, int cellWidth, int margin) {
    const int inner = cellWidth - 2 * margin;
    const Measure m = MeasureSpacedOut(widths, inner);
    std::vector<int> x;
    // Also keeps the average below from dividing by zero.
    if (m.count == 0) return x;
    const int average = m.running / m.count;
    // When the measuring stopped early, the running width is at least the inner width, so the gap
    // is zero or negative and draws the characters together.
    const int gap = (inner - m.running) / (m.count > 1 ? m.count - 1 : 1);
    const int n = static_cast<int>(widths.size());
    x.reserve(widths.size());
    for (int i = 0; i < n; ++i) {
        if (i == 0) x.push_back(margin);
        else if (i == n - 1) x.push_back(cellWidth - margin - average);
        else x.push_back(margin + i * (average + gap));
    }
    return x;
}

// Values above 100 are capped, and either a text id or a label is set for a drawn bar, not both. A
// value of 50 in a cell of 102 gives w = 100 and a bar of 49.
ProgressLook ProgressFor(int value, int cellWidth) {
    ProgressLook p;
    if (value < 0) return p;
    p.drawn = true;
    p.percent = std::min(value, 100);
    const int w = cellWidth - 2;
    // At 0 percent the formula yields -1, and a very narrow cell can make w negative; both end as
    // an empty bar.
    p.barWidth = std::max(0, w * p.percent / 100 - 1);
    if (p.percent == 0) p.textId = 5042;
    else if (p.percent == 100) p.textId = 5043;
    else p.label = std::to_string(p.percent) + "%";
    return p;
}

// Fields are taken by position: "2024-03-05" gives 2024, 3, 5. Only the length is checked, not the
// separators or the ranges, so the caller must not expect a valid date or time from a returned
// value.
std::optional<PickerValue> ParsePickerText(int type, const std::string& text) {
    // atoi stops at the first character that is not a digit, so "3-" reads as 3, and text without
    // a leading number reads as 0.
    auto num = [&](std::size_t pos, std::size_t len) { return std::atoi(text.substr(pos, len).c_str()); };
    PickerValue v;
    if (type == kListColumnDate) {
        if (text.size() < 8) return std::nullopt;
        v.a = num(0, 4);
        v.b = num(5, 2);
        v.c = num(text.size() - 2, 2);
    } else if (type == kListColumnTime) {
        if (text.size() < 6) return std::nullopt;
        v.a = num(0, 2);
        v.b = num(3, 2);
        v.c = num(text.size() - 2, 2);
    } else {
        return std::nullopt;
    }
    return v;
}

// Any type other than date is written as a time, whereas ParsePickerText refuses types that are
// neither.
std::string FormatPickerText(int type, const PickerValue& v) {
    char buf[32];
    if (type == kListColumnDate) std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.a, v.b, v.c);
    else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v.a, v.b, v.c);
    return buf;
}

// ---- the model ----

ListModel::ListModel() = default;

// Copies the list colours as they are now; a later SetTextColor does not reach cells made before
// it.
ListCellInfo ListModel::NewCell() const {
    ListCellInfo c;
    c.textColour = textColour_;
    c.backColour = bkColour_;
    return c;
}

int ListModel::InsertColumn(int pos, const ListColumnInfo& column) {
    pos = std::clamp(pos, 0, ColumnCount());
    columns_.insert(columns_.begin() + pos, column);
    for (Row& r : rows_) {
        // The position is limited to the row's own length, since a row added while there were no
        // columns has one text and no cells.
        r.texts.insert(r.texts.begin() + std::min<std::size_t>(pos, r.texts.size()), std::string());
        r.cells.insert(r.cells.begin() + std::min<std::size_t>(pos, r.cells.size()), NewCell());
    }
    return pos;
}

bool ListModel::DeleteColumn(int pos) {
    if (pos < 0 || pos >= ColumnCount()) return false;
    columns_.erase(columns_.begin() + pos);
    for (Row& r : rows_) {
        if (static_cast<std::size_t>(pos) < r.texts.size()) r.texts.erase(r.texts.begin() + pos);
        if (static_cast<std::size_t>(pos) < r.cells.size()) r.cells.erase(r.cells.begin() + pos);
    }
    // Keeps the edit column inside the table. Deleting the last remaining column makes it -1,
    // which NextOnEnter takes as no edit cell.
    if (editCol_ >= ColumnCount()) editCol_ = ColumnCount() - 1;
    return true;
}

const ListColumnInfo* ListModel::Column(int pos) const {
    return pos >= 0 && pos < ColumnCount() ? &columns_[static_cast<std::size_t>(pos)] : nullptr;
}
// The pointer goes stale once a column is inserted or deleted.
ListColumnInfo* ListModel::Column(int pos) {
    return pos >= 0 && pos < ColumnCount() ? &columns_[static_cast<std::size_t>(pos)] : nullptr;
}

bool ListModel::SetColumnWidth(int pos, int width) {
    ListColumnInfo* c = Column(pos);
    if (!c) return false;
    c->width = std::max(0, width);
    return true;
}

int ListModel::ColumnWidth(int pos) const {
    const ListColumnInfo* c = Column(pos);
    return c ? c->width : 0;
}

// A pos past the end sums every column, which is how TotalWidth gets its result.
int ListModel::ColumnLeft(int pos) const {
    int x = 0;
    for (int i = 0; i < pos && i < ColumnCount(); ++i) x += columns_[static_cast<std::size_t>(i)].width;
    return x;
}

int ListModel::TotalWidth() const { return ColumnLeft(ColumnCount()); }

int ListModel::InsertItem(int pos, const std::string& text) {
    pos = std::clamp(pos, 0, GetItemCount());
    Row r;
    // At least one text is made even without columns, so that the write to texts[0] below has a
    // place to go.
    r.texts.assign(columns_.size() > 0 ? columns_.size() : 1, std::string());
    r.texts[0] = text;
    r.cells.assign(columns_.size(), NewCell());
    rows_.insert(rows_.begin() + pos, std::move(r));
    // Keeps the focus on the same row as it shifts down. An unset focus of -1 is below any clamped
    // pos and stays unset.
    if (focused_ >= pos) ++focused_;
    return pos;
}

bool ListModel::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return false;
    rows_.erase(rows_.begin() + row);
    // Losing the focused row clears the focus instead of passing it to a neighbour.
    if (focused_ == row) focused_ = -1;
    else if (focused_ > row) --focused_;
    return true;
}

void ListModel::DeleteAllItems() {
    rows_.clear();
    focused_ = -1;
}

bool ListModel::SetItemText(int row, int col, const std::string& text) {
    if (row < 0 || row >= GetItemCount() || col < 0) return false;
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(col) >= r.texts.size()) {
        // A short row may grow, but only up to the existing columns, or to column 0 when there are
        // none.
        if (col >= std::max(ColumnCount(), 1)) return false;
        r.texts.resize(static_cast<std::size_t>(col) + 1);
    }
    r.texts[static_cast<std::size_t>(col)] = text;
    return true;
}

std::string ListModel::GetItemText(int row, int col) const {
    if (row < 0 || row >= GetItemCount() || col < 0) return std::string();
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < r.texts.size() ? r.texts[static_cast<std::size_t>(col)] : std::string();
}

void ListModel::InsertEmptyRows(int count, int first) {
    for (int i = 0; i < count; ++i) {
        // The returned index is used because InsertItem clamps: with 3 rows and first = 10, two
        // new rows land at 3 and 4.
        const int row = InsertItem(first + i, std::string());
        if (ListCellInfo* c = Cell(row, 0)) c->image = 0;
    }
}

// Only texts make a row filled; images, checks and progress do not. A gap of 49 empty rows is
// bridged, but after 50 the scan ends, so with rows 0 and 60 filled the result is 1.
int ListModel::GetFilledRowCount() const {
    int lastFilled = -1, emptyRun = 0;
    for (int r = 0; r < GetItemCount(); ++r) {
        const Row& row = rows_[static_cast<std::size_t>(r)];
        const bool filled = std::any_of(row.texts.begin(), row.texts.end(), [](const std::string& t) { return !t.empty(); });
        if (filled) {
            lastFilled = r;
            emptyRun = 0;
        } else if (++emptyRun >= 50) {
            break;
        }
    }
    return lastFilled + 1;
}

// The rows stay, as do their colours, checks and other looks. Rows beyond the point where
// GetFilledRowCount stops keep their text and selection.
void ListModel::ClearAllCells() {
    const int filled = GetFilledRowCount();
    for (int r = 0; r < filled; ++r) {
        Row& row = rows_[static_cast<std::size_t>(r)];
        row.selected = false;
        for (std::string& t : row.texts) t.clear();
    }
}

// Callers rely on the null result instead of checking ranges themselves. The pointer is valid only
// until rows or columns are inserted or removed.
ListCellInfo* ListModel::Cell(int row, int col) {
    if (row < 0 || row >= GetItemCount() || col < 0) return nullptr;
    Row& r = rows_[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(col) < r.cells.size() ? &r.cells[static_cast<std::size_t>(col)] : nullptr;
}

// The cast is sound because the other overload modifies nothing.
const ListCellInfo* ListModel::Cell(int row, int col) const { return const_cast<ListModel*>(this)->Cell(row, col); }

// Both ends of the block are inclusive. Negative starts are clipped to 0, and cells past the table
// are skipped, so an oversized block covers just what exists.
template <typename Fn>
void ListModel::ForBlock(int row0, int row1, int col0, int col1, Fn fn) {
    for (int r = std::max(0, row0); r <= row1 && r < GetItemCount(); ++r)
        for (int c = std::max(0, col0); c <= col1; ++c)
            if (ListCellInfo* cell = Cell(r, c)) fn(*cell);
}

// Overwrites colours set for single cells, so SetCellColors has to come after it to last.
void ListModel::SetBkColor(COLORREF c) {
    bkColour_ = c;
    for (Row& r : rows_)
        for (ListCellInfo& cell : r.cells) cell.backColour = c;
}

void ListModel::SetCellColors(int row0, int row1, int col0, int col1, COLORREF back, COLORREF text) {
    ForBlock(row0, row1, col0, col1, [&](ListCellInfo& c) {
        // The keep value has bits above the 24 of a colour, so it can't collide with a colour from
        // MakeColorRef.
        if (back != kKeepColour) c.backColour = back;
        if (text != kKeepColour) c.textColour = text;
    });
}

bool ListModel::GetCellColors(int row, int col, COLORREF& back, COLORREF& text) const {
    // With no edit cell set, the -1 leads to a null cell and false, leaving both output arguments
    // untouched.
    const ListCellInfo* c = Cell(row == 0 ? editRow_ : row, col == 0 ? editCol_ : col);
    if (!c) return false;
    back = c->backColour;
    text = c->textColour;
    return true;
}

void ListModel::SetCellFont(int row0, int row1, int col0, int col1, int style, int charWidth) {
    ForBlock(row0, row1, col0, col1, [&](ListCellInfo& c) {
        c.fontStyle = style;
        c.charWidth = charWidth;
    });
}

bool ListModel::GetCellFont(int row, int col, int& style, int& charWidth) const {
    const ListCellInfo* c = Cell(row, col);
    if (!c) return false;
    style = c->fontStyle;
    charWidth = c->charWidth;
    return true;
}

void ListModel::SetCellFormat(int row0, int row1, int col0, int col1, int format) {
    ForBlock(row0, row1, col0, col1, [&](ListCellInfo& c) { c.format = format; });
}

void ListModel::SetCellImage(int row, int col, int image) {
    if (ListCellInfo* c = Cell(row, col)) c->image = image;
}

// Stored as given; capping and the meaning of negative values are left to ProgressFor.
void ListModel::SetCellProgress(int row, int col, int percent) {
    if (ListCellInfo* c = Cell(row, col)) c->progress = percent;
}

int ListModel::GetCellProgress(int row, int col) const {
    const ListCellInfo* c = Cell(row, col);
    return c ? c->progress : 0;
}

void ListModel::SetCellCheck(int row, int col, bool checked) {
    if (ListCellInfo* c = Cell(row, col)) c->check = checked ? 1 : 0;
}

bool ListModel::GetCellCheck(int row, int col) const {
    const ListCellInfo* c = Cell(row, col);
    return c && c->check != 0;
}

// The flag lives in the column-0 cell, so it is lost when that column is deleted, and a row
// without cells never counts as modified.
bool ListModel::IsRowModified(int row) const {
    const ListCellInfo* c = Cell(row, 0);
    return c && c->modified;
}

void ListModel::SetRowModified(int row, bool flag) {
    if (row == -1) {
        for (int r = 0; r < GetItemCount(); ++r) SetRowModified(r, flag);
        return;
    }
    if (ListCellInfo* c = Cell(row, 0)) c->modified = flag;
}

void ListModel::SetSelected(int row, bool selected) {
    if (row >= 0 && row < GetItemCount()) rows_[static_cast<std::size_t>(row)].selected = selected;
}

bool ListModel::IsSelected(int row) const {
    return row >= 0 && row < GetItemCount() && rows_[static_cast<std::size_t>(row)].selected;
}

// A press outside the rows, or in another selection mode, leaves the flag as it was. The flag
// belongs to the whole list: in mode 0, a press in another column hides the highlight of all
// selected rows.
void ListModel::NotePress(int row, int col) {
    if (selectionMode_ == 0 && row >= 0 && row < GetItemCount()) firstColumn_ = col == 0;
}

bool ListModel::DrawnSelected(int row) const {
    if (!IsSelected(row)) return false;
    return selectionMode_ != 0 || firstColumn_;
}

ListModel::CellColours ListModel::ColoursFor(int row, int col) const {
    CellColours out{bkColour_, textColour_};
    if (const ListCellInfo* c = Cell(row, col)) out = {c->backColour, c->textColour};
    if (!DrawnSelected(row)) return out;
    if (selectionMode_ == 2) {
        // Mode 2 keeps the cell's background and marks the row by text alone, in the complement of
        // the highlight: 0xFF8888 gives 0x007777.
        out.text = 0xFFFFFF - highlightBack_;
    } else {
        out.back = highlightBack_;
        out.text = highlightText_;
    }
    return out;
}

bool ListModel::EditorColumn(int col) const {
    const ListColumnInfo* c = Column(col);
    return c && c->EditorId() != 0 && c->width > 4;
}

bool ListModel::CanEdit(int row, int col) const {
    return row >= 0 && row < GetItemCount() && EditorColumn(col);
}

// From any column but the last, the search runs on through later columns and rows without touching
// selection or focus. With two rows, three columns and an editor only in column 0, Enter at (0, 1)
// passes (0, 2) and opens (1, 0).
ListModel::EnterResult ListModel::NextOnEnter() {
    EnterResult result;
    const int rows = GetItemCount(), cols = ColumnCount();
    if (rows == 0 || cols == 0 || editRow_ < 0 || editCol_ < 0) return result;
    if (editCol_ < cols - 1) {
        // Searches on copies, so the edit cell stays put when no column can open an editor. The
        // last step lands on the starting cell, which can therefore be the one found.
        int row = editRow_, col = editCol_;
        // Every cell once at most, then back at the start.
        for (long step = 0; step < static_cast<long>(rows) * cols; ++step) {
            if (++col >= cols) {
                col = 0;
                row = row + 1 >= rows ? 0 : row + 1;
            }
            if (EditorColumn(col)) {
                editRow_ = row;
                editCol_ = col;
                return {true, row, col};
            }
        }
        return result;
    }
    // From the last column: the next row, selected and focused, from its column 0 on.
    SetSelected(editRow_, false);
    // In a one-row list this is the row just deselected, so the selection must be cleared before
    // it is set again.
    const int row = editRow_ + 1 >= rows ? 0 : editRow_ + 1;
    editRow_ = row;
    SetSelected(row, true);
    focused_ = row;
    for (int col = 0; col < cols; ++col) {
        if (EditorColumn(col)) {
            editCol_ = col;
            return {true, row, col};
        }
    }
    // The edit row has already moved, so the next Enter takes this branch again and goes one row
    // further down.
    editCol_ = cols - 1;
    return result;
}

}  // namespace orvi::softphone

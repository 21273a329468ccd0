#pragma once
// The owner-drawn list's data and rules without a window: columns with their kinds,
// rows of texts and per-cell looks, selection and highlight, the row-height rule, the
// colours a cell is drawn in, the number grouping of digits-only columns, the layout
// of spaced-out text, progress labels, the filled-row count, the date and time layouts
// of the pickers and the Enter key's way through the editors. The list control
// (softphone/app/list_ctrl.h) draws and edits what this holds.
//
// Colours are COLORREF values, 0x00BBGGRR, as the pages give them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvi::softphone {

using COLORREF = std::uint32_t;
// "Leave this colour as it is" in SetCellColors.
inline constexpr COLORREF kKeepColour = 0xFFFFFFFFu;
constexpr COLORREF MakeColorRef(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int ColorRefRed(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorRefGreen(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorRefBlue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// Column kinds.
enum ListColumnType : int {
    kListColumnText = 0,
    kListColumnEdit = 1,
    kListColumnCombo = 2,
    kListColumnCheck = 3,
    kListColumnDate = 4,
    kListColumnTime = 5,
    kListColumnProgress = 6,  // drawn only
    kListColumnImage = 7,     // image and text, drawn only
};

// The in-place editors' control ids.
inline constexpr int IDC_LIST_EDIT = 900;
inline constexpr int IDC_LIST_EDIT_SPECIAL = 901;  // digits only, or multi-line
inline constexpr int IDC_LIST_COMBO = 902;
inline constexpr int IDC_LIST_CHECK = 903;
inline constexpr int IDC_LIST_DATE = 904;
inline constexpr int IDC_LIST_TIME = 905;

// Text formats of a cell.
inline constexpr int kCellLeft = 0;
inline constexpr int kCellCentre = 1;
inline constexpr int kCellRight = 2;
inline constexpr int kCellSpacedOut = 4;

// Font styles of a cell.
inline constexpr int kCellFontNone = 0;
inline constexpr int kCellFontBold = 1;
inline constexpr int kCellFontItalic = 2;
inline constexpr int kCellFontUnderline = 3;

struct ListColumnInfo {
    int type = kListColumnText;
    int subType = 0;  // edit boxes: 1 digits only (shown grouped in thousands)
    int option = 0;   // 1 with sub-type 0: two-line cell
    std::string heading;
    int width = 0;
    int format = 0;  // the heading's alignment

    bool DigitsOnly() const { return type == kListColumnEdit && subType == 1; }
    bool TwoLine() const { return subType == 0 && option == 1; }
    // The editor's control id; 0 for kinds without an editor.
    int EditorId() const;
};

struct ListCellInfo {
    COLORREF textColour = 0;
    COLORREF backColour = 0;
    int fontStyle = kCellFontNone;
    int charWidth = 0;
    int check = 0;
    int image = 0;  // -1: none
    int progress = 0;
    int format = kCellLeft;
    bool modified = false;  // on a row's first cell: changed through an editor
};

// The row height when `requested` is asked for with a font of fontHeight pixels (less
// than 1: no usable font). ownFontHeight is the height of the font the list then makes
// for itself (0: it keeps its font).
struct RowHeightResult {
    int rowHeight = 0;
    int ownFontHeight = 0;
};
RowHeightResult RowHeightFor(int requested, int fontHeight);
// The row height of a new list with the given font (the own font is 12 pixels).
RowHeightResult InitialRowHeight(int fontHeight);

// The digits-only columns' form: groups of three with ",", no decimals (rounded), no
// leading zero; "" for a text that is not a number or a result over 49 characters.
std::string GroupThousands(const std::string& text);

// The x position (from the cell's left) of every character of a spaced-out text, from
// the characters' widths; empty when not even the first character fits.
std::vector<int> SpacedOutPositions(const std::vector<int>& charWidths, int cellWidth, int margin = 3);
// How many characters the measuring took (the one whose height centres the text is the
// last of them).
int SpacedOutMeasuredCount(const std::vector<int>& charWidths, int cellWidth, int margin = 3);

// A progress cell's label and bar.
struct ProgressLook {
    bool drawn = false;      // a negative value draws nothing but the fill
    int percent = 0;         // 0..100
    unsigned textId = 0;     // 5042 at 0, 5043 at 100
    std::string label;       // "%d%%" from 1 to 99
    int barWidth = 0;        // (w * percent / 100) - 1, w from the bar's start to the cell's right
};
ProgressLook ProgressFor(int value, int cellWidth);

// The pickers' text layouts.
struct PickerValue {
    int a = 0, b = 0, c = 0;  // year, month, day / hour, minute, second
};
// Reads a cell text in the layout the picker writes; no value when the text is too short.
std::optional<PickerValue> ParsePickerText(int columnType, const std::string& text);
std::string FormatPickerText(int columnType, const PickerValue& v);

class ListModel {
public:
    ListModel();

    // ---- columns ----
    // Inserts the column (at the end when pos is past the last); every row gets an empty
    // cell and text for it, so cells stay with their columns.
    int InsertColumn(int pos, const ListColumnInfo& column);
    // Removes the column with its cell and text in every row.
    bool DeleteColumn(int pos);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    const ListColumnInfo* Column(int pos) const;
    ListColumnInfo* Column(int pos);
    bool SetColumnWidth(int pos, int width);
    int ColumnWidth(int pos) const;
    int ColumnLeft(int pos) const;  // the column's x in the list's content
    int TotalWidth() const;

    // ---- rows ----
    // Inserts a row with the column-0 text (at the end when pos is past the last); its
    // cells take the list's colours. Returns its index.
    int InsertItem(int pos, const std::string& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(rows_.size()); }
    bool SetItemText(int row, int col, const std::string& text);
    std::string GetItemText(int row, int col) const;
    // Inserts count empty rows from `first` on (image 0 in column 0).
    void InsertEmptyRows(int count, int first);
    // Rows up to the last with a non-empty cell (the scan stops 50 empty rows after the
    // last filled one, or at row 50 when none is filled).
    int GetFilledRowCount() const;
    // Empties the texts of the filled rows and clears their selection.
    void ClearAllCells();

    ListCellInfo* Cell(int row, int col);
    const ListCellInfo* Cell(int row, int col) const;

    // ---- looks ----
    void SetBkColor(COLORREF c);
    COLORREF BkColor() const { return bkColour_; }
    void SetTextColor(COLORREF c) { textColour_ = c; }
    COLORREF TextColor() const { return textColour_; }
    void SetCellColors(int row0, int row1, int col0, int col1, COLORREF back, COLORREF text);
    // Row 0 or column 0 mean the edit row or column.
    bool GetCellColors(int row, int col, COLORREF& back, COLORREF& text) const;
    void SetCellFont(int row0, int row1, int col0, int col1, int style, int charWidth);
    bool GetCellFont(int row, int col, int& style, int& charWidth) const;
    void SetCellFormat(int row0, int row1, int col0, int col1, int format);
    void SetCellImage(int row, int col, int image);
    void SetCellProgress(int row, int col, int percent);
    int GetCellProgress(int row, int col) const;
    void SetCellCheck(int row, int col, bool checked);
    bool GetCellCheck(int row, int col) const;
    bool IsRowModified(int row) const;
    // row -1: every row.
    void SetRowModified(int row, bool flag);

    // ---- selection and highlight ----
    void SetKeepSelection(int mode) { selectionMode_ = mode; }
    int SelectionMode() const { return selectionMode_; }
    void SetHighlightColors(COLORREF back, COLORREF text) {
        highlightBack_ = back;
        highlightText_ = text;
    }
    COLORREF HighlightBack() const { return highlightBack_; }
    COLORREF HighlightText() const { return highlightText_; }
    void SetSelected(int row, bool selected);
    bool IsSelected(int row) const;
    void SetFocused(int row) { focused_ = row; }
    int Focused() const { return focused_; }
    // A left press hit this row and column (selection mode 0 notes whether it was column 0).
    void NotePress(int row, int col);
    bool FirstColumnFlag() const { return firstColumn_; }
    // Whether the row is drawn selected: mode 0 shows the selection only after a press
    // in column 0.
    bool DrawnSelected(int row) const;
    // The colours a cell is drawn in.
    struct CellColours {
        COLORREF back = 0, text = 0;
    };
    CellColours ColoursFor(int row, int col) const;

    // ---- editing ----
    int EditRow() const { return editRow_; }
    int EditCol() const { return editCol_; }
    void SetEditCell(int row, int col) {
        editRow_ = row;
        editCol_ = col;
    }
    // Whether the column's editor can open on the row (row and column in range, the
    // column wider than 4 pixels, a kind with an editor).
    bool CanEdit(int row, int col) const;
    // The Enter key from the open editor: the next cell whose editor opens (skipping
    // columns without one or 4 pixels wide or less; after the last column the next row,
    // after the last row row 0). At the last column the edit row is left (its selection
    // cleared), the next row selected and focused, and its first editor from column 0
    // searched; with none the edit column stays on the last and nothing opens.
    struct EnterResult {
        bool open = false;
        int row = -1, col = -1;
    };
    EnterResult NextOnEnter();

    // ---- row height ----
    int RowHeight() const { return rowHeight_; }
    void SetRowHeightValue(int h) { rowHeight_ = h; }

private:
    struct Row {
        std::vector<std::string> texts;
        std::vector<ListCellInfo> cells;
        bool selected = false;
    };
    ListCellInfo NewCell() const;
    bool EditorColumn(int col) const;
    template <typename Fn>
    void ForBlock(int row0, int row1, int col0, int col1, Fn fn);

    std::vector<ListColumnInfo> columns_;
    std::vector<Row> rows_;
    COLORREF bkColour_ = 0xFFFFFF;
    COLORREF textColour_ = 0x000000;
    COLORREF highlightBack_ = 0xFF8888;
    COLORREF highlightText_ = 0xFFFFFF;
    int selectionMode_ = 0;
    bool firstColumn_ = false;
    int focused_ = -1;
    int editRow_ = -1, editCol_ = -1;
    int rowHeight_ = 18;
};

}  // namespace orvi::softphone

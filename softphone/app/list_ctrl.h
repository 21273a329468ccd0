#pragma once
// CListACtrl: the softphone's owner-drawn report list, our own control: rows of a fixed
// height scrolled vertically, no header, never a horizontal scroll bar. Every cell is
// drawn from its record (colours, font variant, alignment, check box, image, progress
// bar); only the visible rows are painted. A click selects the row, makes the cell the
// edit cell, opens the column's in-place editor and reports wxEVT_LISTA_CLICK (row in
// GetInt, column in GetExtraLong), which also reaches the owner. The editors (ids 900 to
// 905) write back into the cell as the user types; Enter moves to the next editor.
//
// The data and rules are ListModel's (softphone/core/list_model.h).

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include <memory>
#include <string>
#include <vector>

#include "softphone/core/list_model.h"

class wxCheckBox;
class wxComboBox;
class wxDatePickerCtrl;
class wxTextCtrl;
class wxTimePickerCtrl;

namespace orvi::softphone {

// A click on the list: GetInt() the row, GetExtraLong() the column (-1 outside).
wxDECLARE_EVENT(wxEVT_LISTA_CLICK, wxCommandEvent);

class CListACtrl : public wxScrolled<wxWindow> {
public:
    CListACtrl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CListACtrl() override;

    ListModel& Model() { return model_; }
    const ListModel& Model() const { return model_; }

    // ---- columns and rows (the list-view calls the pages use) ----
    int InsertColumn(int col, const std::string& heading, int format, int width, int subItem, int type,
                     int subType = 0, int option = 0);
    int InsertColumn(int col, const ListColumnInfo& column);
    bool DeleteColumn(int col);
    bool SetColumnWidth(int col, int width);
    int InsertItem(int row, const std::string& text);
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool SetItemText(int row, int col, const std::string& text);
    std::string GetItemText(int row, int col) const { return model_.GetItemText(row, col); }
    int GetItemCount() const { return model_.GetItemCount(); }
    void InsertEmptyRows(int count, int first);
    int GetFilledRowCount() const { return model_.GetFilledRowCount(); }
    void ClearAllCells();

    // ---- looks ----
    void SetBkColor(COLORREF colour);
    void SetTextColor(COLORREF colour);
    // The list's font: a copy is kept and given to the editors; the row height is applied again.
    void SetListFont(const wxFont& font);
    const wxFont& ListFont() const { return font_; }
    void SetRowHeight(int height);
    int RowHeight() const { return model_.RowHeight(); }
    // The small images, rebuilt at the row height: each centred vertically on the list's
    // background in an image as wide as the given ones and as tall as the larger of
    // their height and the row height.
    void SetImageList(const std::vector<wxBitmap>& images);
    const std::vector<wxBitmap>& ImageList() const { return images_; }
    void SetKeepSelection(int mode) { model_.SetKeepSelection(mode); }
    void SetHighlightColors(COLORREF back, COLORREF text) { model_.SetHighlightColors(back, text); }
    void SetCellColors(int row0, int row1, int col0, int col1, COLORREF back, COLORREF text);
    void SetCellImage(int row, int col, int image);
    void SetCellProgress(int row, int col, int percent);
    void SetCellCheck(int row, int col, bool checked, bool repaint);
    bool GetCellCheck(int row, int col) const { return model_.GetCellCheck(row, col); }
    int GetCellProgress(int row, int col) const { return model_.GetCellProgress(row, col); }
    // Row 0 or column 0 mean the edit row or column.
    bool GetCellColors(int row, int col, COLORREF& back, COLORREF& text) const {
        return model_.GetCellColors(row, col, back, text);
    }
    void SetCellFont(int row0, int row1, int col0, int col1, int style, int charWidth);
    bool GetCellFont(int row, int col, int& style, int& charWidth) const {
        return model_.GetCellFont(row, col, style, charWidth);
    }
    void SetCellFormat(int row0, int row1, int col0, int col1, int format);
    bool IsRowModified(int row) const { return model_.IsRowModified(row); }
    // row -1: every row.
    void SetRowModified(int row, bool flag) { model_.SetRowModified(row, flag); }
    bool HasBackgroundImage() const { return false; }

    // ---- geometry ----
    // The cell's rectangle in client coordinates (column 0 its own width).
    wxRect GetCellRect(int row, int col) const;
    void InvalidateCell(int row, int col);
    // The row and column at a client point (-1 when none).
    void HitTest(const wxPoint& client, int& row, int& col) const;
    // The last left-button point, in client coordinates.
    wxPoint GetClickPoint() const { return clickPoint_; }
    void EnsureVisible(int row);
    int FirstVisibleRow() const;

    // ---- drawing ----
    // Paints the rows visible in the client area into dc (client coordinates).
    void PaintVisibleRows(wxDC& dc);
    // Paints one row (its cells at their client places).
    void PaintRow(wxDC& dc, int row);

    // ---- input ----
    // A left press at a client point, as the mouse gives it: records the point, selects,
    // opens the editor, reports the click.
    void HandleClick(const wxPoint& client);
    // The Enter key from the open editor.
    void HandleEnter();
    // Opens the editor of the column on the cell; false when none opens.
    bool OpenEditor(int row, int col);
    void HideEditors();
    // The editor window of a control id (900 to 905), or null.
    wxWindow* Editor(int id) const;
    // The "none" box beside the time picker.
    wxCheckBox* TimeNoneBox() const { return timeNone_; }

private:
    void ApplyVirtualSize();
    void ScheduleVirtualSize();
    void PaintTextCell(wxDC& dc, int row, int col, wxRect rect, const ListColumnInfo& column, COLORREF text);
    void PaintCheckCell(wxDC& dc, int row, int col, const wxRect& rect, COLORREF text);
    void PaintProgressCell(wxDC& dc, int row, int col, const wxRect& rect);
    void PaintImageCell(wxDC& dc, int row, int col, const wxRect& rect, const ListColumnInfo& column, COLORREF text);
    wxFont CellFont(const ListCellInfo& cell) const;
    void MakeEditors();
    void ShowEditor(wxWindow* editor, const wxRect& rect);
    void CellEdited(const std::string& text);
    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnCharHook(wxKeyEvent&);
    void OnScroll(wxScrollWinEvent&);

    ListModel model_;
    wxFont font_;
    std::vector<wxBitmap> images_;
    wxPoint clickPoint_;
    wxTextCtrl* edit_ = nullptr;       // 900
    wxTextCtrl* digits_ = nullptr;     // 901, digits only
    wxTextCtrl* multiLine_ = nullptr;  // 901, two lines
    wxComboBox* combo_ = nullptr;      // 902
    wxCheckBox* check_ = nullptr;      // 903
    wxDatePickerCtrl* date_ = nullptr; // 904
    wxTimePickerCtrl* time_ = nullptr; // 905
    wxCheckBox* timeNone_ = nullptr;   // the time picker's "none" box
    wxWindow* openEditor_ = nullptr;
    std::string savedText_;
    bool sizePending_ = false;
    bool plainFontSet_ = false;  // the list's own font is the painting DC's
};

}  // namespace orvi::softphone

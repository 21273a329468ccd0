// The owner-drawn list's rules without a window: row height, colours of selected cells,
// progress labels, number grouping, spaced-out text, the filled-row count, columns that
// keep their cells, the pickers' layouts and the Enter key's way through the editors.

#include "softphone/core/list_model.h"

#include <gtest/gtest.h>

namespace orvi::softphone {
namespace {

TEST(ListRules, RowHeight) {
    const struct {
        int requested, font, row, ownFont;
    } cases[] = {
        {50, 14, 50, 0},  // taller than the font needs: as asked
        {48, 47, 53, 0},  // not more than font + 2: font + 6
        {49, 47, 53, 0},
        {50, 47, 50, 0},
        {48, 0, 57, 51},   // no usable font: an own font of h + 3, then font + 6
        {48, -12, 57, 51},  // a font given by its character height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.requested << " with " << c.font);
        const RowHeightResult r = RowHeightFor(c.requested, c.font);
        EXPECT_EQ(r.rowHeight, c.row);
        EXPECT_EQ(r.ownFontHeight, c.ownFont);
    }
    EXPECT_EQ(InitialRowHeight(0).rowHeight, 18);
    EXPECT_EQ(InitialRowHeight(0).ownFontHeight, 12);
    EXPECT_EQ(InitialRowHeight(14).rowHeight, 20);
}

TEST(ListRules, SelectionColours) {
    ListModel m;
    m.InsertColumn(0, {});
    m.InsertColumn(1, {});
    m.InsertColumn(2, {});
    m.InsertItem(0, "a");
    m.SetCellColors(0, 0, 0, 2, MakeColorRef(10, 20, 30), MakeColorRef(1, 2, 3));
    m.SetSelected(0, true);

    // Mode 0: a press in column 2 shows no selection, one in column 0 does.
    m.NotePress(0, 2);
    EXPECT_FALSE(m.DrawnSelected(0));
    EXPECT_EQ(m.ColoursFor(0, 1).back, MakeColorRef(10, 20, 30));
    m.NotePress(0, 0);
    EXPECT_TRUE(m.DrawnSelected(0));
    EXPECT_EQ(m.ColoursFor(0, 1).back, 0xFF8888u);
    EXPECT_EQ(m.ColoursFor(0, 1).text, 0xFFFFFFu);

    // Mode 2 keeps the backgrounds; the text is white minus the highlight background.
    m.SetKeepSelection(2);
    m.NotePress(0, 2);
    EXPECT_EQ(m.ColoursFor(0, 2).back, MakeColorRef(10, 20, 30));
    EXPECT_EQ(m.ColoursFor(0, 2).text, 0x007777u);
    // Another mode: the highlight colours.
    m.SetKeepSelection(1);
    m.SetHighlightColors(0x112233, 0x445566);
    EXPECT_EQ(m.ColoursFor(0, 2).back, 0x112233u);
    EXPECT_EQ(m.ColoursFor(0, 2).text, 0x445566u);
    m.SetSelected(0, false);
    EXPECT_EQ(m.ColoursFor(0, 2).text, MakeColorRef(1, 2, 3));
}

TEST(ListRules, ProgressLabels) {
    const struct {
        int value;
        bool drawn;
        unsigned textId;
        const char* label;
        int bar;  // in a 102-pixel cell: 100 pixels from the bar's start
    } cases[] = {
        {0, true, 5042, "", 0},    {37, true, 0, "37%", 36}, {100, true, 5043, "", 99},
        {120, true, 5043, "", 99}, {-1, false, 0, "", 0},   {1, true, 0, "1%", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ProgressLook p = ProgressFor(c.value, 102);
        EXPECT_EQ(p.drawn, c.drawn);
        EXPECT_EQ(p.textId, c.textId);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.barWidth, c.bar);
    }
}

TEST(ListRules, DigitsAreGroupedInThousands) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"1234567", "1,234,567"}, {"123", "123"}, {"1000", "1,000"}, {"-1234567", "-1,234,567"},
        {"0001234", "1,234"},     {"1234.5", "1,235"}, {"999.5", "1,000"}, {"12.4", "12"},
        {"0", "0"},               {"", ""},           {"abc", ""},       {"12a", ""},
        {"1,234", ""},            {"-", ""},          {" 12", ""},       {std::string(60, '9'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.in), c.out) << c.in;
}

TEST(ListRules, SpacedOutText) {
    // Four characters of 10 pixels in a 100-pixel cell: inner width 94, all four fit
    // (running 40), average 10, gap (94 - 40) / 3 = 18; the last sits at the right margin.
    EXPECT_EQ(SpacedOutPositions({10, 10, 10, 10}, 100), (std::vector<int>{3, 31, 59, 87}));
    EXPECT_EQ(SpacedOutMeasuredCount({10, 10, 10, 10}, 100), 4);
    // One character: at the left margin.
    EXPECT_EQ(SpacedOutPositions({10}, 100), (std::vector<int>{3}));
    // More than fits: measuring stops at the character that reaches the inner width
    // (running 30 + 20 = 50 >= 44, count 3, average 16, gap -3); every character is drawn.
    EXPECT_EQ(SpacedOutMeasuredCount({10, 10, 10, 20, 10}, 50), 3);
    EXPECT_EQ(SpacedOutPositions({10, 10, 10, 20, 10}, 50), (std::vector<int>{3, 16, 29, 42, 31}));
    // Not even the first fits: nothing.
    EXPECT_TRUE(SpacedOutPositions({60, 10}, 50).empty());
}

TEST(ListRules, FilledRowCount) {
    ListModel m;
    m.InsertColumn(0, {});
    m.InsertColumn(1, {});
    EXPECT_EQ(m.GetFilledRowCount(), 0);
    m.InsertEmptyRows(200, 0);
    for (int r = 0; r < 10; ++r) m.SetItemText(r, r % 2, "x");
    EXPECT_EQ(m.GetFilledRowCount(), 10);
    m.SetItemText(58, 1, "y");  // 48 empty rows after the last filled one: still seen
    EXPECT_EQ(m.GetFilledRowCount(), 59);

    ListModel late;
    late.InsertColumn(0, {});
    late.InsertEmptyRows(100, 0);
    late.SetItemText(70, 0, "z");  // after 60 empty rows: the scan has stopped at row 50
    EXPECT_EQ(late.GetFilledRowCount(), 0);

    m.SetSelected(3, true);
    m.ClearAllCells();
    EXPECT_EQ(m.GetFilledRowCount(), 0);
    EXPECT_FALSE(m.IsSelected(3));
}

TEST(ListRules, ColumnsKeepTheirCells) {
    ListModel m;
    for (int c = 0; c < 3; ++c) m.InsertColumn(c, {});
    for (int r = 0; r < 2; ++r) {
        m.InsertItem(r, "r" + std::to_string(r));
        for (int c = 0; c < 3; ++c) {
            m.SetItemText(r, c, "t" + std::to_string(r) + std::to_string(c));
            m.SetCellProgress(r, c, 10 * c + r);
        }
    }
    ASSERT_TRUE(m.DeleteColumn(1));
    EXPECT_EQ(m.ColumnCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(m.GetItemText(r, 1), "t" + std::to_string(r) + "2");
        EXPECT_EQ(m.GetCellProgress(r, 1), 20 + r) << "the cell went with its column";
        EXPECT_EQ(m.GetCellProgress(r, 0), r);
    }
    EXPECT_EQ(m.Cell(0, 2), nullptr);
    EXPECT_FALSE(m.DeleteColumn(5));

    // A column inserted later gets a fresh cell in every row.
    m.SetBkColor(0x123456);
    m.InsertColumn(1, {});
    EXPECT_EQ(m.GetItemText(0, 2), "t02");
    ASSERT_NE(m.Cell(1, 1), nullptr);
    EXPECT_EQ(m.Cell(1, 1)->backColour, 0x123456u);

    // Lookups outside do nothing.
    m.SetCellCheck(9, 0, true);
    m.SetCellImage(0, 9, 3);
    EXPECT_FALSE(m.GetCellCheck(9, 0));
    m.SetRowModified(-1, true);
    EXPECT_TRUE(m.IsRowModified(0) && m.IsRowModified(1));
}

TEST(ListRules, PickerLayouts) {
    const auto time = ParsePickerText(kListColumnTime, "12:34:56");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->a, 12);
    EXPECT_EQ(time->b, 34);
    EXPECT_EQ(time->c, 56);
    EXPECT_EQ(FormatPickerText(kListColumnTime, *time), "12:34:56");
    const auto date = ParsePickerText(kListColumnDate, "2026-12-07");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->b, 12);
    EXPECT_EQ(FormatPickerText(kListColumnDate, {2026, 1, 7}), "2026-01-07");
    EXPECT_FALSE(ParsePickerText(kListColumnTime, "1:2"));
    EXPECT_FALSE(ParsePickerText(kListColumnText, "12:34:56"));
}

TEST(ListRules, EnterWalksTheEditorsAndWraps) {
    ListModel m;
    // 0 edit, 1 plain (no editor), 2 combo 4 pixels wide (skipped), 3 check.
    const ListColumnInfo cols[] = {{kListColumnEdit, 0, 0, "", 50, 0},
                                   {kListColumnText, 0, 0, "", 50, 0},
                                   {kListColumnCombo, 0, 0, "", 4, 0},
                                   {kListColumnCheck, 0, 0, "", 50, 0}};
    for (int c = 0; c < 4; ++c) m.InsertColumn(c, cols[c]);
    m.InsertEmptyRows(3, 0);

    m.SetEditCell(0, 0);
    auto r = m.NextOnEnter();
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.col, 3) << "past the plain and the narrow column";

    // From the last column: the next row from column 0, selected and focused.
    m.SetSelected(0, true);
    r = m.NextOnEnter();
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.col, 0);
    EXPECT_FALSE(m.IsSelected(0));
    EXPECT_TRUE(m.IsSelected(1));
    EXPECT_EQ(m.Focused(), 1);

    // The last editable column of the last row wraps to row 0.
    m.SetEditCell(2, 3);
    r = m.NextOnEnter();
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.col, 0);

    // Not the last column, nothing editable after it in the row: on in the next rows.
    ListModel n;
    n.InsertColumn(0, {kListColumnCheck, 0, 0, "", 50, 0});
    n.InsertColumn(1, {kListColumnText, 0, 0, "", 50, 0});
    n.InsertEmptyRows(2, 0);
    n.SetEditCell(1, 0);
    r = n.NextOnEnter();
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.col, 0);

    // A row without any editor from the last column: the edit column stays on the last.
    ListModel none;
    none.InsertColumn(0, {kListColumnText, 0, 0, "", 50, 0});
    none.InsertColumn(1, {kListColumnEdit, 0, 0, "", 3, 0});
    none.InsertEmptyRows(2, 0);
    none.SetEditCell(0, 1);
    r = none.NextOnEnter();
    EXPECT_FALSE(r.open);
    EXPECT_EQ(none.EditCol(), 1);
    EXPECT_EQ(none.EditRow(), 1);
}

TEST(ListRules, EditorsByColumnKind) {
    const struct {
        ListColumnInfo column;
        int id;
    } cases[] = {
        {{kListColumnText, 0, 0, "", 0, 0}, 0},     {{kListColumnEdit, 0, 0, "", 0, 0}, 900},
        {{kListColumnEdit, 1, 0, "", 0, 0}, 901},   {{kListColumnEdit, 0, 1, "", 0, 0}, 901},
        {{kListColumnCombo, 0, 0, "", 0, 0}, 902},  {{kListColumnCheck, 0, 0, "", 0, 0}, 903},
        {{kListColumnDate, 0, 0, "", 0, 0}, 904},   {{kListColumnTime, 0, 0, "", 0, 0}, 905},
        {{kListColumnProgress, 0, 0, "", 0, 0}, 0}, {{kListColumnImage, 0, 0, "", 0, 0}, 0},
        {{9, 0, 0, "", 0, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.column.EditorId(), c.id) << c.column.type;
}

}  // namespace
}  // namespace orvi::softphone

// The owner-drawn list under Xvfb: the painter's colours into a memory picture, the
// in-place editors writing back, the Enter key, and the click that reaches the owner.

#include "softphone/app/list_ctrl.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dateevt.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "platform/paths.h"
#include "softphone/core/voice_app.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using test::PumpFor;
using test::PumpUntil;

// Runs a real CListACtrl inside a shown frame and looks at it from three sides: the pixels it
// paints into a bitmap, the cell text and editors it keeps in step, and the click events that
// reach the frame. SetUp gives each test a fresh, empty list, so a test adds its columns first,
// then its rows, then the cell contents. Clicks go straight to HandleClick at points taken from
// GetCellRect, so no real mouse input is needed. The events that come back are gathered in clicks
// for the test to compare.
class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        theApp.LoadResourceDll(kLangKorean);
        // Handlers are registered once per process, so later tests skip this; without a PNG
        // handler the SaveFile in the painter test would fail.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxInitAllImageHandlers();
        frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(520, 360));
        list = new CListACtrl(frame, 1200, wxPoint(0, 0), wxSize(500, 320));
        // The event carries the row in its int and the column in its extra long. The lambda holds
        // this, so the frame must not outlive the fixture.
        frame->Bind(wxEVT_LISTA_CLICK, [this](wxCommandEvent& e) {
            clicks.emplace_back(e.GetInt(), static_cast<int>(e.GetExtraLong()));
        });
        frame->Show();
        PumpUntil([&] { return frame->IsShownOnScreen(); }, 3000);
        PumpFor(20);
    }
    void TearDown() override {
        frame->Destroy();
        // Destroy only schedules a top-level window for deletion; pumping lets it happen, along
        // with the child list, while the fixture still exists.
        PumpFor(20);
    }
    wxImage Paint() {
        const wxSize size = list->GetClientSize();
        wxBitmap bmp(size.x, size.y, 24);
        {
            // The inner scope ends the DC and so releases the bitmap before it is converted to an
            // image.
            wxMemoryDC dc(bmp);
            list->PaintVisibleRows(dc);
        }
        return bmp.ConvertToImage();
    }
    static wxColour At(const wxImage& img, int x, int y) { return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); }
    // One pixel of exactly this colour is enough; blended edge pixels of a glyph or line do not
    // count.
    static bool Finds(const wxImage& img, const wxRect& r, const wxColour& c) {
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                if (At(img, x, y) == c) return true;
        return false;
    }
    void ClickCell(int row, int col) {
        const wxRect r = list->GetCellRect(row, col);
        list->HandleClick(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        // Lets queued events run before the caller checks the results.
        PumpFor(10);
    }

    wxFrame* frame = nullptr;
    CListACtrl* list = nullptr;
    std::vector<std::pair<int, int>> clicks;
};

TEST_F(ListCtrlTest, ThePainterDrawsTheCellsInTheirColours) {
    list->InsertColumn(0, "pic", 0, 60, 0, kListColumnImage);
    list->InsertColumn(1, "name", 0, 160, 1, kListColumnText);
    list->InsertColumn(2, "done", 0, 120, 2, kListColumnProgress);
    list->InsertColumn(3, "ok", 0, 60, 3, kListColumnCheck);
    list->SetRowHeight(48);
    EXPECT_EQ(list->RowHeight(), 48);
    wxImage red(20, 20);
    red.SetRGB(wxRect(0, 0, 20, 20), 255, 0, 0);
    list->SetImageList({wxBitmap(red)});
    ASSERT_EQ(list->ImageList().size(), 1u);
    EXPECT_EQ(list->ImageList()[0].GetHeight(), 48) << "rebuilt at the row height";

    list->InsertItem(0, "");
    list->SetCellImage(0, 0, 0);
    list->SetItemText(0, 1, "first");
    list->SetCellProgress(0, 2, 50);
    list->SetCellCheck(0, 3, true, true);
    list->InsertItem(1, "");
    list->SetCellImage(1, 0, -1);
    // Solid blocks leave areas in the pure text colour, which the exact match below needs; thin
    // letters might give only blended pixels.
    list->SetItemText(1, 1, u8"■■■■■■");
    list->Model().SetCellFont(1, 1, 1, 1, kCellFontBold, 0);
    list->SetKeepSelection(2);
    list->Model().SetSelected(1, true);

    const wxImage img = Paint();
    img.SaveFile(wxString::FromUTF8(PathJoin(test::TestOutputDir(), "softphone_list.png")), wxBITMAP_TYPE_PNG);
    // The progress bar in 0x0088FF read as 0xBBGGRR.
    const wxRect bar = list->GetCellRect(0, 2);
    // Low byte first: red 0xFF = 255, green 0x88 = 136, blue 0.
    EXPECT_EQ(At(img, bar.x + 5, bar.y + 5), wxColour(255, 136, 0));
    EXPECT_EQ(At(img, bar.GetRight() - 5, bar.y + 5), wxColour(255, 255, 255)) << "half the bar only";
    // The tick in 0x888800.
    EXPECT_TRUE(Finds(img, list->GetCellRect(0, 3), wxColour(0, 136, 136)));
    // The image centred vertically, clipped to the cell; nothing drawn for -1.
    const wxRect pic = list->GetCellRect(0, 0);
    // A 20-pixel picture centred in a 48-pixel row covers offsets 14 to 33, so 24 is red and 4 is
    // still background.
    EXPECT_EQ(At(img, pic.x + 11, pic.y + 24), wxColour(255, 0, 0));
    EXPECT_EQ(At(img, pic.x + 11, pic.y + 4), wxColour(255, 255, 255));
    EXPECT_FALSE(Finds(img, list->GetCellRect(1, 0), wxColour(255, 0, 0)));
    // Mode 2: the selected row keeps its background, its text white minus the highlight.
    const wxRect sel = list->GetCellRect(1, 1);
    EXPECT_EQ(At(img, sel.x + 2, sel.y + 2), wxColour(255, 255, 255));
    // White minus the default highlight is 0xFFFFFF - 0xFF8888 = 0x007777, which read as 0xBBGGRR
    // gives red 119, green 119, blue 0.
    EXPECT_TRUE(Finds(img, sel, wxColour(119, 119, 0)));
}

TEST_F(ListCtrlTest, ATimeCellIsEditedThroughItsPicker) {
    list->InsertColumn(0, "name", 0, 100, 0, kListColumnText);
    list->InsertColumn(1, "time", 0, 160, 1, kListColumnTime);
    list->InsertItem(0, "a");
    list->SetItemText(0, 1, "12:34:56");
    ClickCell(0, 1);
    auto* picker = static_cast<wxTimePickerCtrl*>(list->Editor(IDC_LIST_TIME));
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->IsShown());
    EXPECT_TRUE(list->TimeNoneBox()->IsShown());
    EXPECT_TRUE(list->TimeNoneBox()->GetValue());
    int h = 0, m = 0, s = 0;
    picker->GetTime(&h, &m, &s);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 34);
    EXPECT_EQ(s, 56);
    // Opening the editor and filling it from the cell must not count as a change.
    EXPECT_FALSE(list->Model().IsRowModified(0));

    picker->SetTime(1, 2, 3);
    // SetTime sends no event, so the change a user would cause is built by hand.
    // ProcessWindowEvent handles it before returning, so no pumping is needed.
    wxDateEvent changed(picker, picker->GetValue(), wxEVT_TIME_CHANGED);
    picker->ProcessWindowEvent(changed);
    EXPECT_EQ(list->GetItemText(0, 1), "01:02:03");
    EXPECT_TRUE(list->Model().IsRowModified(0));

    // Clearing the "none" box empties the cell.
    list->TimeNoneBox()->SetValue(false);
    wxCommandEvent none(wxEVT_CHECKBOX, list->TimeNoneBox()->GetId());
    // A command event made by hand has no source object until it is set here; SetValue on a
    // checkbox sends none itself.
    none.SetEventObject(list->TimeNoneBox());
    list->TimeNoneBox()->ProcessWindowEvent(none);
    EXPECT_EQ(list->GetItemText(0, 1), "");
}

TEST_F(ListCtrlTest, TextEditorsWriteBackAndEnterMovesOn) {
    list->InsertColumn(0, "a", 0, 100, 0, kListColumnEdit);
    list->InsertColumn(1, "b", 0, 100, 1, kListColumnText);
    list->InsertColumn(2, "c", 0, 100, 2, kListColumnEdit, 1);  // digits only
    list->InsertEmptyRows(2, 0);
    list->SetItemText(0, 2, "1234567");
    // Background first, then text. They are set before the click because the editor is expected to
    // show them as soon as it opens.
    list->SetCellColors(0, 0, 0, 0, MakeColorRef(10, 20, 30), MakeColorRef(200, 100, 50));

    ClickCell(0, 0);
    auto* edit = static_cast<wxTextCtrl*>(list->Editor(IDC_LIST_EDIT));
    ASSERT_TRUE(edit->IsShown());
    EXPECT_EQ(edit->GetBackgroundColour(), wxColour(10, 20, 30)) << "the edit cell's colours";
    EXPECT_EQ(edit->GetForegroundColour(), wxColour(200, 100, 50));
    // Unlike the picker's SetTime, SetValue on a text control sends a text event, so the cell
    // follows at once.
    edit->SetValue("typed");  // as the user types
    EXPECT_EQ(list->GetItemText(0, 0), "typed");
    EXPECT_TRUE(list->Model().IsRowModified(0));

    list->HandleEnter();
    EXPECT_FALSE(edit->IsShown());
    EXPECT_EQ(list->Model().EditCol(), 2) << "past the plain column";
    auto* digits = static_cast<wxTextCtrl*>(list->Editor(IDC_LIST_EDIT_SPECIAL));
    EXPECT_TRUE(digits->IsShown());
    // The grouped form would be "1,234,567". GroupThousands returns an empty string for input with
    // commas, so that form must not get back into the cell.
    EXPECT_EQ(digits->GetValue(), "1234567") << "the cell text, not its grouped form";

    list->HandleEnter();  // from the last column: the next row, from column 0
    EXPECT_EQ(list->Model().EditRow(), 1);
    EXPECT_EQ(list->Model().EditCol(), 0);
    // The same text control as for row 0, now opened again for row 1.
    EXPECT_TRUE(edit->IsShown());
    EXPECT_TRUE(list->Model().IsSelected(1));
}

TEST_F(ListCtrlTest, AClickReachesTheOwnerWithRowAndColumn) {
    list->InsertColumn(0, "a", 0, 100, 0, kListColumnText);
    list->InsertColumn(1, "b", 0, 100, 1, kListColumnText);
    list->InsertColumn(2, "c", 0, 100, 2, kListColumnText);
    list->InsertEmptyRows(5, 0);
    ClickCell(3, 2);
    // Stops the test here if no event came, before clicks[0] is read.
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], std::make_pair(3, 2));
    const wxRect r = list->GetCellRect(3, 2);
    EXPECT_EQ(list->GetClickPoint(), wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    EXPECT_TRUE(list->Model().IsSelected(3));
    EXPECT_FALSE(list->Model().DrawnSelected(3)) << "mode 0, column 2: not shown selected";
    ClickCell(3, 0);
    EXPECT_TRUE(list->Model().DrawnSelected(3));
    // The three columns end at 300 and the list is 500 wide, so x = 450 hits no column while y = 5
    // is still in row 0. The owner is told all the same, with column -1.
    list->HandleClick(wxPoint(450, 5));  // right of the columns
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[2], std::make_pair(0, -1));
}

}  // namespace
}  // namespace orvi::softphone

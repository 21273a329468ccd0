// The dialog bases and the drawing helpers on a real display.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "messenger/ui/base_dlg.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "tests/messenger/ui/gui_util.h"
#include "tests/support/own_display.h"

namespace orvi {
namespace {

using test::PumpFor;
using test::PumpUntil;
using test::SameColour;

// Makes both ways an Enter could leak visible: the multi-line edit would take a line break, and
// the default OK button would count a press. The painted square serves the backdrop test.
class KeyDlg : public CBaseDlg {
public:
    KeyDlg() : CBaseDlg(nullptr, wxID_ANY, "keys", wxSize(300, 200), wxDEFAULT_DIALOG_STYLE) {
        edit = new wxTextCtrl(this, 1001, "", wxPoint(10, 10), wxSize(200, 80), wxTE_MULTILINE);
        ok = new wxButton(this, wxID_OK, "OK", wxPoint(10, 120));
        ok->SetDefault();
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            if (e.GetId() == wxID_OK) ++okPressed;
            // Skip lets the normal handling go on, so a real press of OK would also close the
            // dialog; the test's IsShown check relies on that.
            e.Skip();
        });
    }
    // The square is given in the dialog's own coordinates, whatever part of the dialog is being
    // rendered.
    void OnCustomPaint(wxDC& dc) override {
        dc.SetBrush(*wxRED_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(250, 150, 20, 20);
    }
    // Returning true consumes the key before the focused control sees it; false lets letters such
    // as 'a' through.
    bool OnPreKeyDown(wxKeyEvent& e) override {
        if (e.GetKeyCode() != WXK_RETURN && e.GetKeyCode() != WXK_NUMPAD_ENTER) return false;
        ++entersSeen;
        return true;
    }
    wxTextCtrl* edit;
    wxButton* ok;
    int entersSeen = 0;
    int okPressed = 0;
};

TEST(BaseDlg, ConsumedEnterReachesNeitherControlNorDialog) {
    auto* dlg = new KeyDlg;
    dlg->Show();
    ASSERT_TRUE(PumpUntil([&] { return dlg->IsShownOnScreen(); }));
    PumpFor(100);
    wxUIActionSimulator sim;
    // The simulator works in screen coordinates, so the point is taken 20 pixels inside the edit's
    // screen rectangle.
    sim.MouseMove(dlg->edit->GetScreenRect().GetPosition() + wxPoint(20, 20));
    sim.MouseClick();
    dlg->edit->SetFocus();
    PumpFor(100);
    // A plain letter first proves that keystrokes arrive; otherwise a missing line break later
    // would prove nothing.
    sim.Char('a');
    ASSERT_TRUE(PumpUntil([&] { return dlg->edit->GetValue() == "a"; })) << "keys do not reach the edit at all";
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return dlg->entersSeen == 1; }));
    // Keys arrive in order, so once 'b' is in the edit the Enter before it has been dealt with,
    // and the checks below do not depend on timing.
    sim.Char('b');
    ASSERT_TRUE(PumpUntil([&] { return dlg->edit->GetValue().size() == 2; }));
    EXPECT_EQ(dlg->edit->GetValue(), "ab");  // no line break from the Enter
    EXPECT_EQ(dlg->okPressed, 0);
    EXPECT_TRUE(dlg->IsShown());
    // Destroy defers the deletion of a top-level window to the event loop, so events are pumped
    // once more before the test ends.
    dlg->Destroy();
    PumpFor(20);
}

TEST(BaseDlg, BackgroundColourAndCustomPaintInTheBackdrop) {
    auto* dlg = new KeyDlg;
    dlg->SetBackgroundColorRef(0x00855655);
    wxBitmap bmp(40, 40, 24);
    {
        wxMemoryDC mem(bmp);
        // Area (240, 140) maps to the bitmap's origin, so the square at (250, 150) appears at 10
        // to 29 in both directions: pixel (15, 15) is inside it and (2, 2) is not.
        dlg->RenderBackdrop(mem, wxRect(240, 140, 40, 40));
    }
    const wxImage img = bmp.ConvertToImage();
    EXPECT_TRUE(SameColour(img, 2, 2, 0x55, 0x56, 0x85));  // background (0x00BBGGRR)
    EXPECT_TRUE(SameColour(img, 15, 15, 255, 0, 0));       // the decoration, moved with the area
    EXPECT_EQ(dlg->BackgroundColorRef(), 0x00855655u);
    EXPECT_FALSE(dlg->IsActiveFlag());
    dlg->Destroy();
    PumpFor(20);
}

TEST(DrawHelpers, KeyedPixelsShowTheDestination) {
    wxImage src(4, 2);
    for (int x = 0; x < 4; ++x) {
        src.SetRGB(x, 0, 255, 0, 255);  // key
        src.SetRGB(x, 1, 10, 20, 30);
    }
    const wxBitmap bitmap(src);
    wxBitmap target(6, 4, 24);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(wxBrush(wxColour(0, 200, 0)));
        dc.Clear();
        // Drawn at (1, 1), the key-coloured source row 0 falls on target row 1 and source row 1 on
        // target row 2; column 0 stays outside.
        DrawTransparentBitmap(dc, bitmap, 1, 1, 0x00FF00FF);
    }
    const wxImage out = target.ConvertToImage();
    EXPECT_TRUE(SameColour(out, 2, 1, 0, 200, 0));   // keyed: the destination
    EXPECT_TRUE(SameColour(out, 2, 2, 10, 20, 30));  // drawn
    EXPECT_TRUE(SameColour(out, 0, 2, 0, 200, 0));   // outside the bitmap

    // Without the key, everything is drawn; DrawBitmap stretches.
    wxBitmap plain(8, 4, 24);
    {
        wxMemoryDC dc(plain);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Stretching 4 x 2 to 8 x 4 doubles each row: target rows 0 and 1 show the key colour,
        // rows 2 and 3 the other one.
        DrawBitmap(bitmap, dc, 0, 0, 8, 4);
    }
    const wxImage p = plain.ConvertToImage();
    EXPECT_TRUE(SameColour(p, 7, 0, 255, 0, 255));
    EXPECT_TRUE(SameColour(p, 7, 3, 10, 20, 30));
}

TEST(DrawHelpers, MemoryDcPaintsInTheTargetsCoordinatesAndCopiesOnlyItsRectangle) {
    wxBitmap target(60, 40, 24);
    wxMemoryDC dc(target);
    dc.SetBackground(wxBrush(wxColour(10, 10, 10)));
    dc.Clear();
    dc.SetBrush(wxBrush(wxColour(0, 0, 200)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(20, 10, 5, 5);  // what the copied background shows
    const wxRect area(20, 10, 30, 20);
    {
        // The inner scope makes mem finish, and copy its rectangle to dc, before the target is
        // examined.
        CMemDC2 mem(dc, &area, true);
        mem.SetBrush(wxBrush(wxColour(200, 0, 0)));
        mem.SetPen(*wxTRANSPARENT_PEN);
        mem.DrawRectangle(40, 20, 4, 4);   // target coordinates
        // Covers rows 0 to 4, all above the area that starts at row 10, so pixel (5, 2) must keep
        // the first background.
        mem.DrawRectangle(0, 0, 60, 5);    // outside the rectangle: not copied
    }
    // Releases the bitmap from the DC before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    const wxImage out = target.ConvertToImage();
    EXPECT_TRUE(SameColour(out, 41, 21, 200, 0, 0));
    EXPECT_TRUE(SameColour(out, 21, 11, 0, 0, 200));  // the background was copied in
    EXPECT_TRUE(SameColour(out, 5, 2, 10, 10, 10));   // outside the rectangle
    EXPECT_TRUE(SameColour(out, 30, 25, 10, 10, 10));
}

TEST(DrawHelpers, ImageInRectOnWhiteClipped) {
    wxImage tall(100, 200);
    tall.SetRGB(wxRect(0, 0, 100, 200), 0, 0, 255);
    wxBitmap target(120, 120, 24);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // Fitting 100 x 200 into 100 x 100 halves both sides, so the picture covers x from 10 to
        // 59: x = 30 is blue and x = 80 is white filling.
        DrawImageInRect(tall, dc, 10, 10, 100, 100, 0, true);  // 50 x 100
    }
    wxImage out = target.ConvertToImage();
    EXPECT_TRUE(SameColour(out, 30, 50, 0, 0, 255));
    EXPECT_TRUE(SameColour(out, 80, 50, 255, 255, 255));  // the rest of the rectangle is white
    EXPECT_TRUE(SameColour(out, 115, 50, 0, 0, 0));       // outside untouched
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        // At natural size the picture would reach row 209, but the rectangle ends at row 109: row
        // 105 is drawn and row 115 stays black.
        DrawImageInRect(tall, dc, 10, 10, 100, 100, 0, false);  // 100 x 200, clipped
    }
    out = target.ConvertToImage();
    EXPECT_TRUE(SameColour(out, 80, 105, 0, 0, 255));
    EXPECT_TRUE(SameColour(out, 80, 115, 0, 0, 0));  // clipped at the bottom
}

TEST(DrawHelpers, LoadBitmapFileKeepsTheOldImageOnFailure) {
    wxBitmap bmp(3, 3, 24);
    EXPECT_FALSE(LoadBitmapFile("/nonexistent/x.bmp", bmp));
    EXPECT_EQ(bmp.GetWidth(), 3);
    const std::string path = PathJoin(test::TestOutputDir(), "kit_load_test.bmp");
    // The size differs from the 3 x 3 start in both directions, so the checks below can only pass
    // if the bitmap was really replaced.
    wxImage img(7, 5);
    ASSERT_TRUE(img.SaveFile(U8(path), wxBITMAP_TYPE_BMP));
    EXPECT_TRUE(LoadBitmapFile(path, bmp));
    EXPECT_EQ(bmp.GetWidth(), 7);
    EXPECT_EQ(bmp.GetHeight(), 5);
}

}  // namespace
}  // namespace orvi

// The program has its own main because these tests need windows: gtest runs through
// RunOnOwnDisplay, whose result is the exit code.
int main(int argc, char** argv) { return orvi::test::RunOnOwnDisplay(argc, argv, false); }

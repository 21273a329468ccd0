// Window placement under a window manager: the tests start a display of their own with
// openbox on it (placement tests must not share a display with tests that expect none).
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "messenger/core/persist/registry_access.h"
#include "messenger/ui/about_dlg.h"
#include "messenger/ui/base_dlg.h"
#include "messenger/ui/monitors.h"
#include "tests/messenger/ui/gui_util.h"
#include "tests/support/own_display.h"


namespace orvi {
namespace {

using test::PumpFor;
using test::PumpUntil;

class Resizable : public CResizeFrame {
public:
    explicit Resizable(long style = wxBORDER_NONE)
        : CResizeFrame(nullptr, wxID_ANY, "resizable", wxSize(400, 300), style, 0x80) {
        button = new wxWindow(this, 1200, wxPoint(340, 250), wxSize(50, 40));
        AddAnchor(1200, ANCHOR_MOVE_RIGHT | ANCHOR_MOVE_DOWN);
    }
    void OnCustomPaint(wxDC&) override {}
    bool OnPreKeyDown(wxKeyEvent&) override { return false; }
    wxWindow* button;
};

// Waits until the window really is at its place on the screen: the toolkit answers a
// position query with what was asked for, so the pointer is put on a point of the window
// and the server asked where that is in the window.
bool ReallyAt(wxWindow* w, const wxPoint& screen, const wxPoint& inWindow) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen + inWindow);
    return PumpUntil([&] { return w->ScreenToClient(wxGetMousePosition()) == inWindow; }, 3000);
}

Resizable* ShowAt(const wxPoint& pos, long style = wxBORDER_NONE) {
    auto* w = new Resizable(style);
    w->Show();
    PumpUntil([&] { return w->IsShownOnScreen(); }, 3000);
    PumpFor(200);
    w->Move(pos);
    PumpUntil([&] { return w->GetPosition() == pos; }, 3000);
    if (style & wxBORDER_NONE) ReallyAt(w, pos, wxPoint(200, 150));
    PumpFor(100);
    return w;
}

TEST(ResizeWindow, CornerDragResizesAndStopsAtTheCreationSize) {
    Resizable* w = ShowAt(wxPoint(100, 100));
    ASSERT_EQ(w->GetSize(), wxSize(400, 300));
    EXPECT_EQ(w->GetTemplateIdText(), "80");
    const wxRect start = w->GetScreenRect();
    const wxPoint corner(start.GetRight() - 1, start.GetBottom() - 1);
    wxUIActionSimulator sim;
    sim.MouseMove(corner);
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    sim.MouseMove(corner + wxPoint(60, 40));
    ASSERT_TRUE(PumpUntil([&] { return w->GetSize() == wxSize(460, 340); })) << w->GetSize().x << "x" << w->GetSize().y;
    EXPECT_EQ(w->GetPosition(), wxPoint(100, 100));
    ASSERT_TRUE(PumpUntil([&] { return w->button->GetPosition() == wxPoint(400, 290); }));
    sim.MouseMove(corner + wxPoint(-120, -90));
    ASSERT_TRUE(PumpUntil([&] { return w->GetSize() == wxSize(400, 300); })) << w->GetSize().x << "x" << w->GetSize().y;
    PumpFor(100);
    EXPECT_EQ(w->GetSize(), wxSize(400, 300));
    sim.MouseUp();
    PumpFor(50);
    EXPECT_FALSE(w->ResizeDragging());
    EXPECT_EQ(w->button->GetPosition(), wxPoint(340, 250));
    w->Destroy();
    PumpFor(50);
}

TEST(ResizeWindow, SavedRectangleRuleAndMaximisedKeepsTheOldOne) {
    test::TempHome home;
    const char* key = kRegChatRect;
    // Smaller than the window: ignored.
    WriteRegDword(key, kRectLeft, 10);
    WriteRegDword(key, kRectTop, 10);
    WriteRegDword(key, kRectRight, 310);
    WriteRegDword(key, kRectBottom, 210);
    Resizable* w = ShowAt(wxPoint(50, 60));
    w->LoadWindowRect(key);
    PumpFor(100);
    EXPECT_EQ(w->GetRect(), wxRect(50, 60, 400, 300));
    // Larger: applied.
    WriteRegDword(key, kRectRight, 10 + 500);
    WriteRegDword(key, kRectBottom, 10 + 350);
    w->LoadWindowRect(key);
    ASSERT_TRUE(PumpUntil([&] { return w->GetRect() == wxRect(10, 10, 500, 350); }))
        << w->GetRect().x << "," << w->GetRect().y << " " << w->GetRect().width << "x" << w->GetRect().height;
    w->Move(120, 80);
    ASSERT_TRUE(PumpUntil([&] { return w->GetPosition() == wxPoint(120, 80); }));
    w->SaveWindowRect(key);
    EXPECT_EQ(ReadRegDword(key, kRectLeft, 0), 120u);
    EXPECT_EQ(ReadRegDword(key, kRectRight, 0), 620u);
    EXPECT_EQ(ReadRegDword(key, kRectBottom, 0), 430u);
    w->Destroy();
    // A maximised window keeps what was saved before (a decorated window: the window
    // manager maximises only those).
    w = ShowAt(wxPoint(30, 30), wxDEFAULT_FRAME_STYLE);
    w->Maximize();
    ASSERT_TRUE(PumpUntil([&] { return w->IsMaximized(); }));
    w->SaveWindowRect(key);
    EXPECT_EQ(ReadRegDword(key, kRectLeft, 0), 120u);
    EXPECT_EQ(ReadRegDword(key, kRectRight, 0), 620u);
    w->Destroy();
    PumpFor(50);
}

TEST(BandDrag, TheAboutBoxMovesWithTheMouseFromAnywhereOnIt) {
    AboutServices none{[] { return 0; }, [] { return false; }};
    auto* about = new CAboutDlg(nullptr, none);
    about->Show();
    ASSERT_TRUE(PumpUntil([&] { return about->IsShownOnScreen(); }));
    about->Move(200, 150);
    ASSERT_TRUE(PumpUntil([&] { return about->GetScreenPosition() == wxPoint(200, 150); }));
    ASSERT_TRUE(ReallyAt(about, wxPoint(200, 150), wxPoint(150, 260)));
    PumpFor(100);
    EXPECT_EQ(about->GetSize(), wxSize(300, 353));  // a fixed-size box keeps its size under a window manager
    wxUIActionSimulator sim;
    const wxPoint grab(200 + 150, 150 + 260);  // on the box, away from its buttons
    sim.MouseMove(grab);
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    sim.MouseMove(grab + wxPoint(40, 30));
    ASSERT_TRUE(PumpUntil([&] { return about->GetScreenPosition() == wxPoint(240, 180); }))
        << about->GetScreenPosition().x << "," << about->GetScreenPosition().y;
    sim.MouseUp();
    PumpFor(50);
    sim.MouseMove(grab + wxPoint(90, 60));  // released: the box stays
    PumpFor(100);
    EXPECT_EQ(about->GetScreenPosition(), wxPoint(240, 180));
    about->Destroy();
    PumpFor(50);
}

TEST(Monitors, WindowOnADisconnectedMonitorIsCentredAgain) {
    SetMonitorSource([] { return std::vector<MonitorInfo>{{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}}; });
    Resizable* w = ShowAt(wxPoint(300, 200));
    EXPECT_FALSE(EnsureWindowOnMonitor(w));
    EXPECT_EQ(w->GetPosition(), wxPoint(300, 200));
    // Pretend the window sits on a second monitor that is gone.
    SetMonitorSource([] { return std::vector<MonitorInfo>{{{-2000, 0, 1280, 1024}, {-2000, 0, 1280, 1024}}}; });
    EXPECT_TRUE(EnsureWindowOnMonitor(w));
    EXPECT_EQ(w->GetPosition(), wxPoint(-2000 + 640 - 200, 512 - 150));
    SetMonitorSource({});
    w->Destroy();
    PumpFor(50);
}

// ---- a display of our own with openbox ----

}  // namespace
}  // namespace orvi

int main(int argc, char** argv) { return orvi::test::RunOnOwnDisplay(argc, argv, true); }

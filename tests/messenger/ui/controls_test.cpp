// The skinned controls, the hyperlink, the folder picker, the about box and the log
// window on a display of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "messenger/core/app/app_env.h"
#include "messenger/ui/about_dlg.h"
#include "messenger/ui/bitmap_slider.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/hyperlink.h"
#include "messenger/ui/path_dialog.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "tests/messenger/ui/gui_util.h"

namespace orvi {
namespace {

using test::PumpFor;
using test::PumpUntil;
using test::SameColour;

// A painted window: a green block over the white background.
class Painted : public CBaseDlg {
public:
    // Borderless, so screen pixels read back from the client area line up with the child positions
    // the tests use. Passing false for block leaves just the background, which the gallery test
    // relies on.
    explicit Painted(const wxSize& size = wxSize(400, 300), bool block = true)
        : CBaseDlg(nullptr, wxID_ANY, "painted", size, wxBORDER_NONE), block_(block) {}
    // The block covers x 0 to 199 and y 0 to 99 with no outline, so every pixel inside it has
    // exactly the one green the colour checks compare against.
    void OnCustomPaint(wxDC& dc) override {
        if (!block_) return;
        dc.SetBrush(wxBrush(wxColour(0, 160, 0)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, 0, 200, 100);
    }
    bool OnPreKeyDown(wxKeyEvent&) override { return false; }

private:
    bool block_;
};

// Windows made here go through Keep() and are destroyed by the base TearDown, so tests never
// delete them. Input comes from a simulated pointer and keyboard on the real display, which means
// a window has to be shown, and events pumped, before a click or key can have an effect.
class KitWindows : public test::WindowTest {
protected:
    // The open steps are static, shared by all links, and the hyperlink test installs a lambda
    // that refers to its own locals. Resetting them here keeps that lambda from outliving the test
    // body and being called by a later one.
    void TearDown() override {
        CHyperLink::SetOpenSteps({});
        test::WindowTest::TearDown();
    }
    // A bitmap file: left half magenta (the key), right half the colour.
    std::string KeyedBitmap(const std::string& name, unsigned char r, unsigned char g, unsigned char b, int w = 40,
                            int h = 20) {
        // Both halves are single flat colours and BMP stores them without loss, so tests can
        // compare exact values. With an odd width the extra column goes to the coloured half.
        wxImage img(w, h);
        img.SetRGB(wxRect(0, 0, w / 2, h), 255, 0, 255);
        img.SetRGB(wxRect(w / 2, 0, w - w / 2, h), r, g, b);
        const std::string path = home_.Join(name);
        img.SaveFile(U8(path), wxBITMAP_TYPE_BMP);
        return path;
    }
    // The offset counts from the window's top left corner. A negative x, as in the default,
    // selects the centre instead; y is not looked at for that choice.
    void Click(wxWindow* w, const wxPoint& offset = wxPoint(-1, -1)) {
        const wxRect r = w->GetScreenRect();
        sim_.MouseMove(offset.x < 0 ? r.GetPosition() + wxPoint(r.width / 2, r.height / 2) : r.GetPosition() + offset);
        // Lets the control handle the pointer's arrival before the press, as it would with a real
        // mouse.
        PumpFor(30);
        sim_.MouseClick();
        PumpFor(60);
    }
    wxUIActionSimulator sim_;
};

// The pixel checks depend on the 40x20 bitmap being keyed in its left 20 columns. With the button
// at x 10, window pixel 15 is bitmap column 5 (keyed) and pixel 45 is column 35 (blue).
TEST_F(KitWindows, KeyedButtonShowsThePaintedParentUnderItsKeyedPixels) {
    Painted* p = Keep(new Painted);
    // The 1x1 size is only a placeholder: loading the state bitmaps resizes the button, so just
    // the position matters here.
    auto* keyed = new CButtonD(p, 100, "", wxRect(10, 10, 1, 1));
    keyed->transparent = true;
    keyed->LoadStateBitmaps(KeyedBitmap("k_u.bmp", 0, 0, 255), KeyedBitmap("k_d.bmp", 0, 0, 128));
    auto* plain = new CButtonD(p, 101, "", wxRect(10, 150, 1, 1));
    plain->LoadStateBitmaps(KeyedBitmap("p_u.bmp", 0, 0, 255), KeyedBitmap("p_d.bmp", 0, 0, 128));
    EXPECT_EQ(keyed->GetSize(), wxSize(40, 20));  // sized to the up bitmap
    ShowAt(p, wxPoint(20, 20));
    const wxImage shot = test::GrabWindow(p);
    EXPECT_TRUE(SameColour(shot, 15, 15, 0, 160, 0));    // keyed: the parent's green block
    EXPECT_TRUE(SameColour(shot, 45, 15, 0, 0, 255));    // drawn
    EXPECT_TRUE(SameColour(shot, 15, 155, 255, 0, 255)); // no key: magenta is drawn
    // Half of the button over the block's edge: the white background shows too.
    keyed->Move(185, 10);
    // At x 185 the keyed half spans 185 to 204 while the green block ends at 199. Pixel 190
    // therefore shows green and pixel 202 white, both through the same button.
    const wxImage moved = test::GrabWindow(p);
    EXPECT_TRUE(SameColour(moved, 190, 15, 0, 160, 0));
    EXPECT_TRUE(SameColour(moved, 202, 15, 255, 255, 255));
}

// Covers three rules: a button without a hover bitmap neither enters the hover state nor captures
// the mouse, a group keeps one button checked, and pressing the checked one again posts nothing.
TEST_F(KitWindows, HoverOnlyWithAHoverBitmapAndGroupPressesReportOnce) {
    Painted* p = Keep(new Painted);
    const std::string up = KeyedBitmap("u.bmp", 0, 0, 255), down = KeyedBitmap("d.bmp", 0, 0, 100),
                      hover = KeyedBitmap("h.bmp", 200, 0, 0);
    auto* noHover = new CButtonD(p, 200, "", wxRect(10, 120, 1, 1));
    noHover->LoadStateBitmaps(up, down);
    auto* withHover = new CButtonD(p, 201, "", wxRect(80, 120, 1, 1));
    withHover->LoadStateBitmaps(up, down, hover);
    ButtonGroup group;
    auto* g1 = new CButtonD(p, 202, "", wxRect(10, 200, 1, 1));
    auto* g2 = new CButtonD(p, 203, "", wxRect(80, 200, 1, 1));
    // Each button points at the shared group and is also listed in it, so that pressing one can
    // uncheck the other.
    for (CButtonD* g : {g1, g2}) {
        g->toggleMode = true;
        g->group = &group;
        g->LoadStateBitmaps(up, down);
        group.push_back(g);
    }
    g1->checked = true;
    std::vector<int> clicks;
    // Button events are command events and propagate to the parent, so one handler there records
    // the ids of all four buttons in click order.
    p->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { clicks.push_back(e.GetId()); });
    ShowAt(p, wxPoint(20, 20));

    sim_.MouseMove(noHover->GetScreenRect().GetPosition() + wxPoint(5, 5));
    // A state that must not appear cannot be waited for, so the test pumps for a fixed time here.
    // The hover that should appear is awaited with PumpUntil below.
    PumpFor(80);
    EXPECT_FALSE(noHover->IsHover());
    EXPECT_FALSE(noHover->HasCapture());
    EXPECT_EQ(noHover->CurrentImage(), ButtonImage::Up);
    sim_.MouseMove(withHover->GetScreenRect().GetPosition() + wxPoint(5, 5));
    ASSERT_TRUE(PumpUntil([&] { return withHover->IsHover(); }));
    EXPECT_EQ(withHover->CurrentImage(), ButtonImage::Hover);

    Click(noHover);
    EXPECT_EQ(clicks, (std::vector<int>{200}));
    Click(g2);
    EXPECT_TRUE(g2->IsChecked());
    EXPECT_FALSE(g1->IsChecked());
    Click(g2);  // already selected: no click
    EXPECT_TRUE(g2->IsChecked());
    Click(g1);
    EXPECT_TRUE(g1->IsChecked());
    EXPECT_FALSE(g2->IsChecked());
    EXPECT_EQ(clicks, (std::vector<int>{200, 203, 202}));
    // A disabled button must add nothing, so the count stays at the three clicks recorded above.
    noHover->Enable(false);
    Click(noHover);
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_EQ(noHover->CurrentImage(), ButtonImage::Up);  // no disabled bitmap
}

// The channel is 200 pixels wide and the thumb 10, which puts the thumb's centre at 195 for the
// top position of 100. The dragging and released events are recorded separately, as pairs of
// control id and position.
TEST_F(KitWindows, SliderDragsAndKeysPostDisabledPostsNothing) {
    Painted* p = Keep(new Painted);
    wxImage channel(200, 12);
    channel.SetRGB(wxRect(0, 0, 200, 12), 200, 200, 200);
    channel.SaveFile(U8(home_.Join("ch.bmp")), wxBITMAP_TYPE_BMP);
    auto* slider = new CBitmapSlider(p, 300, wxRect(20, 150, 10, 10));
    ASSERT_TRUE(slider->LoadChannelBitmaps(home_.Join("ch.bmp"), "", false));
    // The key colour is taken from pixel (0, 0), which is magenta in these bitmaps. Just the
    // thumb's right 5 columns are therefore drawn, as the last check of this test confirms.
    ASSERT_TRUE(slider->LoadThumbBitmaps(KeyedBitmap("thumb.bmp", 80, 0, 80, 10, 12), "", true, kKeyFromPixel, 0, 0));
    EXPECT_EQ(slider->GetSize(), wxSize(200, 12));
    // A failed load reports false and leaves the earlier channel in use: the later position and
    // colour checks still rely on its 200 pixels of grey.
    EXPECT_FALSE(slider->LoadChannelBitmaps(home_.Join("missing.bmp"), "", false));
    std::vector<std::pair<int, int>> dragging, released;
    p->Bind(EVT_SLIDER_DRAGGING, [&](wxCommandEvent& e) { dragging.emplace_back(e.GetId(), e.GetInt()); });
    p->Bind(EVT_SLIDER_RELEASED, [&](wxCommandEvent& e) { released.emplace_back(e.GetId(), e.GetInt()); });
    ShowAt(p, wxPoint(20, 20));

    const wxPoint origin = slider->GetScreenPosition();
    // The drag has to begin on the thumb, so the press goes to its current centre, halfway down
    // the 12 pixel height.
    sim_.MouseMove(origin + wxPoint(slider->ThumbCentrePixel(), 6));
    PumpFor(30);
    sim_.MouseDown();
    PumpFor(30);
    sim_.MouseMove(origin + wxPoint(100, 6));
    PumpFor(50);
    // The slider sits at x 20, so this point is at 420 in a parent 400 wide. The drag must go on
    // following a pointer that has left both windows, with the position clamped to 100.
    sim_.MouseMove(origin + wxPoint(400, 6));  // past the end
    PumpFor(50);
    sim_.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !released.empty(); }));
    ASSERT_FALSE(dragging.empty());
    EXPECT_EQ(dragging.back(), std::make_pair(300, 100));
    EXPECT_EQ(released.back(), std::make_pair(300, 100));
    // 200 minus half the thumb's width of 10: at the maximum the thumb ends flush with the
    // channel.
    EXPECT_EQ(slider->ThumbCentrePixel(), 195);

    sim_.MouseMove(origin + wxPoint(50, 6));
    // Simulated keys go to the focused window, so without this the slider might not receive them.
    slider->SetFocus();
    PumpFor(50);
    sim_.Char(WXK_HOME);
    // Every key step posts a released event, so the count tells when the key has been handled.
    // Home gives 0, and Page Down then moves by 20.
    ASSERT_TRUE(PumpUntil([&] { return released.size() == 2; }));
    EXPECT_EQ(released.back().second, 0);
    sim_.Char(WXK_PAGEDOWN);
    ASSERT_TRUE(PumpUntil([&] { return released.size() == 3; }));
    EXPECT_EQ(slider->GetPos(), 20);

    slider->SetSliderEnabled(false);
    // Counts are taken before the input, so the click and the End key can be shown to add nothing
    // of either kind and to leave the position at 20.
    const std::size_t d = dragging.size(), r = released.size();
    Click(slider, wxPoint(150, 6));
    sim_.Char(WXK_END);
    PumpFor(100);
    EXPECT_EQ(dragging.size(), d);
    EXPECT_EQ(released.size(), r);
    EXPECT_EQ(slider->GetPos(), 20);
    // No thumb is drawn: the channel's grey where the thumb was.
    auto render = [&] {
        wxBitmap bmp(200, 12, 24);
        {
            // The inner scope destroys the memory DC first, because a bitmap should not be read
            // while it is still selected into one.
            wxMemoryDC mem(bmp);
            slider->Render(mem);
        }
        return bmp.ConvertToImage();
    };
    // Loading, dragging and disabling have left the position at 20. Two pixels right of the centre
    // fall in the drawn half of the thumb and two pixels left in the keyed half.
    const int thumbX = slider->ThumbCentrePixel();
    EXPECT_TRUE(SameColour(render(), thumbX + 2, 6, 200, 200, 200));
    slider->SetSliderEnabled(true);
    EXPECT_TRUE(SameColour(render(), thumbX + 2, 6, 80, 0, 80));
    EXPECT_TRUE(SameColour(render(), thumbX - 2, 6, 200, 200, 200));  // the thumb's keyed half
}

// The shell call is replaced by a lambda, so no browser is started. One link first fails with a
// sharing violation and then succeeds, showing that only a successful open marks it as visited.
TEST_F(KitWindows, HyperlinkOpensMarksVisitedAndReportsFailures) {
    Painted* p = Keep(new Painted);
    auto* link = new CHyperLink(p, 400, "", wxPoint(20, 200), wxSize(300, 40), "http://www.varto.example/reset");
    EXPECT_EQ(ToU8(link->GetLabel()), "http://www.varto.example/reset");  // no text: the URL is shown
    EXPECT_LT(link->GetSize().y, 40);                                     // fitted to the text
    auto* own = new CHyperLink(p, 401, U8("비밀번호 찾기"), wxPoint(20, 250), wxSize(300, 20));
    EXPECT_EQ(own->GetLinkUrl(), "비밀번호 찾기");  // no URL: the text opens
    std::vector<std::string> opened;
    // Captured by reference, so changing it later switches the outcome without installing new
    // steps.
    int result = SE_ERR_SHARE;
    HyperlinkOpenSteps steps;
    steps.shellOpen = [&](const std::string& url) {
        opened.push_back(url);
        return result;
    };
    CHyperLink::SetOpenSteps(steps);
    ShowAt(p, wxPoint(20, 20));

    sim_.MouseMove(link->GetScreenRect().GetPosition() + wxPoint(5, 5));
    ASSERT_TRUE(PumpUntil([&] { return link->IsOver(); }));
    EXPECT_TRUE(link->Underlined());
    EXPECT_EQ(link->CurrentTextColor(), link->hoverColor);
    // The parent covers screen pixels 20 to 419 by 20 to 319, so this point is outside it and ends
    // the hover.
    sim_.MouseMove(wxPoint(600, 600));
    ASSERT_TRUE(PumpUntil([&] { return !link->IsOver(); }));
    EXPECT_FALSE(link->Underlined());

    Click(link, wxPoint(5, 5));
    ASSERT_EQ(opened, (std::vector<std::string>{"http://www.varto.example/reset"}));
    ASSERT_EQ(boxes_->Count(), 1u);
    EXPECT_EQ(boxes_->Shown()[0].text, "Unable to open hyperlink:\n\nA sharing violation occurred. ");
    EXPECT_EQ(boxes_->Shown()[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_FALSE(link->IsVisited());
    EXPECT_EQ(link->CurrentTextColor(), link->linkColor);

    result = SE_SUCCESS;
    // Called directly rather than by a click. It returns the shell's result, and the box count
    // stays at 1 because success shows no message.
    EXPECT_EQ(link->OpenLink(), SE_SUCCESS);
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->CurrentTextColor(), link->visitedColor);
    EXPECT_EQ(boxes_->Count(), 1u);
}

// DoModal() blocks, so the first two cases queue their actions with CallAfter and these run inside
// the modal loop. The last case calls the selection handler without showing the dialog.
TEST_F(KitWindows, PickerDisablesOkOnAnEmptyEditCancelGivesMinusOneTypedFolderIsCreated) {
    const std::string start = home_.Join("start");
    MakeDirs(start);
    {
        CPathDialog dlg(U8("폴더 선택"), U8("다운로드 폴서 선택"), start);
        EXPECT_EQ(ToU8(dlg.Edit()->GetValue()), start);
        EXPECT_TRUE(dlg.OkButton()->IsEnabled());
        // Starts as true so that the check below fails if the queued code never runs.
        bool okWhileEmpty = true;
        dlg.CallAfter([&] {
            dlg.Edit()->SetValue("");  // as if typed: the change handler runs
            okWhileEmpty = dlg.OkButton()->IsEnabled();
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            dlg.ProcessWindowEvent(cancel);
        });
        EXPECT_EQ(dlg.DoModal(), -1);
        EXPECT_FALSE(okWhileEmpty);
        EXPECT_EQ(dlg.GetPathName(), "");
    }
    {
        // Two levels are missing below the start folder, so confirming has to create both New and
        // Sub.
        const std::string typed = home_.Join("start/New/Sub");
        CPathDialog dlg(U8("폴더 선택"), U8("다운로드 폴서 선택"), start);
        // The recorder hands out the answers in the order they are queued, one for each
        // confirmation.
        boxes_->Answer(IDNO);   // first: do not create, the picker stays
        boxes_->Answer(IDYES);  // then: create
        int stayed = 0;
        dlg.CallAfter([&] {
            dlg.Edit()->SetValue(U8(typed));
            dlg.OnConfirm();
            // Must be read between the two confirmations: the refusal has to leave the dialog
            // modal, while the second confirmation ends it with result 1.
            stayed = dlg.IsModal() ? 1 : 0;
            dlg.OnConfirm();
        });
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(stayed, 1);
        EXPECT_EQ(dlg.GetPathName(), typed);
        EXPECT_TRUE(std::filesystem::is_directory(typed));
        EXPECT_EQ(boxes_->Count(), 2u);
    }
    {
        // A selection that is no folder of this machine empties the edit and disables OK.
        CPathDialog dlg(U8("폴더 선택"), U8("다운로드 폴서 선택"), start);
        // Removed after the dialog was built with this folder, so the selection now names a path
        // that no longer exists.
        std::filesystem::remove_all(start);
        dlg.OnSelectionChanged();
        EXPECT_EQ(ToU8(dlg.Edit()->GetValue()), "");
        EXPECT_FALSE(dlg.OkButton()->IsEnabled());
    }
}

// Stands in for the application behind the about box: check is the update result handed to the
// dialog and starts counts how often an update was launched.
struct FakeApp {
    int check = 0;
    int starts = 0;
    // Both lambdas hold this object's address, so it must outlive any use a dialog makes of them.
    // The check value is read at call time, which lets a test change it between dialogs.
    AboutServices Services() {
        return {[this] { return check; }, [this] {
                    ++starts;
                    return true;
                }};
    }
};

// A result of -1 is presented just like 0: the latest-version text, and no update button.
TEST_F(KitWindows, AboutBoxWhenCurrentHidesUpdateAndCentresConfirm) {
    FakeApp app;
    for (int check : {0, -1}) {
        app.check = check;
        auto* about = Keep(new CAboutDlg(nullptr, app.Services()));
        EXPECT_EQ(about->StatusText(), "최신 버전 입니다");
        EXPECT_FALSE(about->UpdateButton()->IsShown());
        const wxRect c = about->ConfirmButton()->GetRect();
        // With the update button hidden, the 50 pixel wide confirm button starts 25 pixels left of
        // the client area's middle.
        EXPECT_EQ(c.x, about->GetClientSize().x / 2 - c.width / 2);
        EXPECT_EQ(c.GetSize(), wxSize(50, 24));
    }
    EXPECT_EQ(std::string(Keep(new CAboutDlg(nullptr, app.Services()))->VersionText()), "Ver 1.0.2.1");
}

TEST_F(KitWindows, AboutBoxUpdateAsksAndADeclinedQuestionStartsNothing) {
    FakeApp app;
    app.check = 1;
    auto* about = Keep(new CAboutDlg(nullptr, app.Services()));
    EXPECT_EQ(about->StatusText(), "최신 버전이 아닙니다");
    EXPECT_TRUE(about->UpdateButton()->IsShown());
    ShowAt(about, wxPoint(100, 100));
    test::SaveScreenshot(test::GrabWindow(about), "about_box_update.png");
    // The answer has to be queued before the click, since the question is asked while the click is
    // being handled.
    boxes_->Answer(IDNO);
    Click(about->UpdateButton());
    ASSERT_EQ(boxes_->Count(), 1u);
    EXPECT_EQ(boxes_->Shown()[0].text, "최신버전으로 업그레이드 하시겠습니까?");
    EXPECT_EQ(boxes_->Shown()[0].caption, "Quen");
    EXPECT_EQ(boxes_->Shown()[0].style, MB_YESNO);
    EXPECT_EQ(app.starts, 0);
    EXPECT_TRUE(about->IsShown());
    boxes_->Answer(IDYES);
    // Invokes the handler directly for the accepted case; the click route was already exercised by
    // the refusal above.
    about->OnUpdate();
    EXPECT_EQ(app.starts, 1);
}

TEST_F(KitWindows, AboutBoxPaintsItsPictureAndWithoutItSilently) {
    FakeApp app;
    auto* about = Keep(new CAboutDlg(nullptr, app.Services()));
    ShowAt(about, wxPoint(100, 100));
    const wxImage shot = test::GrabWindow(about);
    test::SaveScreenshot(shot, "about_box.png");
    // The update picture's purple at its centre; the band's purple at the top.
    EXPECT_TRUE(SameColour(shot, 115, 100, 111, 98, 155)) << int(shot.GetRed(115, 100)) << ","
                                                           << int(shot.GetGreen(115, 100)) << ","
                                                           << int(shot.GetBlue(115, 100));

    // A program folder with the skin bitmaps but without the picture.
    const std::string dir = home_.Join("program");
    std::filesystem::create_directories(dir + "/resource/main");
    // Copying a directory with default options takes its own files but not its subdirectories, and
    // the parent has to exist already, hence the create call before it.
    std::filesystem::copy(std::string(ORVI_DIST_DIR) + "/resource/main/bmp", dir + "/resource/main/bmp");
    // Set before the second dialog is built so that it looks for its picture in the reduced
    // folder. The fixture's TearDown restores the previous value.
    setenv("ORVI_PROGRAM_DIR", dir.c_str(), 1);
    auto* bare = Keep(new CAboutDlg(nullptr, app.Services()));
    ShowAt(bare, wxPoint(450, 100));
    const wxImage none = test::GrabWindow(bare);
    EXPECT_FALSE(SameColour(none, 115, 100, 111, 98, 155));
    EXPECT_EQ(boxes_->Count(), 0u);
}

// Escape and Return both end the dialog with wxID_CANCEL. The key is sent from a queued call
// because ShowModal() does not return until the dialog closes.
TEST_F(KitWindows, AboutBoxKeysHaveTheOrdinaryDialogEffect) {
    FakeApp app;
    for (int key : {WXK_ESCAPE, WXK_RETURN}) {
        CAboutDlg about(nullptr, app.Services());
        about.CallAfter([&] {
            // A key sent before the dialog is on screen could be lost, and ShowModal() would then
            // never return.
            PumpUntil([&] { return about.IsShownOnScreen(); });
            PumpFor(100);
            sim_.MouseMove(about.GetScreenPosition() + wxPoint(150, 250));
            PumpFor(50);
            sim_.Char(key);
        });
        EXPECT_EQ(about.ShowModal(), wxID_CANCEL) << key;
    }
}

TEST_F(KitWindows, LogWindowClearsAndHidesOnClose) {
    auto* log = Keep(new CLogDlg(nullptr));
    EXPECT_EQ(ToU8(log->GetTitle()), "로그");
    log->Show();
    PumpUntil([&] { return log->IsShownOnScreen(); });
    PumpFor(50);
    log->Edit()->SetValue("line");
    // Sent straight to the dialog and handled before the call returns, so the edit can be checked
    // without pumping.
    wxCommandEvent clear(wxEVT_BUTTON, IDC_LOG_CLEAR);
    log->ProcessWindowEvent(clear);
    EXPECT_EQ(log->Edit()->GetValue(), "");
    log->Edit()->SetValue("again");
    // Closing hides the window and empties the edit but does not destroy it, so the pointer stays
    // usable for the checks below and for TearDown.
    log->Close();
    PumpFor(50);
    EXPECT_EQ(log->Edit()->GetValue(), "");
    EXPECT_FALSE(log->IsShown());
}

// Builds the controls with the real skin bitmaps and saves a picture for viewing. Only the save
// button's corner and one pixel of its body are asserted.
TEST_F(KitWindows, ControlGallery) {
    Painted* p = Keep(new Painted(wxSize(420, 320), false));
    // The value is in blue, green, red order: 0xF6F2F2 means red F2, green F2 and blue F6, which
    // is what the corner check below expects.
    p->SetBackgroundColorRef(0xF6F2F2);
    auto skin = [](const char* n) { return GetSkinBitmapPath(n); };
    ButtonGroup tabs;
    for (int i = 0; i < 3; ++i) {
        auto* t = new CButtonD(p, 500 + i, U8(i == 0 ? "기본" : i == 1 ? "알림" : "통화"), wxRect(10 + 108 * i, 110, 1, 1));
        t->toggleMode = true;
        t->group = &tabs;
        t->drawText = true;
        t->textColor = 0x999999;
        t->activeTextColor = 0x948C14;
        t->SetTextFont(MakeSkinFont(kFaceGulimChe, 9, true));
        t->LoadStateBitmaps(skin("btn_tab_u.bmp"), skin("btn_tab_d.bmp"));
        tabs.push_back(t);
    }
    tabs[0]->checked = true;
    auto* save = new CButtonD(p, 510, U8("저장"), wxRect(10, 170, 1, 1));
    save->transparent = save->drawText = true;
    save->textColor = save->activeTextColor = 0xFFFFFF;
    // The pressed bitmap doubles as the hover bitmap, so hovering and pressing look alike; several
    // buttons below do the same.
    save->LoadStateBitmaps(skin("btn_default_p_u.bmp"), skin("btn_default_p_d.bmp"), skin("btn_default_p_d.bmp"));
    auto* cancel = new CButtonD(p, 511, U8("취소"), wxRect(70, 170, 1, 1));
    cancel->transparent = cancel->drawText = true;
    cancel->LoadStateBitmaps(skin("btn_default_w_u.bmp"), skin("btn_default_w_d.bmp"), skin("btn_default_w_d.bmp"));
    auto* close = new CButtonD(p, 512, "", wxRect(390, 10, 1, 1));
    close->LoadStateBitmaps(skin("btn_pop_close_u.bmp"), skin("btn_pop_close_d.bmp"), skin("btn_pop_close_d.bmp"));
    auto* photo = new CButtonD(p, 513, "", wxRect(130, 170, 1, 1));
    photo->transparent = true;
    photo->LoadStateBitmaps(skin("btn_img_change_u.bmp"), skin("btn_img_change_u.bmp"));
    auto* call = new CButtonD(p, 514, U8("통화"), wxRect(10, 210, 1, 1));
    call->drawText = true;
    call->textXOffset = 10;
    call->textColor = call->activeTextColor = 0xFFFFFF;
    call->LoadStateBitmaps(skin("btn_noti_call.bmp"), skin("btn_noti_call_p.bmp"), skin("btn_noti_call_p.bmp"));
    auto* end = new CButtonD(p, 515, U8("종료"), wxRect(117, 210, 1, 1));
    end->drawText = true;
    end->textXOffset = 10;
    end->textColor = end->activeTextColor = 0xFFFFFF;
    end->LoadStateBitmaps(skin("btn_noti_end.bmp"), skin("btn_noti_end_p.bmp"), skin("btn_noti_end_p.bmp"));
    auto* slider = new CBitmapSlider(p, 516, wxRect(230, 180, 10, 10));
    slider->LoadChannelBitmaps(skin("bg_slide.bmp"), skin("bg_slide.bmp"), false);
    slider->LoadThumbBitmaps(skin("btn_slide.bmp"), skin("btn_slide.bmp"), true, kKeyFromPixel, 0, 0);
    slider->SetPos(40);
    // No pointer is kept because the parent window owns its children and destroys them along with
    // itself.
    new CHyperLink(p, 517, U8("비밀번호를 잊으셨나요?"), wxPoint(230, 220), wxSize(180, 20), "http://www.varto.example");
    ShowAt(p, wxPoint(50, 50));
    const wxImage shot = test::GrabWindow(p);
    test::SaveScreenshot(shot, "control_gallery.png");
    // The keyed corner of the save button shows the window's background.
    EXPECT_TRUE(SameColour(shot, 10, 170, 0xF2, 0xF2, 0xF6));
    // Either of two purples is accepted at (35, 190), a point inside the save button, and the
    // actual values are printed if neither matches.
    EXPECT_TRUE(SameColour(shot, 10 + 25, 170 + 20, 111, 98, 155) || SameColour(shot, 10 + 25, 170 + 20, 0x83, 0x76, 0xAC))
        << int(shot.GetRed(35, 190)) << "," << int(shot.GetGreen(35, 190)) << "," << int(shot.GetBlue(35, 190));
}

}  // namespace
}  // namespace orvi

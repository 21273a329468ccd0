// CPictureEx under Xvfb: GIF data built block by block, decoded by the toolkit, played on
// the control's own thread.
#include "softphone/app/picture_ex.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include "softphone/core/gif_writer.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using gifw::Bytes;
using gifw::Writer;
using test::PumpFor;
using test::PumpUntil;

const Bytes kPalette = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255};  // white black red blue

class PictureExTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "picture", wxDefaultPosition, wxSize(300, 300));
        pic = new CPictureEx(frame, 1053, wxPoint(10, 10), wxSize(161, 161));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        PumpFor(20);
    }
    bool Load(const Bytes& b) { return pic->Load(b.data(), b.size()); }
    static Bytes ThreeFrames() {
        Writer w(12, 8, kPalette);
        w.Loop().Control(5, 2).Solid(0, 0, 4, 4, 2).Control(0, 0).Comment("between").Solid(4, 0, 4, 4, 3);
        w.Solid(8, 4, 4, 4, 1);  // no control extension
        return w.Trailer().Data();
    }
    static wxColour At(const wxImage& img, int x, int y) {
        return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
    }
    wxFrame* frame = nullptr;
    CPictureEx* pic = nullptr;
};

TEST_F(PictureExTest, AnimatedGifFramesAndTheirTable) {
    EXPECT_EQ(pic->GetBkColor(), wxColour(255, 255, 255));
    pic->SetBkColor(wxColour(1, 2, 3));  // before a load: no effect
    EXPECT_EQ(pic->GetBkColor(), wxColour(255, 255, 255));

    ASSERT_TRUE(Load(ThreeFrames()));
    EXPECT_TRUE(pic->IsGif());
    EXPECT_TRUE(pic->IsAnimated());
    EXPECT_EQ(pic->GetFrameCount(), 3);
    EXPECT_EQ(pic->GetSize(), wxSize(12, 8));
    EXPECT_EQ(pic->wxWindow::GetSize(), wxSize(12, 8));  // the control takes the picture's size
    EXPECT_EQ(pic->GetBkColor(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    const auto& f = pic->Frames();
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].delay, 5);
    EXPECT_EQ(f[0].disposal, 2);
    EXPECT_EQ(f[1].offset, wxPoint(4, 0));  // the frame with a comment inside decoded
    EXPECT_EQ(f[2].delay, -1);
    EXPECT_EQ(f[2].size, wxSize(4, 4));

    EXPECT_FALSE(pic->Draw());  // an animation starts; Draw reports no still
    ASSERT_TRUE(PumpUntil([&] { return pic->IsAnimating(); }, 3000));
    EXPECT_FALSE(pic->Draw());  // no second thread
    // The first frame lands in the canvas: red at its place.
    ASSERT_TRUE(PumpUntil([&] { return At(pic->CanvasImage(), 1, 1) == wxColour(255, 0, 0); }, 3000));

    // Load during the animation: it stops before the new picture comes.
    Bytes still = Writer(5, 5, kPalette).Solid(0, 0, 5, 5, 3).Trailer().Data();
    ASSERT_TRUE(Load(still));
    EXPECT_FALSE(pic->IsAnimating());
    EXPECT_FALSE(pic->IsAnimated());
    EXPECT_EQ(pic->GetFrameCount(), 0);
    EXPECT_TRUE(pic->Draw());
    EXPECT_EQ(At(pic->CanvasImage(), 2, 2), wxColour(0, 0, 255));
    pic->SetBkColor(wxColour(9, 9, 9));
    EXPECT_EQ(At(pic->CanvasImage(), 2, 2), wxColour(9, 9, 9));  // filled; shown at the next paint
}

TEST_F(PictureExTest, FailedAndPartialLoads) {
    EXPECT_FALSE(Load(Writer(8, 8, kPalette).Comment("no image").Trailer().Data()));
    EXPECT_FALSE(pic->Prepared());
    EXPECT_FALSE(pic->Draw());
    EXPECT_FALSE(Load(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));

    // A cut-off third frame: the two before it play.
    Bytes full = Writer(8, 8, kPalette)
                     .Solid(0, 0, 8, 8, 1)
                     .Solid(0, 0, 8, 8, 2)
                     .Solid(0, 0, 8, 8, 3)
                     .Trailer()
                     .Data();
    ASSERT_TRUE(Load(Bytes(full.begin(), full.end() - 2)));
    EXPECT_EQ(pic->GetFrameCount(), 2);

    // A PNG is a still at its pixel size.
    wxImage png(30, 20);
    png.SetRGB(wxRect(0, 0, 30, 20), 0, 128, 0);
    wxMemoryOutputStream out;
    ASSERT_TRUE(png.SaveFile(out, wxBITMAP_TYPE_PNG));
    Bytes data(out.GetLength());
    out.CopyTo(data.data(), data.size());
    ASSERT_TRUE(Load(data));
    EXPECT_FALSE(pic->IsGif());
    EXPECT_EQ(pic->GetSize(), wxSize(30, 20));
    EXPECT_TRUE(pic->Draw());
    EXPECT_EQ(At(pic->CanvasImage(), 29, 19), wxColour(0, 128, 0));

    pic->Unload();
    EXPECT_EQ(pic->GetBkColor(), wxColour(255, 255, 255));
    EXPECT_FALSE(pic->Prepared());
}

TEST_F(PictureExTest, DestroyingTheWindowStopsTheAnimation) {
    ASSERT_TRUE(Load(ThreeFrames()));
    pic->Draw();
    ASSERT_TRUE(PumpUntil([&] { return pic->IsAnimating(); }, 3000));
    pic->Destroy();  // joins the thread; its queued repaints find no window
    PumpFor(50);
}

}  // namespace
}  // namespace orvi::softphone

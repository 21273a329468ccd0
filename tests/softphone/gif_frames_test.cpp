// The animated picture's GIF walker and compositor, on GIF data built block by block.
#include "softphone/core/gif_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "softphone/core/gif_writer.h"

namespace orvi::softphone {
namespace {

using gifw::Bytes;
using gifw::Writer;

const Bytes kPalette = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255};  // white black red blue

GifWalk Walk(const Bytes& b) {
    return WalkGif(b.data(), b.size());
}

TEST(GifWalker, CountsGraphicBlocksAndCutsFrames) {
    // No image: nothing to show.
    Bytes none = Writer(8, 8, kPalette).Loop().Comment("x").Trailer().Data();
    EXPECT_TRUE(Walk(none).isGif);
    EXPECT_EQ(Walk(none).graphicBlocks, 0);

    // One image: a still, no frames cut.
    Bytes one = Writer(8, 8, kPalette).Control(10, 0).Solid(0, 0, 8, 8, 1).Trailer().Data();
    GifWalk w1 = Walk(one);
    EXPECT_EQ(w1.graphicBlocks, 1);
    EXPECT_TRUE(w1.frames.empty());
    EXPECT_EQ(w1.width, 8);
    EXPECT_EQ(w1.globalTableSize, 12u);

    // Three images; the second has no control extension, the third a comment between
    // its control extension and its image, which stays inside its frame.
    Writer three(20, 10, kPalette, /*v87a=*/true);
    three.Loop().Control(25, 2).Solid(1, 2, 3, 4, 1).Solid(5, 0, 2, 2, 2);
    three.Control(3, 3, 0).Comment("inside").Solid(0, 0, 20, 10, 3).Trailer();
    GifWalk w3 = Walk(three.Data());
    ASSERT_EQ(w3.graphicBlocks, 3);
    ASSERT_EQ(w3.frames.size(), 3u);
    struct Expect {
        int left, top, w, h, delay, disposal;
    } expect[] = {{1, 2, 3, 4, 25, 2}, {5, 0, 2, 2, -1, 0}, {0, 0, 20, 10, 3, 3}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GifFrameData& f = w3.frames[i];
        EXPECT_EQ(f.left, expect[i].left);
        EXPECT_EQ(f.top, expect[i].top);
        EXPECT_EQ(f.width, expect[i].w);
        EXPECT_EQ(f.height, expect[i].h);
        EXPECT_EQ(f.delay, expect[i].delay);
        EXPECT_EQ(f.disposal, expect[i].disposal);
        // Header, screen and table of the file, the frame's blocks, the trailer.
        ASSERT_GT(f.gif.size(), 13u + 12u + 1u);
        EXPECT_TRUE(std::equal(f.gif.begin(), f.gif.begin() + 25, three.Data().begin()));
        EXPECT_EQ(f.gif.back(), 0x3B);
        // Each frame's GIF walks as one graphic block of its own.
        EXPECT_EQ(Walk(f.gif).graphicBlocks, 1);
    }
    const std::string third(w3.frames[2].gif.begin(), w3.frames[2].gif.end());
    EXPECT_NE(third.find("inside"), std::string::npos);
    EXPECT_EQ(std::string(w3.frames[0].gif.begin(), w3.frames[0].gif.end()).find("NETSCAPE"),
              std::string::npos);
}

TEST(GifWalker, TruncatedAndOddDataKeepsWhatCameBefore) {
    Writer w(8, 8, kPalette);
    w.Control(10, 0)
        .Solid(0, 0, 8, 8, 1)
        .Control(10, 0)
        .Solid(0, 0, 8, 8, 2)
        .Control(10, 0)
        .Solid(0, 0, 8, 8, 3);
    Bytes full = w.Trailer().Data();
    // The third image's sub-block chain loses its closing zero byte and the trailer.
    Bytes cut(full.begin(), full.end() - 2);
    GifWalk t = Walk(cut);
    EXPECT_EQ(t.graphicBlocks, 2);
    EXPECT_EQ(t.frames.size(), 2u);

    // Every length of the file: never a read past the end, never more frames than whole.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        GifWalk p = WalkGif(full.data(), n);
        EXPECT_LE(p.frames.size(), 3u);
        for (const auto& f : p.frames) EXPECT_EQ(Walk(f.gif).graphicBlocks, 1);
    }

    struct Case {
        const char* what;
        Bytes data;
        bool isGif;
        int blocks;
    } cases[] = {
        {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, false, 0},
        {"short header", {'G', 'I', 'F', '8', '9', 'a', 1, 0}, false, 0},
        {"table past the end", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3}, true, 0},
        {"unknown extension ends the walk",
         Writer(4, 4, kPalette).Solid(0, 0, 4, 4, 1).Raw({0x21, 0x77, 0x00}).Solid(0, 0, 4, 4, 2).Data(),
         true, 1},
        {"control extension without image",
         Writer(4, 4, kPalette).Solid(0, 0, 4, 4, 1).Control(5, 0).Trailer().Data(), true, 1},
        {"image descriptor cut", Writer(4, 4, kPalette).Solid(0, 0, 4, 4, 1).Raw({0x2C, 0, 0, 0}).Data(),
         true, 1},
        {"plain text counts, gives no frame",
         Writer(4, 4, kPalette)
             .Raw({0x21, 0x01, 0x0C, 0, 0, 0, 0, 4, 0, 4, 0, 1, 1, 0, 0, 0x01, 'a', 0x00})
             .Solid(0, 0, 4, 4, 1)
             .Trailer()
             .Data(),
         true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GifWalk r = Walk(c.data);
        EXPECT_EQ(r.isGif, c.isGif);
        EXPECT_EQ(r.graphicBlocks, c.blocks);
    }
    EXPECT_EQ(Walk(cases[6].data).frames.size(), 1u);
}

TEST(GifWalker, SubBlockChainsAndDelayTable) {
    const Bytes chain = {2, 'a', 'b', 1, 'c', 0, 0xAA};
    EXPECT_EQ(GifSubBlocksLength(chain.data(), chain.size(), 0), 6u);
    EXPECT_EQ(GifSubBlocksLength(chain.data(), 5, 0), 0u);  // no closing zero
    EXPECT_EQ(GifSubBlocksLength(chain.data(), 2, 0), 0u);  // sub-block past the end
    EXPECT_EQ(GifSubBlocksLength(chain.data(), chain.size(), 7), 0u);

    const std::pair<int, int> delays[] = {{-1, 100}, {0, 100}, {4, 100}, {5, 50}, {25, 250}};
    for (auto [delay, ms] : delays) EXPECT_EQ(GifFrameDelayMs(delay), ms) << delay;
}

// A frame of one colour with alpha 255 (or 0 for transparent).
CompositorFrame Frame(int left, int top, int w, int h, std::uint32_t rgba, int disposal, int delay = 10) {
    CompositorFrame f;
    f.image = RgbaImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = f.image.At(x, y);
            p[0] = rgba >> 24;
            p[1] = rgba >> 16;
            p[2] = rgba >> 8;
            p[3] = rgba;
        }
    f.left = left;
    f.top = top;
    f.disposal = disposal;
    f.delay = delay;
    return f;
}

// One loop step as the animation thread runs it.
void Step(GifCompositor& c) {
    c.ShowCurrent();
    c.DisposeCurrent();
    c.Advance();
}

TEST(GifCompositor, DisposalMethodsAndTheClearAfterTheLastFrame) {
    constexpr std::uint32_t kBg = 0x102030FF, kRed = 0xFF0000FF, kBlue = 0x0000FFFF, kGreen = 0x00FF00FF;
    GifCompositor c(6, 6, Rgb{0x10, 0x20, 0x30});
    std::vector<CompositorFrame> frames;
    frames.push_back(Frame(0, 0, 6, 6, kRed, 1));        // stays
    frames.push_back(Frame(1, 1, 2, 2, kBlue, 0));       // stays
    frames.push_back(Frame(3, 3, 2, 2, kGreen, 3));      // restored afterwards
    frames.push_back(Frame(0, 0, 2, 2, kGreen, 2));      // cleared to the background afterwards
    frames.push_back(Frame(4, 0, 2, 2, 0xFFFFFF00, 0));  // wholly transparent
    c.SetFrames(std::move(frames));
    c.BeginRun();

    c.ShowCurrent();
    EXPECT_EQ(c.Canvas().Pixel(5, 5), kRed);
    c.DisposeCurrent();
    c.Advance();
    Step(c);  // blue over red
    EXPECT_EQ(c.Canvas().Pixel(1, 1), kBlue);
    c.ShowCurrent();  // green, disposal 3
    EXPECT_EQ(c.Canvas().Pixel(3, 3), kGreen);
    EXPECT_EQ(c.CurrentDelayMs(), 100);
    c.DisposeCurrent();
    EXPECT_EQ(c.Canvas().Pixel(3, 3), kRed);  // what lay under it
    c.Advance();
    c.ShowCurrent();  // green, disposal 2
    EXPECT_EQ(c.Canvas().Pixel(0, 0), kGreen);
    c.DisposeCurrent();
    EXPECT_EQ(c.Canvas().Pixel(0, 0), kBg);
    EXPECT_EQ(c.Canvas().Pixel(1, 1), kBg);
    EXPECT_EQ(c.Canvas().Pixel(2, 2), kBlue);  // outside the frame: kept
    c.Advance();
    c.ShowCurrent();  // transparent: nothing changes
    EXPECT_EQ(c.Canvas().Pixel(4, 0), kRed);
    c.DisposeCurrent();
    c.Advance();  // after the last frame: all background, back to the first
    EXPECT_EQ(c.Current(), 0u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(c.Canvas().Pixel(x, y), kBg);

    // A run that starts on a disposal-2 frame clears its rectangle first.
    c.SetCurrent(3);
    c.ShowCurrent();
    c.SetBackground(Rgb{0, 0, 0});
    c.SetCurrent(3);
    c.BeginRun();
    EXPECT_EQ(c.Canvas().Pixel(0, 0), 0x000000FFu);
}

}  // namespace
}  // namespace orvi::softphone

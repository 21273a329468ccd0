// Arbitrary bytes as a GIF file: walked block by block and cut into frames; every frame
// must walk again as exactly one graphic block, and the frames (with their declared
// sizes, kept small) play through the compositor.
#include <cstdint>
#include <cstdlib>

#include "softphone/core/gif_frames.h"

using namespace orvi::softphone;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const GifWalk walk = WalkGif(data, size);
    if (!walk.isGif && (walk.graphicBlocks || !walk.frames.empty())) std::abort();
    if (walk.graphicBlocks < 2 && !walk.frames.empty()) std::abort();
    if (walk.frames.size() > static_cast<std::size_t>(walk.graphicBlocks)) std::abort();
    std::vector<CompositorFrame> frames;
    for (const GifFrameData& f : walk.frames) {
        if (f.gif.size() < 13 + walk.globalTableSize + 1 || f.gif.back() != 0x3B) std::abort();
        const GifWalk again = WalkGif(f.gif.data(), f.gif.size());
        if (again.graphicBlocks != 1 || again.width != walk.width) std::abort();
        if (f.disposal < 0 || f.disposal > 7) std::abort();
        CompositorFrame c;
        c.image = RgbaImage(f.width % 64, f.height % 64);
        c.left = f.left % 128;
        c.top = f.top % 128;
        c.delay = f.delay;
        c.disposal = f.disposal;
        frames.push_back(std::move(c));
    }
    GifCompositor comp(walk.width % 96, walk.height % 96, Rgb{});
    comp.SetFrames(std::move(frames));
    comp.BeginRun();
    for (std::size_t i = 0; i < 2 * comp.FrameCount(); ++i) {
        comp.ShowCurrent();
        if (comp.CurrentDelayMs() < 50) std::abort();
        comp.DisposeCurrent();
        comp.Advance();
    }
    return 0;
}

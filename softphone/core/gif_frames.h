#pragma once
// The animated picture's GIF side without a window: the block walker that cuts an
// animated GIF into one small GIF per frame (each decoded once by the toolkit's image
// handlers), and the compositor that plays the decoded frames into one RGBA canvas
// (offsets, transparency, disposal, delays, the clear after the last frame).
//
// The walker reads the GIF block structure only (GIF89a, also for 87a files); it never
// decodes image data. Every field it reads is checked against the end of the data: a
// block that would run past it is invalid, and the walk ends there with the frames cut
// before it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "softphone/core/control_logic.h"

namespace orvi::softphone {

// The kinds of block at a read position.
enum class GifBlockKind { Application, Comment, GraphicControl, PlainText, Image, Trailer, Unrecognised };

struct GifBlock {
    GifBlockKind kind = GifBlockKind::Unrecognised;
    // Length in bytes; 0 when the block is invalid (runs past the data or is unrecognised).
    std::size_t length = 0;
};

// The length of the sub-block chain at pos (each sub-block 1 + its size byte, plus the
// closing zero byte); 0 when the chain runs past the end of the data.
std::size_t GifSubBlocksLength(const std::uint8_t* data, std::size_t size, std::size_t pos);
// The block at pos and its length.
GifBlock ClassifyGifBlock(const std::uint8_t* data, std::size_t size, std::size_t pos);

// One frame cut from an animated GIF.
struct GifFrameData {
    std::vector<std::uint8_t> gif;  // header, screen descriptor, global table, the frame's blocks, trailer
    int left = 0, top = 0;          // offset on the logical screen
    int width = 0, height = 0;      // from the image descriptor
    int delay = -1;                 // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;               // 0..7
};

struct GifWalk {
    bool isGif = false;                // "GIF87a" or "GIF89a" with a whole screen descriptor
    int width = 0, height = 0;         // logical screen
    std::size_t globalTableSize = 0;   // bytes
    int graphicBlocks = 0;             // images and plain-text blocks found
    std::vector<GifFrameData> frames;  // cut only when there are two or more graphic blocks
};

// True when the data starts with "GIF87a" or "GIF89a".
bool LooksLikeGif(const std::uint8_t* data, std::size_t size);
// Walks the data: the screen, the count of graphic blocks and, for two or more, the frames.
GifWalk WalkGif(const std::uint8_t* data, std::size_t size);

// How long a frame stays: delay x 10 ms from 5 hundredths up, otherwise (0 to 4, or no
// delay) 100 ms.
int GifFrameDelayMs(int delay);

// An RGBA picture, rows top to bottom, 4 bytes a pixel.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
    std::uint8_t* At(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* At(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
    std::uint32_t Pixel(int x, int y) const;  // 0xRRGGBBAA
};

// A decoded frame as the compositor draws it: its picture (pixels with alpha 0 are
// transparent) at its offset.
struct CompositorFrame {
    RgbaImage image;
    int left = 0, top = 0;
    int delay = -1;
    int disposal = 0;
};

// Plays frames into one canvas, one step at a time, so that the animation thread and
// tests drive the same steps; it keeps no time of its own.
class GifCompositor {
public:
    GifCompositor() = default;
    GifCompositor(int width, int height, Rgb background);

    void SetFrames(std::vector<CompositorFrame> frames) { frames_ = std::move(frames); }
    std::size_t FrameCount() const { return frames_.size(); }
    // Fills the whole canvas with the colour, which disposal 2 and the loop's end use.
    void SetBackground(Rgb colour);
    Rgb Background() const { return background_; }
    // Fills the whole canvas with a colour, the background staying as it is.
    void FillCanvas(Rgb colour);

    // Before the first frame of a run: disposal 2 clears the current frame's rectangle,
    // a pending disposal 3 restores what was saved.
    void BeginRun();
    // Shows the current frame: saves what lies under it for disposal 3, draws it.
    void ShowCurrent();
    // The current frame's time on screen.
    int CurrentDelayMs() const;
    // Disposes of the current frame (2: background, 3: restore, others: leave).
    void DisposeCurrent();
    // Next frame; after the last one the whole canvas is cleared to the background.
    void Advance();

    std::size_t Current() const { return current_; }
    void SetCurrent(std::size_t index) { current_ = index; }
    const RgbaImage& Canvas() const { return canvas_; }

private:
    void FillRect(int x, int y, int w, int h);
    void Restore();

    RgbaImage canvas_;
    Rgb background_;
    std::vector<CompositorFrame> frames_;
    std::size_t current_ = 0;
    bool saved_ = false;
    RgbaImage save_;
    int saveX_ = 0, saveY_ = 0;
};

}  // namespace orvi::softphone

/*
 * Splits an animated GIF into single-frame GIFs and composes decoded frames onto one canvas.
 * WalkGif steps from block to block using lengths from ClassifyGifBlock, where a zero length ends
 * the walk. GifCompositor shares the canvas, the current index and one saved rectangle between its
 * steps. A frame is shown, held for its delay, disposed of and then advanced past; disposal must
 * come before Advance, because both work on the current index.
 */
#include "softphone/core/gif_frames.h"

#include <algorithm>
#include <cstring>

namespace orvi::softphone {

namespace {

// Little-endian, as GIF stores its numbers: bytes 0x2C 0x01 give 300. The caller must have checked
// that two bytes are there.
int U16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// 3 x 2^(n+1) bytes when the flag (bit 7) of the packed byte is set.
std::size_t ColourTableSize(std::uint8_t packed) {
    // The low three bits hold the exponent less one: 0x80 gives 2 colours or 6 bytes, 0x87 gives
    // 256 colours or 768 bytes.
    return (packed & 0x80) ? 3u * (1u << ((packed & 0x07) + 1)) : 0u;
}

constexpr std::size_t kScreenEnd = 13;  // header (6) + logical screen descriptor (7)

// A block of `fixed` bytes followed by a sub-block chain; 0 when it runs past the data.
std::size_t WithSubBlocks(const std::uint8_t* data, std::size_t size, std::size_t pos, std::size_t fixed) {
    // Comparing with size - pos rather than adding to pos avoids overflow, but it needs pos <=
    // size.
    if (fixed > size - pos) return 0;
    const std::size_t chain = GifSubBlocksLength(data, size, pos + fixed);
    return chain ? fixed + chain : 0;
}

// One graphic block found by the walk: [start, end) with its image or plain-text block.
struct GraphicBlock {
    std::size_t start = 0, end = 0;
    std::size_t control = SIZE_MAX;  // the graphic control extension, when there is one
    std::size_t image = SIZE_MAX;    // the image block (none for a plain-text block)
};

// Finds the next graphic block from pos; false when there is none (an unrecognised or
// invalid block, or the trailer, came first).
bool NextGraphicBlock(const std::uint8_t* data, std::size_t size, std::size_t& pos, GraphicBlock& out) {
    // Clears what an earlier call found, so control and image cannot carry over from the previous
    // block.
    out = GraphicBlock();
    for (;;) {
        if (pos >= size) return false;
        const GifBlock b = ClassifyGifBlock(data, size, pos);
        if (b.length == 0 || b.kind == GifBlockKind::Trailer || b.kind == GifBlockKind::Unrecognised)
            return false;
        // Skipped before a graphic block starts, so these bytes belong to no frame; the non-zero
        // length guarantees progress.
        if (b.kind == GifBlockKind::Application || b.kind == GifBlockKind::Comment) {
            pos += b.length;
            continue;
        }
        out.start = pos;
        if (b.kind == GifBlockKind::Image || b.kind == GifBlockKind::PlainText) {
            if (b.kind == GifBlockKind::Image) out.image = pos;
            pos += b.length;
            out.end = pos;
            return true;
        }
        // A graphic control extension: the blocks after it up to its image or plain text.
        out.control = pos;
        pos += b.length;
        // Whatever lies between the control and its image, comments included, stays inside [start,
        // end) and is copied with the frame. A second control met here does not replace the first
        // in out.control.
        for (;;) {
            if (pos >= size) return false;
            const GifBlock n = ClassifyGifBlock(data, size, pos);
            if (n.length == 0 || n.kind == GifBlockKind::Trailer || n.kind == GifBlockKind::Unrecognised)
                return false;
            if (n.kind == GifBlockKind::Image) out.image = pos;
            pos += n.length;
            if (n.kind == GifBlockKind::Image || n.kind == GifBlockKind::PlainText) {
                out.end = pos;
                return true;
            }
        }
    }
}

}  // namespace

std::size_t GifSubBlocksLength(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    std::size_t p = pos;
    for (;;) {
        if (p >= size) return 0;  // the chain has no closing zero byte inside the data
        const std::uint8_t n = data[p];
        if (n == 0) return p + 1 - pos;
        // The count byte and its n data bytes need n + 1 bytes, hence >= and not >. For 02 AA BB
        // 00 the loop goes from 0 to 3 and returns 4, closing zero included.
        if (n >= size - p) return 0;  // the sub-block's bytes run past the end
        p += 1 + n;
    }
}

GifBlock ClassifyGifBlock(const std::uint8_t* data, std::size_t size, std::size_t pos) {
    GifBlock b;
    if (!data || pos >= size) return b;
    const std::uint8_t first = data[pos];
    if (first == 0x3B) return {GifBlockKind::Trailer, 1};
    if (first == 0x2C) {
        b.kind = GifBlockKind::Image;
        // The packed byte at offset 9 may be read only once the ten descriptor bytes are known to
        // be present.
        if (10 > size - pos) return b;
        const std::size_t table = ColourTableSize(data[pos + 9]);
        if (10 + table + 1 > size - pos) return b;
        // The extra byte is the LZW minimum code size, which sits between the local colour table
        // and the sub-blocks.
        b.length = WithSubBlocks(data, size, pos, 10 + table + 1);
        return b;
    }
    if (first != 0x21 || size - pos < 2) return b;
    switch (data[pos + 1]) {
        case 0xFF:
            b.kind = GifBlockKind::Application;
            b.length = WithSubBlocks(data, size, pos, 14);
            break;
        case 0xFE:
            b.kind = GifBlockKind::Comment;
            b.length = WithSubBlocks(data, size, pos, 2);
            break;
        case 0xF9:
            b.kind = GifBlockKind::GraphicControl;
            // A graphic control has a fixed size, its closing zero included, so no chain is
            // followed.
            b.length = 8 <= size - pos ? 8 : 0;
            break;
        case 0x01:
            b.kind = GifBlockKind::PlainText;
            b.length = WithSubBlocks(data, size, pos, 15);
            break;
        default:
            break;
    }
    return b;
}

bool LooksLikeGif(const std::uint8_t* data, std::size_t size) {
    return data && size >= 6 && std::memcmp(data, "GIF", 3) == 0 &&
           (std::memcmp(data + 3, "87a", 3) == 0 || std::memcmp(data + 3, "89a", 3) == 0);
}

GifWalk WalkGif(const std::uint8_t* data, std::size_t size) {
    GifWalk w;
    if (!LooksLikeGif(data, size) || size < kScreenEnd) return w;
    w.isGif = true;
    w.width = U16(data + 6);
    w.height = U16(data + 8);
    w.globalTableSize = ColourTableSize(data[10]);
    if (w.globalTableSize > size - kScreenEnd) return w;  // no block can follow
    const std::size_t first = kScreenEnd + w.globalTableSize;

    GraphicBlock g;
    // The first pass only counts. With fewer than two graphic blocks the result has its size and
    // count but no frames. Plain-text blocks count too, so one image plus one text block still
    // yields a single frame.
    for (std::size_t pos = first; NextGraphicBlock(data, size, pos, g);) ++w.graphicBlocks;
    if (w.graphicBlocks < 2) return w;

    for (std::size_t pos = first; NextGraphicBlock(data, size, pos, g);) {
        if (g.image == SIZE_MAX) continue;  // a plain-text block gives no frame
        GifFrameData f;
        if (g.control != SIZE_MAX) {
            f.delay = U16(data + g.control + 4);
            // Disposal is in bits 2 to 4: a packed byte of 0x09 gives 2. The walk has already
            // checked the control's full length, so these reads stay inside the data.
            f.disposal = (data[g.control + 3] >> 2) & 0x07;
        }
        const std::uint8_t* d = data + g.image;
        f.left = U16(d + 1);
        f.top = U16(d + 3);
        f.width = U16(d + 5);
        f.height = U16(d + 7);
        f.gif.reserve(first + (g.end - g.start) + 1);
        // Each frame gets the header, screen descriptor and global colour table, then its own
        // blocks and a trailer, so it can be decoded alone. Its left and top still refer to the
        // full canvas.
        f.gif.assign(data, data + first);
        f.gif.insert(f.gif.end(), data + g.start, data + g.end);
        f.gif.push_back(0x3B);
        w.frames.push_back(std::move(f));
    }
    return w;
}

int GifFrameDelayMs(int delay) {
    // The delay is in hundredths of a second: 5 gives 50 ms, while 0 to 4 give 100 ms.
    return delay >= 5 ? delay * 10 : 100;
}

std::uint32_t RgbaImage::Pixel(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    // Red ends up in the top byte. The casts come before the shifts because a promoted int could
    // not hold a red of 128 or more shifted by 24.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// ---- compositor ----

GifCompositor::GifCompositor(int width, int height, Rgb background)
    : canvas_(std::max(width, 0), std::max(height, 0)), background_(background) {
    SetBackground(background);
}

void GifCompositor::SetBackground(Rgb colour) {
    background_ = colour;
    FillRect(0, 0, canvas_.width, canvas_.height);
}

void GifCompositor::FillCanvas(Rgb colour) {
    // FillRect paints with background_, so the colour is swapped in for one fill and put back;
    // later disposals still use the old background.
    const Rgb keep = background_;
    background_ = colour;
    FillRect(0, 0, canvas_.width, canvas_.height);
    background_ = keep;
}

void GifCompositor::FillRect(int x, int y, int w, int h) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The right edge comes from the unclipped x: x = -5 with w = 20 fills columns 0 to 14.
    const int x1 = std::min(x + w, canvas_.width), y1 = std::min(y + h, canvas_.height);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            std::uint8_t* p = canvas_.At(xx, yy);
            p[0] = background_.r;
            p[1] = background_.g;
            p[2] = background_.b;
            p[3] = 255;
        }
}

void GifCompositor::Restore() {
    if (!saved_) return;
    for (int y = 0; y < save_.height; ++y)
        for (int x = 0; x < save_.width; ++x) {
            const int cx = saveX_ + x, cy = saveY_ + y;
            if (cx < 0 || cy < 0 || cx >= canvas_.width || cy >= canvas_.height) continue;
            std::memcpy(canvas_.At(cx, cy), save_.At(x, y), 4);
        }
    // A saved area is used once; a second Restore does nothing until ShowCurrent saves again.
    saved_ = false;
    save_ = RgbaImage();
}

// Undoes the current frame before a run starts, in case it was left on the canvas. An index past
// the end is first reset to 0.
void GifCompositor::BeginRun() {
    if (current_ >= frames_.size()) current_ = 0;
    if (frames_.empty()) return;
    const CompositorFrame& f = frames_[current_];
    if (f.disposal == 2)
        FillRect(f.left, f.top, f.image.width, f.image.height);
    else if (saved_ && f.disposal == 3)
        Restore();
}

void GifCompositor::ShowCurrent() {
    if (current_ >= frames_.size()) return;
    const CompositorFrame& f = frames_[current_];
    // The pixels under the frame must be saved before it is drawn, or Restore would bring back the
    // frame itself.
    if (f.disposal == 3) {
        save_ = RgbaImage(f.image.width, f.image.height);
        saveX_ = f.left;
        saveY_ = f.top;
        for (int y = 0; y < f.image.height; ++y)
            for (int x = 0; x < f.image.width; ++x) {
                const int cx = f.left + x, cy = f.top + y;
                if (cx < 0 || cy < 0 || cx >= canvas_.width || cy >= canvas_.height) continue;
                std::memcpy(save_.At(x, y), canvas_.At(cx, cy), 4);
            }
        saved_ = true;
    }
    for (int y = 0; y < f.image.height; ++y)
        for (int x = 0; x < f.image.width; ++x) {
            const int cx = f.left + x, cy = f.top + y;
            if (cx < 0 || cy < 0 || cx >= canvas_.width || cy >= canvas_.height) continue;
            const std::uint8_t* s = f.image.At(x, y);
            if (s[3] == 0) continue;  // transparent
            std::uint8_t* d = canvas_.At(cx, cy);
            const unsigned a = s[3];
            // Blends by alpha: source 200 over 100 at alpha 128 gives (25600 + 12700) / 255 = 150.
            // Alpha 255 copies the source exactly.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a)) / 255);
            d[3] = 255;
        }
}

int GifCompositor::CurrentDelayMs() const {
    return current_ < frames_.size() ? GifFrameDelayMs(frames_[current_].delay) : 100;
}

// Disposal values other than 2 and 3 leave the frame in place for the next one to draw over.
void GifCompositor::DisposeCurrent() {
    if (current_ >= frames_.size()) return;
    const CompositorFrame& f = frames_[current_];
    if (f.disposal == 2)
        FillRect(f.left, f.top, f.image.width, f.image.height);
    else if (f.disposal == 3)
        Restore();
}

void GifCompositor::Advance() {
    if (frames_.empty()) return;
    if (++current_ >= frames_.size()) {
        current_ = 0;
        // Each loop starts on a plain background, whatever the last frame's disposal left.
        FillRect(0, 0, canvas_.width, canvas_.height);
    }
}

}  // namespace orvi::softphone

#pragma once
// A small GIF writer, block by block: the skin generator writes the animations with it,
// and the tests build their GIF data with it (including blocks in unusual places and
// cut-off files). Header only and without dependencies, so that the generator can
// include it alone.
//
// Image data is written without compression gain: every pixel is one literal code, and a
// clear code follows often enough that the code width never grows. Any decoder reads it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvi::softphone::gifw {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Splits bytes into sub-blocks of at most 255 and closes the chain with a zero byte.
inline void PutSubBlocks(Bytes& out, const Bytes& data) {
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
}

// The LZW stream (minimum code size byte excluded) of colour indices below 2^minCodeSize.
inline Bytes LiteralLzw(const std::vector<std::uint8_t>& indices, int minCodeSize) {
    const int width = minCodeSize + 1;
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    // After a clear the table grows by one entry per code from the second on; the width
    // would grow when it reaches 2^width, so clear again well before.
    const std::size_t run = (1u << width) - clear - 3;
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    auto put = [&](unsigned code) {
        acc |= code << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % run == 0) put(clear);
        put(indices[i]);
    }
    put(end);
    if (bits) out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    return out;
}

// Table size bits n for `colours` entries (2^(n+1) >= colours).
inline int TableBits(std::size_t colours) {
    int n = 0;
    while ((std::size_t(2) << n) < colours && n < 7) ++n;
    return n;
}

class Writer {
public:
    // Header and logical screen; `palette` (RGB triples) becomes the global table when
    // not empty, padded to its power of two.
    Writer(int width, int height, const Bytes& palette, bool v87a = false) {
        const char* sig = v87a ? "GIF87a" : "GIF89a";
        out_.assign(sig, sig + 6);
        PutU16(out_, width);
        PutU16(out_, height);
        if (palette.empty()) {
            out_.push_back(0x00);
        } else {
            bits_ = TableBits(palette.size() / 3);
            out_.push_back(static_cast<std::uint8_t>(0x80 | (bits_ << 4) | bits_));
        }
        out_.push_back(0);  // background colour index
        out_.push_back(0);  // aspect
        if (!palette.empty()) {
            Bytes table = palette;
            table.resize(3u * (2u << bits_), 0);
            out_.insert(out_.end(), table.begin(), table.end());
        }
    }

    // The application extension that asks players to loop.
    Writer& Loop() {
        const char id[] = "NETSCAPE2.0";
        out_.insert(out_.end(), {0x21, 0xFF, 0x0B});
        out_.insert(out_.end(), id, id + 11);
        out_.insert(out_.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
        return *this;
    }
    Writer& Comment(const std::string& text) {
        out_.insert(out_.end(), {0x21, 0xFE});
        PutSubBlocks(out_, Bytes(text.begin(), text.end()));
        return *this;
    }
    // A graphic control extension: delay in hundredths, disposal 0..7, a transparent index or -1.
    Writer& Control(int delay, int disposal, int transparent = -1) {
        out_.insert(out_.end(), {0x21, 0xF9, 0x04});
        out_.push_back(static_cast<std::uint8_t>(((disposal & 7) << 2) | (transparent >= 0 ? 1 : 0)));
        PutU16(out_, delay);
        out_.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0));
        out_.push_back(0);
        return *this;
    }
    // An image of w x h colour indices at (left, top), with the global table.
    Writer& Image(int left, int top, int w, int h, const std::vector<std::uint8_t>& indices) {
        out_.push_back(0x2C);
        PutU16(out_, left);
        PutU16(out_, top);
        PutU16(out_, w);
        PutU16(out_, h);
        out_.push_back(0x00);
        const int minCode = std::max(2, bits_ + 1);
        out_.push_back(static_cast<std::uint8_t>(minCode));
        PutSubBlocks(out_, LiteralLzw(indices, minCode));
        return *this;
    }
    // An image of one colour.
    Writer& Solid(int left, int top, int w, int h, std::uint8_t index) {
        return Image(left, top, w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, index));
    }
    Writer& Raw(const Bytes& bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Writer& Trailer() {
        out_.push_back(0x3B);
        return *this;
    }
    const Bytes& Data() const { return out_; }

private:
    Bytes out_;
    int bits_ = 0;
};

}  // namespace orvi::softphone::gifw

/*
 * Recognises a picture by its leading bytes, reads its size without decoding the pixels, and keeps
 * the encoded bytes with an optional decoded object. Loading from a path reads the file and passes
 * it to the in-memory load, which sniffs first, then calls the installed decoder, and fills the
 * image only when both succeed. The decoder is process-wide state behind a mutex, so an image
 * loaded before one is installed has no native object. The built-in GIF is generated once in
 * memory and loaded through the same route.
 */
#include "messenger/core/persist/image.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/paths.h"

namespace orvi {

namespace {

// Created on the first call, so a decoder can be installed even from another file's static
// initialiser.
std::mutex& DecoderMutex() {
    static std::mutex m;
    return m;
}

ImageDecoder& Decoder() {
    static ImageDecoder d;
    return d;
}

// The casts to unsigned char matter where char is signed: a byte of 0x80 or more would otherwise
// sign-extend into the upper bits. The caller checks that both bytes exist.
std::uint32_t Be16(const std::string& b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
           static_cast<unsigned char>(b[at + 1]);
}

std::uint32_t Be32(const std::string& b, std::size_t at) { return (Be16(b, at) << 16) | Be16(b, at + 2); }

std::uint32_t Le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}

std::int32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::int32_t>(Le16(b, at) | (Le16(b, at + 2) << 16));
}

// Walks the segments after the two-byte start marker until a frame header gives the size. The loop
// bound keeps reads up to b[i + 8] inside the buffer. The length counts its own two bytes but not
// the marker: FF E0 00 10 at offset 2 gives 16, so the next marker is at 2 + 2 + 16 = 20.
bool SniffJpeg(const std::string& b, int& w, int& h) {
    std::size_t i = 2;
    while (i + 9 < b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) return false;
        unsigned char marker = static_cast<unsigned char>(b[i + 1]);
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        std::uint32_t len = Be16(b, i + 2);
        if (len < 2) return false;
        // C4, C8 and CC lie within the frame header range but carry no picture size.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // A precision byte sits at i + 4, then height comes before width.
            h = static_cast<int>(Be16(b, i + 5));
            w = static_cast<int>(Be16(b, i + 7));
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // image data before any frame header
        i += 2 + len;
    }
    return false;
}

}  // namespace

// The outputs are reset first and written only at the end, so every failure reports None with size
// 0 x 0.
bool SniffImage(const std::string& b, ImageFormat& format, int& width, int& height) {
    format = ImageFormat::None;
    width = height = 0;
    int w = 0, h = 0;
    ImageFormat f = ImageFormat::None;
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
        std::uint32_t uw = Be32(b, 16), uh = Be32(b, 20);
        if (uw > 0x7fffffff || uh > 0x7fffffff) return false;
        w = static_cast<int>(uw);
        h = static_cast<int>(uh);
        f = ImageFormat::Png;
    } else if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        w = static_cast<int>(Le16(b, 6));
        h = static_cast<int>(Le16(b, 8));
        f = ImageFormat::Gif;
    } else if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
               static_cast<unsigned char>(b[2]) == 0xFF) {
        if (!SniffJpeg(b, w, h)) return false;
        f = ImageFormat::Jpeg;
    } else if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        std::int32_t bw = Le32(b, 18), bh = Le32(b, 22);
        // Negating INT32_MIN would overflow, so it is refused before the sign is dropped; a
        // negative BMP height only means that the rows run top-down.
        if (bh == INT32_MIN) return false;
        w = bw;
        h = bh < 0 ? -bh : bh;
        f = ImageFormat::Bmp;
    } else {
        return false;
    }
    if (w <= 0 || h <= 0) return false;
    format = f;
    width = w;
    height = h;
    return true;
}

void SetImageDecoder(ImageDecoder decoder) {
    std::lock_guard<std::mutex> lock(DecoderMutex());
    Decoder() = std::move(decoder);
}

bool CImage::Load(const std::string& path) {
    Destroy();
    std::string bytes;
    if (path.empty() || !ReadFile(path, bytes)) return false;
    return LoadFromMemory(bytes);
}

bool CImage::LoadFromMemory(const std::string& bytes) {
    Destroy();
    ImageFormat f;
    int w, h;
    if (!SniffImage(bytes, f, w, h)) return false;
    // The decoder is copied under the lock and run outside it, so a slow decode does not hold up
    // other threads and a decoder may itself load an image.
    ImageDecoder decoder;
    {
        std::lock_guard<std::mutex> lock(DecoderMutex());
        decoder = Decoder();
    }
    std::shared_ptr<const void> native;
    if (decoder) {
        native = decoder(bytes);
        if (!native) return false;
    }
    // Nothing is stored before this point, so a failed sniff or decode leaves the image null after
    // the Destroy above.
    format_ = f;
    width_ = w;
    height_ = h;
    bytes_ = std::make_shared<const std::string>(bytes);
    native_ = std::move(native);
    return true;
}

void CImage::Destroy() {
    format_ = ImageFormat::None;
    width_ = height_ = 0;
    bytes_.reset();
    native_.reset();
}

// The shared empty string gives a null image something valid to refer to; otherwise the reference
// lasts only while this picture's bytes are held.
const std::string& CImage::Bytes() const {
    static const std::string empty;
    return bytes_ ? *bytes_ : empty;
}

void CImage::Swap(CImage& other) noexcept {
    std::swap(format_, other.format_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    bytes_.swap(other.bytes_);
    native_.swap(other.native_);
}

// ---------------------------------------------------------------------------------------
// The built-in animated picture: a 16 x 16 busy indicator of eight frames, a dot going
// round a ring. Drawn here rather than shipped as a file so that nobody can swap it.

namespace {

// LZW with a fixed 3-bit code size: a clear code before every two pixels keeps the
// table from growing. Larger than real compression, and plain to check.
void AppendImageData(std::string& out, const std::vector<std::uint8_t>& pixels) {
    const unsigned clear = 4, end = 5;
    std::vector<std::uint8_t> data;
    std::uint32_t acc = 0;
    int bits = 0;
    // Packs codes from the lowest bit up and carries the remainder over. Clear, 0, 0 makes 9 bits:
    // the byte 0x04 goes out and one bit waits for the next code.
    auto emit = [&](unsigned code) {
        acc |= code << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(static_cast<std::uint8_t>(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Codes 0 to 3 are pixel colours, which is why clear is 4 and end is 5.
        if (i % 2 == 0) emit(clear);
        emit(pixels[i]);
    }
    emit(end);
    if (bits > 0) data.push_back(static_cast<std::uint8_t>(acc & 0xff));
    out.push_back(2);  // minimum code size
    // Each sub-block starts with its length in one byte, hence the limit of 255; the zero pushed
    // after the loop ends the list. A 16 x 16 frame takes 385 codes, or 1155 bits, and so fits one
    // block of 145 bytes.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(reinterpret_cast<const char*>(data.data() + i), n);
    }
    out.push_back(0);
}

std::string BuildBusyGif() {
    const int size = 16, frames = 8;
    std::string g = "GIF89a";
    auto le16 = [&](int v) {
        g.push_back(static_cast<char>(v & 0xff));
        g.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    le16(size);
    le16(size);
    g.push_back(static_cast<char>(0x81));  // global table of 4 colours
    g.push_back(0);
    g.push_back(0);
    const unsigned char palette[12] = {255, 255, 255, 200, 200, 200, 90, 120, 200, 30, 60, 150};
    g.append(reinterpret_cast<const char*>(palette), sizeof palette);
    // Loop for ever.
    g += "\x21\xff\x0bNETSCAPE2.0\x03\x01";
    // Zero bytes are appended separately because += on a literal stops at its first zero.
    le16(0);
    g.push_back(0);
    const double pi = std::acos(-1.0);
    for (int f = 0; f < frames; ++f) {
        g += "\x21\xf9\x04";
        g.push_back(0x04);  // leave the frame in place
        le16(10);           // 100 ms
        g.push_back(0);
        g.push_back(0);
        g.push_back(',');
        le16(0);
        le16(0);
        le16(size);
        le16(size);
        g.push_back(0);
        std::vector<std::uint8_t> px(size * size, 0);
        for (int k = 0; k < frames; ++k) {
            double a = 2 * pi * k / frames;
            // The centre rounds to the lower right pixel of a 2 x 2 dot, so the loops below
            // subtract 1. For k = 0 it is (13, 8), covering x 12 to 13 and y 7 to 8.
            int cx = static_cast<int>(std::lround(7.5 + 5.5 * std::cos(a)));
            int cy = static_cast<int>(std::lround(7.5 + 5.5 * std::sin(a)));
            // The current dot is darkest and the one before it is mid-toned, which shows the
            // direction. The modulo joins the ends: in frame 0 the trailing dot is k = 7.
            std::uint8_t colour = k == f ? 3 : ((k + 1) % frames == f ? 2 : 1);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    int x = cx + dx - 1, y = cy + dy - 1;
                    if (x >= 0 && x < size && y >= 0 && y < size) px[static_cast<std::size_t>(y * size + x)] = colour;
                }
        }
        AppendImageData(g, px);
    }
    g.push_back(';');
    return g;
}

}  // namespace

bool LoadGifResource(CImage& image) {
    // Built on the first call and reused; the initialisation of a local static is thread-safe.
    static const std::string gif = BuildBusyGif();
    if (gif.empty()) return false;
    return image.LoadFromMemory(gif);
}

}  // namespace orvi

#pragma once
// A picture held by a window: the encoded bytes of a PNG, GIF, JPEG or BMP file with its
// size, and (when the program has installed a decoder) the toolkit's decoded form.
// GUI-free: the windows draw from Native() or decode Bytes() themselves.
//
// A CImage belongs to one thread (its window's, the UI thread); workers build a fresh
// CImage and hand it over (see image_cache.h), never touching the window's own.

#include <functional>
#include <memory>
#include <string>

namespace orvi {

enum class ImageFormat { None, Png, Gif, Jpeg, Bmp };

class CImage {
public:
    CImage() = default;

    // Frees the current picture, then loads the file; true when it holds a picture.
    bool Load(const std::string& path);
    bool LoadFromMemory(const std::string& bytes);
    // Frees the picture.
    void Destroy();
    bool IsNull() const { return format_ == ImageFormat::None; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    ImageFormat Format() const { return format_; }
    // The encoded file bytes (empty when null).
    const std::string& Bytes() const;
    // The decoder's object (for example a wxImage), or null.
    std::shared_ptr<const void> Native() const { return native_; }
    void Swap(CImage& other) noexcept;

private:
    ImageFormat format_ = ImageFormat::None;
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const std::string> bytes_;
    std::shared_ptr<const void> native_;
};

// Reads the format and size from a file's first bytes; false when it is no picture
// of the four formats (or its size is not positive).
bool SniffImage(const std::string& bytes, ImageFormat& format, int& width, int& height);

// The program's decoder (installed by the GUI side at start): turns the bytes into the
// toolkit's object, or null when they do not decode (the image then stays empty). It may
// be called on worker threads.
using ImageDecoder = std::function<std::shared_ptr<const void>(const std::string& bytes)>;
void SetImageDecoder(ImageDecoder decoder);

// Loads the built-in animated picture (resource 285) into the image; false when the
// resource is missing or empty.
bool LoadGifResource(CImage& image);

}  // namespace orvi

#pragma once
// Drawing helpers of the skin: an off-screen DC, bitmap files (plain, stretched and
// colour-keyed) and a picture scaled into a rectangle.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <string>

namespace orvi {

// Paints into an off-screen bitmap in the target's logical coordinates and copies it to
// the target's rectangle when it goes out of scope. Without a rectangle the whole
// target (its size) is used. With copyBackground the target's pixels are copied in
// first (only where the target can be read back, such as a memory DC); otherwise the
// rectangle starts filled with the target's background colour.
class CMemDC2 : public wxMemoryDC {
public:
    explicit CMemDC2(wxDC& target, const wxRect* rect = nullptr, bool copyBackground = false);
    ~CMemDC2() override;
    const wxRect& Area() const { return rect_; }

private:
    wxDC& target_;
    wxRect rect_;
    wxBitmap bitmap_;
};

// A paint handler's body: draws into an off-screen bitmap of the window's client size
// and puts it on the window in one go.
void PaintBuffered(wxWindow* window, const std::function<void(wxDC&)>& draw);

// Registers the image formats of the skin (BMP, PNG, GIF, JPEG) once.
void EnsureImageHandlers();

// Loads an image file (a skin bitmap) at its own size into bitmap; on failure bitmap is
// left as it was. True on success.
bool LoadBitmapFile(const std::string& path, wxBitmap& bitmap);
// Draws the whole bitmap at (x, y); a width or height of 0 or less is the bitmap's own;
// other sizes are stretched. Nothing for an invalid bitmap.
void DrawBitmap(const wxBitmap& bitmap, wxDC& dc, int x, int y, int width = 0, int height = 0);
// Draws the bitmap at (x, y) at its size; pixels of the key colour (0x00BBGGRR) leave
// the destination as it was.
void DrawTransparentBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y, std::uint32_t keyColorRef);
// The bitmap with a mask of the key colour (what DrawTransparentBitmap draws).
wxBitmap KeyedBitmap(const wxBitmap& bitmap, std::uint32_t keyColorRef);

// The drawn size of a picture scaled into a rectangle: s = width / picture width; with
// fit, s becomes height / picture height when that is smaller (single precision). The
// result is truncated to whole pixels; without fit a tall picture runs past the bottom.
wxSize ImageDrawSize(int pictureWidth, int pictureHeight, int width, int height, bool fit);
// Fills the rectangle with white and draws the picture at its top-left corner at
// ImageDrawSize, clipped to the rectangle. Nothing for an invalid picture.
void DrawImageInRect(const wxImage& picture, wxDC& dc, int x, int y, int width, int height, int unused, bool fit);

}  // namespace orvi

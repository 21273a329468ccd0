/*
 * Draws through off-screen 24-bit bitmaps, and loads, keys and scales the images that go into
 * them. CMemDC2 and PaintBuffered both collect the drawing in memory and copy it over in one step:
 * the former from its destructor, the latter after its callback returns. LoadBitmapFile registers
 * the image handlers before it decodes. DrawTransparentBitmap draws what KeyedBitmap makes, and
 * DrawImageInRect takes its size from ImageDrawSize.
 */
#include "messenger/ui/draw_helpers.h"

#include <wx/dcclient.h>
#include <wx/log.h>

#include "messenger/ui/ui_util.h"

namespace orvi {

CMemDC2::CMemDC2(wxDC& target, const wxRect* rect, bool copyBackground) : target_(target) {
    rect_ = rect ? *rect : wxRect(wxPoint(0, 0), target.GetSize());
    // A bitmap needs at least one pixel each way, so an empty rectangle still gets a 1 x 1 bitmap.
    bitmap_.Create(std::max(rect_.width, 1), std::max(rect_.height, 1), 24);
    SelectObject(bitmap_);
    // The shifted origin lets callers keep the target's coordinates: with a rectangle at (10, 20),
    // a point at (12, 25) lands on bitmap pixel (2, 5).
    SetDeviceOrigin(-rect_.x, -rect_.y);
    if (copyBackground) {
        Blit(rect_.x, rect_.y, rect_.width, rect_.height, &target_, rect_.x, rect_.y);
    } else {
        SetBrush(wxBrush(target_.GetBackground().IsOk() ? target_.GetBackground().GetColour() : *wxWHITE));
        SetPen(*wxTRANSPARENT_PEN);
        DrawRectangle(rect_);
    }
}

CMemDC2::~CMemDC2() {
    // The copy below reads from (0, 0), which is the bitmap's first pixel only once the shift is
    // undone.
    SetDeviceOrigin(0, 0);
    target_.Blit(rect_.x, rect_.y, rect_.width, rect_.height, this, 0, 0);
    // bitmap_ is destroyed before the wxMemoryDC base, so it must be deselected first.
    SelectObject(wxNullBitmap);
}

void PaintBuffered(wxWindow* window, const std::function<void(wxDC&)>& draw) {
    // A paint handler has to create its wxPaintDC even when it draws nothing, so this comes before
    // the early return.
    wxPaintDC dc(window);
    const wxSize s = window->GetClientSize();
    if (s.x <= 0 || s.y <= 0) return;
    wxBitmap buffer(s.x, s.y, 24);
    {
        // The inner scope ends the memory DC, which releases the bitmap before it is drawn to the
        // window.
        wxMemoryDC mem(buffer);
        draw(mem);
    }
    dc.DrawBitmap(buffer, 0, 0, false);
}

void EnsureImageHandlers() {
    static const bool done = [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG) || !wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxInitAllImageHandlers();
        return true;
    }();
    (void)done;
}

bool LoadBitmapFile(const std::string& path, wxBitmap& bitmap) {
    EnsureImageHandlers();
    if (path.empty() || !wxFileExists(U8(path))) return false;
    wxLogNull quiet;  // a broken file is a failure, not a box
    wxImage image;
    if (!image.LoadFile(U8(path), wxBITMAP_TYPE_ANY) || !image.IsOk()) return false;
    bitmap = wxBitmap(image);
    return bitmap.IsOk();
}

void DrawBitmap(const wxBitmap& bitmap, wxDC& dc, int x, int y, int width, int height) {
    if (!bitmap.IsOk()) return;
    const int w = width > 0 ? width : bitmap.GetWidth();
    const int h = height > 0 ? height : bitmap.GetHeight();
    if (w == bitmap.GetWidth() && h == bitmap.GetHeight()) {
        dc.DrawBitmap(bitmap, x, y, false);
        return;
    }
    wxMemoryDC src;
    src.SelectObjectAsSource(bitmap);
    dc.StretchBlit(x, y, w, h, &src, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
}

wxBitmap KeyedBitmap(const wxBitmap& bitmap, std::uint32_t keyColorRef) {
    wxImage image = bitmap.ConvertToImage();
    // With the alpha channel gone, the key colour alone decides which pixels are transparent.
    if (image.HasAlpha()) image.ClearAlpha();
    const wxColour key = ColorFromRef(keyColorRef);
    image.SetMaskColour(key.Red(), key.Green(), key.Blue());
    return wxBitmap(image);
}

void DrawTransparentBitmap(wxDC& dc, const wxBitmap& bitmap, int x, int y, std::uint32_t keyColorRef) {
    if (!bitmap.IsOk()) return;
    dc.DrawBitmap(KeyedBitmap(bitmap, keyColorRef), x, y, true);
}

// A 400 x 200 picture in a 200 x 50 rectangle has a width scale of 0.5 and a height scale of 0.25:
// with fit it becomes 100 x 50, without fit 200 x 100.
wxSize ImageDrawSize(int pw, int ph, int width, int height, bool fit) {
    if (pw <= 0 || ph <= 0) return wxSize(0, 0);
    float s = static_cast<float>(width) / static_cast<float>(pw);
    if (fit) {
        const float sh = static_cast<float>(height) / static_cast<float>(ph);
        if (s > sh) s = sh;
    }
    return wxSize(static_cast<int>(static_cast<float>(pw) * s), static_cast<int>(static_cast<float>(ph) * s));
}

void DrawImageInRect(const wxImage& picture, wxDC& dc, int x, int y, int width, int height, int, bool fit) {
    if (!picture.IsOk()) return;
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x, y, width, height);
    const wxSize s = ImageDrawSize(picture.GetWidth(), picture.GetHeight(), width, height, fit);
    // Truncation can leave a side at 0: a 1000 x 1 picture in a width of 100 gets a height of 0.1,
    // and Scale needs positive sizes.
    if (s.x <= 0 || s.y <= 0) return;
    wxDCClipper clip(dc, wxRect(x, y, width, height));
    dc.DrawBitmap(wxBitmap(picture.Scale(s.x, s.y, wxIMAGE_QUALITY_HIGH)), x, y, true);
}

}  // namespace orvi

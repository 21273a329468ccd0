#pragma once
// The softphone's images and fonts.
//
// Skin images are PNG files in the "skin" folder of the program folder, named by their
// number ("145.png") or by their name ("IDP_BG_TOP.png"); our own generator draws them
// at build time (resources/skin). Fonts are asked for by the faces the language
// chose (m_strFontFace, m_strFontFace2); a face this desktop lacks is replaced by an
// installed one of the same kind (a Korean face by NanumGothic, Arial by a sans face).

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <string>

namespace orvi::softphone {

// The skin folder (program folder + "skin").
std::string SkinDir();
// The image by number or name; an invalid image when it is missing or undecodable.
wxImage LoadSkinImage(int id);
wxImage LoadSkinImage(const std::string& name);
// The program's icon 128 at the nearest drawn size (16, 32 or 48).
wxIcon LoadAppIcon(int size = 32);

// An installed face for the given one ("" when nothing fits: the toolkit's default).
wxString ResolveFontFace(const std::string& face);
// A font whose character cell is pixelHeight pixels high.
wxFont MakePixelFont(const std::string& face, int pixelHeight, bool bold = false,
                     wxFontFamily family = wxFONTFAMILY_SWISS);
// A font of the given point size.
wxFont MakePointFont(const std::string& face, int points, bool bold = false);

// Holders of one image, as the windows draw them.
class CGdiPlusBitmap {
public:
    virtual ~CGdiPlusBitmap() = default;
    void Empty() { m_pBitmap = wxImage(); }
    bool IsLoaded() const { return m_pBitmap.IsOk(); }
    wxImage m_pBitmap;
};
class CGdiPlusBitmapResource : public CGdiPlusBitmap {
public:
    // The type is always "PNG"; true when the image loaded.
    bool Load(const std::string& name, const char* type = "PNG");
    bool Load(int id, const char* type = "PNG");
};
// A PNG image by number as a bitmap (for image lists); invalid when missing.
wxBitmap LoadPngBitmap(int id);

// Draws an image at (x, y), scaled to w x h when they are given (> 0).
void DrawImage(wxDC& dc, const wxImage& image, int x, int y, int w = 0, int h = 0);

// Composes `over` (with its alpha) onto `base` at (x, y); pixels outside base are cut.
void BlendImage(wxImage& base, const wxImage& over, int x, int y);
// The grey form of an image: every colour channel 0.3 R + 0.59 G + 0.11 B, alpha kept.
wxImage GreyImage(const wxImage& image);

// Implemented by windows whose children compose themselves over the window's picture:
// draws the window's own background of `rect` (client coordinates) into dc, whose
// origin is already moved so that the rectangle lands at its place.
class SkinBackground {
public:
    virtual ~SkinBackground() = default;
    virtual void DrawSkinBackground(wxDC& dc, const wxRect& rect) = 0;
};

}  // namespace orvi::softphone

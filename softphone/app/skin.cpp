/*
 * Finds the program's images and fonts on this machine and offers the pixel operations to draw and
 * recolour them. Image requests by number or name end in LoadSkinFile, which reads the disk each
 * time and reports failure as an invalid wxImage; DrawImage and BlendImage ignore such an image.
 * Font requests go through ResolveFontFace, whose answers are cached under a lock.
 */
#include "softphone/app/skin.h"

#include <wx/filefn.h>
#include <wx/fontenum.h>
#include <wx/log.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

void EnsurePngHandler() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

wxImage LoadSkinFile(const std::string& file) {
    EnsurePngHandler();
    const wxString path = wxString::FromUTF8(PathJoin(SkinDir(), file));
    if (!wxFileExists(path)) return wxImage();
    wxLogNull quiet;
    wxImage img;
    if (!img.LoadFile(path, wxBITMAP_TYPE_PNG)) return wxImage();
    return img;
}

}  // namespace

std::string SkinDir() { return PathJoin(ProgramDir(), "skin"); }

wxImage LoadSkinImage(int id) { return LoadSkinFile(std::to_string(id) + ".png"); }

wxImage LoadSkinImage(const std::string& name) {
    // Names are single file names of the skin folder, never paths.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return wxImage();
    return LoadSkinFile(name + ".png");
}

wxIcon LoadAppIcon(int size) {
    // Sizes up to 16 take the small image, those from 48 the large one and the rest the plain 128,
    // so 24 gives 128. Nothing is scaled, and the icon can differ from the size asked for.
    wxImage img = size <= 16 ? LoadSkinImage("128_16") : size >= 48 ? LoadSkinImage("128_48") : LoadSkinImage(128);
    if (!img.IsOk()) return wxIcon();
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    return icon;
}

wxString ResolveFontFace(const std::string& face) {
    static std::mutex mutex;
    static std::map<std::string, wxString> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(face);
    if (it != cache.end()) return it->second;
    wxString result;
    const wxString wanted = wxString::FromUTF8(face);
    if (!wanted.empty() && wxFontEnumerator::IsValidFacename(wanted)) {
        result = wanted;
    } else {
        // A byte with its top bit set means the UTF-8 name is not pure ASCII, which is taken as
        // Korean. An empty name gets the Korean list too; a missing ASCII name, even NanumGothic,
        // gets the Latin one.
        const bool korean = std::any_of(face.begin(), face.end(), [](char c) { return (c & 0x80) != 0; });
        const char* const koreanFaces[] = {"NanumGothic", "Nanum Gothic", "NanumBarunGothic", "Noto Sans CJK KR"};
        const char* const latinFaces[] = {"Liberation Sans", "DejaVu Sans", "NanumGothic"};
        if (korean || face.empty()) {
            for (const char* f : koreanFaces)
                if (wxFontEnumerator::IsValidFacename(f)) {
                    result = f;
                    break;
                }
        } else {
            for (const char* f : latinFaces)
                if (wxFontEnumerator::IsValidFacename(f)) {
                    result = f;
                    break;
                }
        }
    }
    // An empty result is stored too, so a face without a substitute is not searched for again. A
    // font installed while the program runs goes unnoticed for names already asked.
    cache[face] = result;
    return result;
}

wxFont MakePixelFont(const std::string& face, int pixelHeight, bool bold, wxFontFamily family) {
    wxFontInfo info(wxSize(0, pixelHeight));
    info.Family(family);
    const wxString resolved = ResolveFontFace(face);
    if (!resolved.empty()) info.FaceName(resolved);
    if (bold) info.Bold();
    return wxFont(info);
}

wxFont MakePointFont(const std::string& face, int points, bool bold) {
    wxFontInfo info(points);
    info.Family(wxFONTFAMILY_SWISS);
    const wxString resolved = ResolveFontFace(face);
    if (!resolved.empty()) info.FaceName(resolved);
    if (bold) info.Bold();
    return wxFont(info);
}

bool CGdiPlusBitmapResource::Load(const std::string& name, const char* type) {
    // Emptied first, so a failed load leaves no image from an earlier one. The null test has to
    // come before type is turned into a std::string.
    Empty();
    if (!type || std::string(type) != "PNG") return false;
    m_pBitmap = LoadSkinImage(name);
    return m_pBitmap.IsOk();
}

bool CGdiPlusBitmapResource::Load(int id, const char* type) {
    Empty();
    if (!type || std::string(type) != "PNG") return false;
    m_pBitmap = LoadSkinImage(id);
    return m_pBitmap.IsOk();
}

wxBitmap LoadPngBitmap(int id) {
    wxImage img = LoadSkinImage(id);
    return img.IsOk() ? wxBitmap(img) : wxBitmap();
}

void DrawImage(wxDC& dc, const wxImage& image, int x, int y, int w, int h) {
    if (!image.IsOk()) return;
    // Both sizes must be above zero to scale; with w = 40 and h = 0 the image keeps its natural
    // size.
    if (w > 0 && h > 0 && (w != image.GetWidth() || h != image.GetHeight()))
        dc.DrawBitmap(wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_HIGH)), x, y, true);
    else
        dc.DrawBitmap(wxBitmap(image), x, y, true);
}

void BlendImage(wxImage& base, const wxImage& over, int x, int y) {
    if (!base.IsOk() || !over.IsOk()) return;
    const int bw = base.GetWidth(), bh = base.GetHeight();
    const int ow = over.GetWidth(), oh = over.GetHeight();
    const bool baseAlpha = base.HasAlpha();
    const bool overAlpha = over.HasAlpha();
    unsigned char* bd = base.GetData();
    unsigned char* ba = baseAlpha ? base.GetAlpha() : nullptr;
    const unsigned char* od = over.GetData();
    const unsigned char* oa = overAlpha ? over.GetAlpha() : nullptr;
    for (int oy = 0; oy < oh; ++oy) {
        const int ty = y + oy;
        if (ty < 0 || ty >= bh) continue;
        for (int ox = 0; ox < ow; ++ox) {
            const int tx = x + ox;
            if (tx < 0 || tx >= bw) continue;
            const int oi = oy * ow + ox, ti = ty * bw + tx;
            int a = oa ? oa[oi] : 255;
            // The mask colour counts only when there is no alpha channel; a matching pixel becomes
            // fully transparent and leaves base untouched.
            if (!oa && over.HasMask() && od[oi * 3] == over.GetMaskRed() && od[oi * 3 + 1] == over.GetMaskGreen() &&
                od[oi * 3 + 2] == over.GetMaskBlue())
                a = 0;
            if (a == 0) continue;
            // Adding 127 rounds to nearest: 200 over 101 at alpha 128 is (25600 + 12827 + 127) /
            // 255 = 151, where plain division would give 150.
            for (int c = 0; c < 3; ++c)
                bd[ti * 3 + c] = static_cast<unsigned char>((od[oi * 3 + c] * a + bd[ti * 3 + c] * (255 - a) + 127) / 255);
            if (ba) ba[ti] = static_cast<unsigned char>(a + ba[ti] * (255 - a) / 255);
        }
    }
}

wxImage GreyImage(const wxImage& image) {
    if (!image.IsOk()) return wxImage();
    // Copy gives the result its own pixels; writing through GetData would otherwise also change
    // the images that share them.
    wxImage out = image.Copy();
    unsigned char* d = out.GetData();
    const int n = out.GetWidth() * out.GetHeight();
    for (int i = 0; i < n; ++i) {
        const double g = 0.3 * d[i * 3] + 0.59 * d[i * 3 + 1] + 0.11 * d[i * 3 + 2];
        // (200, 50, 20) gives 60 + 29.5 + 2.2 = 91.7 and, with the half added, 92. The cap holds
        // white at 255.
        const unsigned char v = static_cast<unsigned char>(std::min(255.0, g + 0.5));
        d[i * 3] = d[i * 3 + 1] = d[i * 3 + 2] = v;
    }
    return out;
}

}  // namespace orvi::softphone

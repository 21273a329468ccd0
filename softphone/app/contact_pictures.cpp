/*
 * Turns a picture's web location into a 34 x 34 bitmap. The three public functions differ in the
 * download folder and in whether the file outlives the call; all go through Download, which
 * fetches, decodes and scales in turn. Bitmap and path are assigned only once every step has
 * succeeded.
 */
#include "softphone/app/contact_pictures.h"

#include <wx/log.h>

#include <cstdio>

#include "softphone/contacts/picture_download.h"

namespace orvi::softphone {

namespace {

bool Download(const std::string& url, contacts::PictureFolder folder, bool keepFile, wxBitmap& bitmap,
              std::string& path) {
    const std::string local = contacts::DownloadPicture(url, folder);
    if (local.empty()) return false;
    wxImage picture;
    {
        wxLogNull quiet;  // a file that is not a picture fails without a log window
        picture.LoadFile(wxString::FromUTF8(local.c_str()));
    }
    const wxImage small = ScaleImageTo34(picture);
    // A file that did not decode goes even when files are kept, so a path handed back names a
    // readable picture.
    if (!keepFile || !small.IsOk()) std::remove(local.c_str());
    if (!small.IsOk()) return false;
    bitmap = wxBitmap(small);
    if (keepFile) path = local;
    return true;
}

}  // namespace

wxImage ScaleImageTo34(const wxImage& source) {
    if (!source.IsOk() || source.GetWidth() <= 0 || source.GetHeight() <= 0) return wxImage();
    wxImage out = source.Scale(34, 34, wxIMAGE_QUALITY_BILINEAR);
    // A mask becomes alpha first, so the loop below handles both kinds of transparency.
    if (out.HasMask() && !out.HasAlpha()) out.InitAlpha();
    if (out.HasAlpha()) {
        unsigned char* rgb = out.GetData();
        const unsigned char* alpha = out.GetAlpha();
        for (int i = 0; i < 34 * 34; ++i) {
            const unsigned a = alpha[i];
            // Blends over black: 200 at alpha 128 gives 200 * 128 / 255 = 100, and alpha 0 gives
            // black.
            for (int k = 0; k < 3; ++k) rgb[3 * i + k] = static_cast<unsigned char>(rgb[3 * i + k] * a / 255);
        }
        out.ClearAlpha();
    }
    return out;
}

bool DownloadContactImage(const std::string& url, wxBitmap& bitmap) {
    std::string unused;
    return Download(url, contacts::PictureFolder::kCard, false, bitmap, unused);
}

bool DownloadHistoryImage(const std::string& url, wxBitmap& bitmap, std::string& path) {
    return Download(url, contacts::PictureFolder::kHistory, true, bitmap, path);
}

bool DownloadOrganizationImage(const std::string& url, wxBitmap& bitmap, std::string& path) {
    return Download(url, contacts::PictureFolder::kOrganization, true, bitmap, path);
}

}  // namespace orvi::softphone

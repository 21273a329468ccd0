#pragma once
// The portraits of the contacts page, the call history and the contact card as the
// lists draw them: downloaded into their folders (softphone/contacts/picture_download.h),
// decoded and scaled to 34 x 34.

#include <wx/bitmap.h>
#include <wx/image.h>

#include <string>

namespace orvi::softphone {

// The picture stretched to 34 x 34 (its aspect ratio is not kept), its transparent parts
// filled with opaque black; an invalid picture gives an invalid one.
wxImage ScaleImageTo34(const wxImage& source);

// The card's picture: downloaded, scaled, and its file removed.
bool DownloadContactImage(const std::string& url, wxBitmap& bitmap);
// The history's and the contacts page's portraits: the file stays, its path handed back.
// A file that is not a picture is removed and gives false.
bool DownloadHistoryImage(const std::string& url, wxBitmap& bitmap, std::string& path);
bool DownloadOrganizationImage(const std::string& url, wxBitmap& bitmap, std::string& path);

}  // namespace orvi::softphone

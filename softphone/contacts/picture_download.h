#pragma once
// The portraits of the contact card, the call history and the contacts page: each is
// downloaded into a folder of its own below the user's cache folder, under the last part
// of its URL (PictureFileName), through the shared download (a temporary name beside the
// target, renamed on success, so a failed download never leaves a half file and never
// spoils the copy already there), with short time-outs: the pages wait for it.

#include <string>

namespace orvi::contacts {

enum class PictureFolder { kCard, kHistory, kOrganization };

// "tmp", "tmp_history", "tmp_organization".
const char* PictureFolderName(PictureFolder folder);
// UserCacheDir()/ORVIVoice/<name>.
std::string PictureFolderPath(PictureFolder folder);

// The time-out of one portrait: its connect and its whole transfer.
inline constexpr long kPictureTimeoutMs = 5000;

// Downloads the URL into its folder (made when missing) and returns the local path; ""
// when the URL gives no usable file name or the download fails (nothing is sent then, or
// nothing is left of the attempt).
std::string DownloadPicture(const std::string& url, PictureFolder folder);

}  // namespace orvi::contacts

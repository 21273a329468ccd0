/*
 * Fetches a portrait into the cache folder of its kind and returns the local path, with an empty
 * string for a failure at whichever step: no usable name, no folder or no download.
 */
#include "softphone/contacts/picture_download.h"

#include "platform/paths.h"
#include "shared/http_download.h"
#include "softphone/contacts/web_service.h"

namespace orvi::contacts {

const char* PictureFolderName(PictureFolder folder) {
    switch (folder) {
        case PictureFolder::kCard: return "tmp";
        case PictureFolder::kHistory: return "tmp_history";
        case PictureFolder::kOrganization: return "tmp_organization";
    }
    return "tmp";
}

std::string PictureFolderPath(PictureFolder folder) {
    return PathJoin(PathJoin(UserCacheDir(), "ORVIVoice"), PictureFolderName(folder));
}

std::string DownloadPicture(const std::string& url, PictureFolder folder) {
    const std::string name = PictureFileName(url);
    if (name.empty()) return std::string();
    const std::string dir = PictureFolderPath(folder);
    // Mode 0700 leaves the folder to the user alone; it has to exist before the download writes
    // into it.
    if (!MakeDirs(dir, 0700)) return std::string();
    const std::string path = PathJoin(dir, name);

    CHttpTransParam block(false);
    block.m_bDirect = true;
    block.m_bSilent = true;
    block.m_strURL = url;
    block.m_strPath = path;
    block.m_nTimeoutMs = kPictureTimeoutMs;
    block.m_bCacheCopy = true;  // downloaded again at every fill
    // An exception from the transfer counts as a failed download, so callers have one result to
    // test.
    try {
        if (DownloadFileByUrlMon(&block) != HTTP_TRANS_OK) return std::string();
    } catch (...) {
        return std::string();
    }
    return path;
}

}  // namespace orvi::contacts

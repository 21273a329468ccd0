#pragma once
// The profile-photo and chat-picture caches (folders "orvi_profile" and "orvi_chache"
// under the per-user cache folder, 0700). A cached file is used as long as it exists;
// otherwise the picture is downloaded on a worker and its window is told when it is ready.
//
// The image-ready notice: kImageNoticeMessage (WM_APP_NOTICE, 2036) with wParam
// kImageReadyKind (5) and lParam a CHttpTransParam* valid only during the call, whose
// owner is the window, user value the window's CImage* and path the local file. It is
// delivered on the UI thread. A downloaded picture is decoded on the worker into a fresh
// CImage; on the UI thread, and only while the window still exists, it replaces the
// window's image and the notice follows. A window destroyed before that is never touched.
//
// Call these functions on the window's own thread (the UI thread): they load a cached or
// default picture into the image in place.

#include <functional>
#include <string>

#include "messenger/core/persist/image.h"
#include "platform/messages.h"
#include "shared/http_trans_param.h"

namespace orvi {

inline constexpr unsigned kImageNoticeMessage = WM_USER + 1012;  // WM_APP_NOTICE
inline constexpr int kImageReadyKind = 5;

inline constexpr const char* kProfileCacheFolder = "orvi_profile";
inline constexpr const char* kImageCacheFolder = "orvi_chache";

// UserCacheDir()/orvi_profile and UserCacheDir()/orvi_chache.
std::string ProfileCacheDir();
std::string ImageCacheDir();

// A name from server or page data made safe as one file name inside a cache folder:
// "/" and "\" become "_", control characters become "_", and a name that is empty,
// "." or ".." becomes "_".
std::string SanitiseCacheFileName(const std::string& name);
// The cache file of a profile photo: "<user>_<mangled path>", or "<mangled path>" for
// user -1; every "/" and "\" of the photo path becomes "_" ("/upload/a.png" of user 12:
// "12__upload_a.png").
std::string ProfilePhotoCachePath(int userSeq, const std::string& photoPath);
// The cache file of a chat picture.
std::string CachedImagePath(const std::string& fileName);

// Where profile photos are fetched from: the server information's profile root, set by
// the application once it is known. LoadProfilePhoto fetches root + photo path.
void SetProfileRootSource(std::function<std::string()> source);
std::string CurrentProfileRoot();

// Loads the default picture (when given), then the user's photo from the cache (notice
// at once) or from the server (notice when ready). An empty photo path loads only the
// default and sends no notice.
void LoadProfilePhoto(const WindowHandle& owner, CImage* image, int userSeq, const std::string& photoPath,
                      const std::string& defaultImagePath);
// The chat picture fileName of the cache, or downloaded from url.
void LoadCachedImage(const WindowHandle& owner, CImage* image, const std::string& url, const std::string& fileName);
// The progress callback of these downloads (on the worker): 0 for a null block, 1 for
// an intermediate report; the final one decodes and hands the picture over (0 when the
// block has no image or the owner is gone).
int ImageDownloadCallback(CHttpTransParam* block);

}  // namespace orvi

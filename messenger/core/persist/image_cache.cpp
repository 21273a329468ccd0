#include "messenger/core/persist/image_cache.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "platform/paths.h"
#include "platform/process_value.h"
#include "shared/http_download.h"

namespace orvi {

namespace {

ProcessValue<std::function<std::string()>>& RootSource() {
    static ProcessValue<std::function<std::string()>> source;
    return source;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string MakeCacheDir(const char* name) { return PathJoin(UserCacheDir(), name); }

// Sends the notice for a picture that is in place now (on the UI thread).
void SendImageNotice(const WindowHandle& owner, CImage* image, const std::string& path, const std::string& url) {
    CHttpTransParam block(false);
    block.m_hOwner = owner;
    block.m_nUserValue = reinterpret_cast<std::uintptr_t>(image);
    block.m_strPath = path;
    block.m_strURL = url;
    SendToWindow(owner, kImageNoticeMessage, static_cast<WPARAM>(kImageReadyKind), reinterpret_cast<LPARAM>(&block));
}

// Loads a cached file into the image and announces it: in place on the UI thread;
// from any other thread through a fresh image handed to the UI thread.
void UseCachedFile(const WindowHandle& owner, CImage* image, const std::string& path, const std::string& url);

// Hands a decoded picture to the UI thread: there, while the owner still exists, it
// replaces the owner's image and the notice follows.
void HandOver(const WindowHandle& owner, CImage* image, std::shared_ptr<CImage> fresh, const std::string& path,
              const std::string& url) {
    auto dispatcher = GetUiDispatcher();
    if (!dispatcher) return;
    dispatcher->Post([owner, image, fresh, path, url] {
        if (!owner.Target()) return;  // the window is gone: its image with it
        image->Swap(*fresh);
        SendImageNotice(owner, image, path, url);
    });
}

void UseCachedFile(const WindowHandle& owner, CImage* image, const std::string& path, const std::string& url) {
    auto dispatcher = GetUiDispatcher();
    if (dispatcher && dispatcher->IsUiThread()) {
        image->Load(path);
        SendImageNotice(owner, image, path, url);
        return;
    }
    auto fresh = std::make_shared<CImage>();
    fresh->Load(path);
    HandOver(owner, image, std::move(fresh), path, url);
}

void StartDownload(const WindowHandle& owner, CImage* image, const std::string& url, const std::string& path) {
    DownloadFileFromURLWithThread(&ImageDownloadCallback, true, CP_UTF8_CODEPAGE, owner,
                                  reinterpret_cast<std::uintptr_t>(image), std::string(), url, path, true);
}

}  // namespace

std::string ProfileCacheDir() { return MakeCacheDir(kProfileCacheFolder); }
std::string ImageCacheDir() { return MakeCacheDir(kImageCacheFolder); }

std::string SanitiseCacheFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name) out.push_back((c == '/' || c == '\\' || c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c));
    if (out.empty() || out == "." || out == "..") return "_";
    return out;
}

std::string ProfilePhotoCachePath(int userSeq, const std::string& photoPath) {
    std::string mangled = SanitiseCacheFileName(photoPath);
    std::string name = userSeq == -1 ? mangled : std::to_string(userSeq) + "_" + mangled;
    return PathJoin(ProfileCacheDir(), SanitiseCacheFileName(name));
}

std::string CachedImagePath(const std::string& fileName) {
    return PathJoin(ImageCacheDir(), SanitiseCacheFileName(fileName));
}

void SetProfileRootSource(std::function<std::string()> source) { RootSource().Set(std::move(source)); }

std::string CurrentProfileRoot() {
    const std::function<std::string()> source = RootSource().Get();
    return source ? source() : std::string();
}

void LoadProfilePhoto(const WindowHandle& owner, CImage* image, int userSeq, const std::string& photoPath,
                      const std::string& defaultImagePath) {
    if (!image) return;
    if (!defaultImagePath.empty()) image->Load(defaultImagePath);
    if (photoPath.empty()) return;
    const std::string url = CurrentProfileRoot() + photoPath;
    const std::string file = ProfilePhotoCachePath(userSeq, photoPath);
    if (IsRegularFile(file)) {
        UseCachedFile(owner, image, file, url);
        return;
    }
    MakePrivateDir(ProfileCacheDir());
    if (!defaultImagePath.empty()) image->Load(defaultImagePath);
    StartDownload(owner, image, url, file);
}

void LoadCachedImage(const WindowHandle& owner, CImage* image, const std::string& url, const std::string& fileName) {
    if (!image) return;
    const std::string file = CachedImagePath(fileName);
    if (IsRegularFile(file)) {
        UseCachedFile(owner, image, file, url);
        return;
    }
    MakePrivateDir(ImageCacheDir());
    StartDownload(owner, image, url, file);
}

int ImageDownloadCallback(CHttpTransParam* block) {
    if (!block) return 0;
    if (!block->m_bDone) return 1;
    if (block->m_nUserValue == 0 || !block->m_hOwner.IsWindow()) return 0;
    // Decoded here, on the worker, into a picture of its own: the window's image is
    // replaced only on the UI thread.
    auto fresh = std::make_shared<CImage>();
    fresh->Load(block->m_strPath);
    HandOver(block->m_hOwner, reinterpret_cast<CImage*>(block->m_nUserValue), std::move(fresh), block->m_strPath,
             block->m_strURL);
    return 1;
}

}  // namespace orvi

#include "shared/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace orvi {

bool MakeUniqueFileName(std::string& path, int limit) {
    if (!IsFileExist(path)) return true;
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    bool hasDot = dot != std::string::npos && dot >= nameStart;
    std::string base = hasDot ? path.substr(0, dot) : path;
    std::string ext = hasDot ? path.substr(dot + 1) : std::string();
    for (int i = 1; i < limit; ++i) {
        std::string candidate = base + "(" + std::to_string(i) + ")";
        if (hasDot) candidate += "." + ext;
        if (!IsFileExist(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

std::string GetMyDocumentsSubFolder(const std::string& name) {
    if (name.empty()) return std::string();
    std::string folder = PathJoin(DocumentsDir(), name);
    MakeDirs(folder);
    return folder;
}

bool IsFileExist(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::int64_t GetFileSizeByPath(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_size);
}

namespace {
std::string LocalTimeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}
}  // namespace

void GetFileTimeTexts(const std::string& path, std::string& created, std::string& accessed, std::string& written) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return;
    struct statx sx;
    if (::statx(fd.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        std::time_t birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        created = LocalTimeText(birth);
        accessed = LocalTimeText(sx.stx_atime.tv_sec);
        written = LocalTimeText(sx.stx_mtime.tv_sec);
    }
}

std::string GetModuleFileNameOnly() {
    static std::mutex mutex;
    static std::string cached;
    std::lock_guard<std::mutex> lock(mutex);
    if (cached.empty()) cached = PathFileName(ExecutablePath());
    return cached;
}

bool IsValidWindow(const WindowHandle& window) { return window.IsWindow(); }

void BusyWait(int /*unused*/, int count) {
    for (volatile int i = 0; i < count; i = i + 1) {
    }
}

}  // namespace orvi

/*
 * Wraps POSIX calls and the platform layer in small helpers for files, INI values, program starts
 * and the local address. Most keep no state and report failure through their result: an empty
 * text, 0 or false. The exception in state is the program file's name, cached under a lock because
 * it serves as both default title and user agent. Failed program starts take a further path: the
 * code is turned into a text and shown through AppTitleMessageBox.
 */
#include "shared/file_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/unique_fd.h"
#include "shared/app_message.h"

namespace orvi {

// ---- files and folders ----

bool MakeUniqueFileName(std::string& path, int limit) {
    // IsFileExist is also false for an empty path, so an empty path comes back unchanged with
    // true.
    if (!IsFileExist(path)) return true;
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot counts only inside the file name. In "/my.dir/readme" the last dot is at 3 and the
    // name starts at 8, so there is no extension and the first candidate is "/my.dir/readme(1)".
    // For "a.tar.gz" the last dot decides, giving "a.tar(1).gz".
    bool hasDot = dot != std::string::npos && dot >= nameStart;
    std::string base = hasDot ? path.substr(0, dot) : path;
    std::string ext = hasDot ? path.substr(dot + 1) : std::string();
    // Numbers stop at limit - 1: the default limit of 100 tries (1) to (99). A limit of 1 or less
    // tries none and returns false for a taken path.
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
// localtime_r fills the caller's own struct, so threads do not share a buffer. tm_year counts from
// 1900 and tm_mon from 0: 124 and 0 print as 2024-01.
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
    // The empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself, so the
    // times belong to the file that was opened even if the path is replaced meanwhile.
    if (::statx(fd.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        // A file system without birth times leaves STATX_BTIME out of the returned mask; stx_btime
        // must not be used then.
        std::time_t birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        created = LocalTimeText(birth);
        accessed = LocalTimeText(sx.stx_atime.tv_sec);
        written = LocalTimeText(sx.stx_mtime.tv_sec);
    }
}

std::string GetModuleFileNameOnly() {
    static std::mutex mutex;
    static std::string cached;
    // The lock covers both the fill and the copy made for the caller. An empty name is not kept,
    // so the next call asks for the path again.
    std::lock_guard<std::mutex> lock(mutex);
    if (cached.empty()) cached = PathFileName(ExecutablePath());
    return cached;
}

bool IsValidWindow(const WindowHandle& window) { return window.IsWindow(); }

void BusyWait(int /*unused*/, int count) {
    // The volatile counter keeps the compiler from removing the empty loop. A count of 0 or less
    // returns at once.
    for (volatile int i = 0; i < count; i = i + 1) {
    }
}

// ---- INI profiles ----

std::string GetIniString(const std::string& section, const std::string& key, const std::string& defaultValue,
                         const std::string& file) {
    return IniFile(file).GetString(section, key, defaultValue, 260);
}

int GetIniInt(const std::string& section, const std::string& key, int defaultValue, const std::string& file) {
    return IniFile(file).GetInt(section, key, defaultValue);
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file) {
    return IniFile(file).WriteString(section, key, value);
}

bool WriteIniInt(const std::string& section, const std::string& key, int value, const std::string& file) {
    return IniFile(file).WriteInt(section, key, value);
}

// ---- shell and system ----

std::string ShellExecuteErrorText(std::intptr_t code) {
    switch (code) {
        case 0: return "The operating system is out of memory or resources.";
        case 2: return "The specified file was not found.";
        case 3: return "The specified path was not found.";
        case 5: return "The operating system denied access to the specified file.";
        case 8: return "There was not enough memory to complete the operation.";
        case 11: return "The .exe file is invalid (non-Microsoft Win32\u00AE .exe or error in .exe image).";
        case 26: return "A sharing violation occurred.";
        case 27: return "The file name association is incomplete or invalid.";
        case 28: return "The DDE transaction could not be completed because the request timed out.";
        case 29: return "The DDE transaction failed.";
        case 30:
            return "The Dynamic Data Exchange (DDE) transaction could not be completed because\nother DDE "
                   "transactions were being processed.";
        case 31:
            return "There is no application associated with the given file name extension. This error \nwill also "
                   "be returned if you attempt to print a file that is not printable.";
        case 32: return "The specified dynamic-link library (DLL) was not found.";
        default: return "Undefined Error Occur!";
    }
}

int ShowShellExecuteError(std::intptr_t result) {
    // 32 is itself an error code (DLL not found), so success begins at 33.
    if (result > 32) return 1;
    AppTitleMessageBox(ShellExecuteErrorText(result), MB_OK);
    return 0;
}

std::string GetRunErrorText(unsigned code) {
    switch (code) {
        case 2: return "실행파일을 찾을 수 없습니다.";
        case 3: return "실행경로를 찾을 수 없습니다.";
        case 5: return "파일 실행이 거부되었습니다";
        case 8: return "실행하기 위한 메모리가 부족합니다";
        case 32: return "실행시 공유 위반이 발생하였습니다";
        case 1155: return "실행파일을 확장자를 인식할 수 없습니다";
        case 1156: return "DDE 트랜젝션 실패";
        case 1157: return "실행에 필요한 DLL파일을 찾을 수 없습니다";
        case 1223: return "실행이 취소되었습니다";
        default: {
            char buf[64];
            // Codes without a text of their own are shown in hexadecimal: 1460 gives "RunAsAdmin
            // Fail : 0x5b4" and a line break.
            std::snprintf(buf, sizeof buf, "RunAsAdmin Fail : 0x%x\n", code);
            return buf;
        }
    }
}

namespace {
// Splits a parameter text into arguments: blanks separate, double quotes group, a
// backslash before a double quote makes it literal. Never passed to a shell.
std::vector<std::string> SplitParameters(const std::string& text) {
    // The flag any records that an argument has begun, even if it is still empty, so "" yields an
    // empty argument while a run of blanks yields nothing. For example, -f "a b" \"x becomes three
    // arguments: -f, then a b, then "x with its quote. A quote left open takes the rest of the
    // text, blanks included, into the last argument.
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // This test must come before the plain quote test, or the escaped quote would switch
        // grouping. A backslash before any other character is kept as it is, so C:\dir stays
        // whole.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current.push_back('"');
            any = true;
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}
}  // namespace

bool RunAsAdmin(const WindowHandle& /*owner*/, const std::string& program, const std::string& parameters) {
    ShellExecuteInfo info;
    info.verb = "runas";
    info.file = program;
    info.parameters = SplitParameters(parameters);
    info.show = SW_SHOWNORMAL;
    if (ShellExecuteEx(info)) return true;
    // The error is read from info, where ShellExecuteEx leaves it, and the box has no owner
    // because the owner argument is not used.
    AppTitleMessageBox(GetRunErrorText(static_cast<unsigned>(info.lastError)), MB_OK);
    return false;
}

void OpenUrl(const std::string& url, bool /*browser*/) { ShellExecute("open", url, {}, {}, SW_SHOWNORMAL); }

std::string GetLocalIPAddress() {
    char host[256] = {};
    // Passing 255 for a zeroed buffer of 256 leaves the last byte 0, so the name is terminated
    // even if it was cut.
    if (::gethostname(host, 255) != 0) return std::string();
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what makes the cast of ai_addr to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return std::string();
    std::string result;
    char text[INET_ADDRSTRLEN];
    auto* sin = reinterpret_cast<sockaddr_in*>(list->ai_addr);
    if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) result = text;
    ::freeaddrinfo(list);
    return result;
}

bool IsVistaOrLater() { return true; }

bool IsIEProtectedMode() { return false; }

}  // namespace orvi

/*
 * Starts the program, records its log and answers small questions about paths and versions, around
 * one global object. InitInstance picks the language table, prepares the profile, takes the
 * instance lock and only then lets the host run the main window, whose result becomes the exit
 * code. Code elsewhere reaches the same object through theApp: the profile functions use the path
 * SetProfileFile stored, so they yield an empty text or false until it has run.
 */
#include "softphone/core/voice_app.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

#ifndef ORVI_VERSION_MAJOR
#define ORVI_VERSION_MAJOR 1
#define ORVI_VERSION_MINOR 0
#define ORVI_VERSION_PATCH 0
#define ORVI_VERSION_TWEAK 0
#endif

namespace orvi::softphone {

CORVIVoiceApp theApp;

CORVIVoiceApp::CORVIVoiceApp() = default;
CORVIVoiceApp::~CORVIVoiceApp() = default;

bool CORVIVoiceApp::InitInstance(int argc, char** argv) {
    exitCode_ = 0;
    // Cleared first because an unsupported language leaves the table untouched: a null pointer
    // afterwards means no table was chosen.
    m_hResDll = nullptr;
    LoadResourceDll();
    SetProfileFile(nullptr);
    // A second start ends here, silently, before any window exists.
    if (!m_hMutex.Acquire(kSoftphoneInstanceName)) return false;
    // A missing host and a failed window run both give exit code 1, while a refused second start
    // keeps the 0 set above.
    if (!host_ || !host_->RunMainWindow(argc, argv)) exitCode_ = 1;
    return false;
}

int CORVIVoiceApp::ExitInstance() {
    m_hMutex.Release();
    m_hResDll = nullptr;
    return 0;
}

bool CORVIVoiceApp::LoadResourceDll() { return LoadResourceDll(UserDefaultUILanguage()); }

// The result tells whether a table is loaded, not whether languageId was recognised. With an
// unknown id the earlier table and both font faces stay as they were.
bool CORVIVoiceApp::LoadResourceDll(unsigned languageId) {
    if (languageId == kLangEnglishUs) {
        m_hResDll = EnglishStringTable();
        m_strFontFace = "arial";
        m_strFontFace2 = "arial";
    } else if (languageId == kLangKorean) {
        m_hResDll = KoreanStringTable();
        m_strFontFace = u8"굴림체";
        m_strFontFace2 = u8"돋움";
    }
    return m_hResDll != nullptr;
}

bool CORVIVoiceApp::LoadResourceDllByIndex(int index) {
    if (index == 0) m_hResDll = KoreanStringTable();
    else if (index == 1) m_hResDll = EnglishStringTable();
    return m_hResDll != nullptr;
}

void CORVIVoiceApp::SetProfileFile(const char* name) {
    // The profile holds the enciphered account: the file is 0600 in a 0700 folder, and
    // an older, wider one is narrowed.
    const std::string dir = UserDataDir();
    // The path is stored before the disk is touched, so ProfilePath() is filled even when creating
    // the folder or file fails.
    profilePath_ = PathJoin(dir, name ? name : kSoftphoneProfileName);
    MakeDirs(dir, 0700);
    struct stat st;
    // The mask 077 picks the group and other bits: a 0755 folder gives 055 and is narrowed, a 0700
    // one gives 0 and is left alone.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077)) ::chmod(dir.c_str(), 0700);
    if (::stat(profilePath_.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode) && (st.st_mode & 077)) ::chmod(profilePath_.c_str(), 0600);
        return;
    }
    // An empty profile, closed again at once.
    const UniqueFd created(::open(profilePath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

std::string CORVIVoiceApp::LogFolder() const { return PathJoin(UserStateDir(), "Log"); }

std::string CORVIVoiceApp::LogFilePath(std::int64_t unixTime) const {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &tm);
    return PathJoin(LogFolder(), std::string("ORVIShare") + date + ".log");
}

void CORVIVoiceApp::WriteLog(const std::string& text) {
    // One clock reading names the file and stamps the entry.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    const std::u16string line = Utf8ToUtf16(std::string(stamp) + "  " + text + "\r\n");
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + line.size() * 2);
    // Low byte first: U+0041 goes out as 41 00 and U+AD74 as 74 AD. A character beyond U+FFFF is
    // already two units and takes four bytes.
    for (char16_t c : line) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }

    const std::string folder = LogFolder();
    // The mutex orders the threads of this process and the flock below orders separate opens of
    // the file, including those of other processes. The descriptor is declared later, so it closes
    // before the mutex is released.
    std::lock_guard<std::mutex> lock(m_csLog);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) MakeDirs(folder, 0700);
    const UniqueFd log(::open(LogFilePath(now).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!log) return;
    const int fd = log.Get();
    // Other writers wait while this entry goes in.
    ::flock(fd, LOCK_EX);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // A short write continues with the remaining bytes; an error ends the loop and drops the
        // rest of the entry.
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::flock(fd, LOCK_UN);
}

std::string CORVIVoiceApp::GetModuleFolder() const { return PathParent(ExecutablePath()); }

int CORVIVoiceApp::GetFileVersion(const std::string& path, VS_FIXEDFILEINFO& out) const {
    // The version block of the running program is compiled in; other files have none.
    char a[PATH_MAX], b[PATH_MAX];
    // Both paths are resolved first, so a symbolic link or a relative path to the running program
    // still matches. A path that can't be resolved gives 0 and leaves out untouched.
    if (path.empty() || !::realpath(path.c_str(), a) || !::realpath(ExecutablePath().c_str(), b)) return 0;
    if (std::string(a) != b) return 0;
    out = VS_FIXEDFILEINFO{};
    out.dwSignature = 0xFEEF04BD;
    out.dwStrucVersion = 0x00010000;
    // Each word packs two 16-bit numbers: version 1.0 gives 0x00010000. FormatFileVersion takes
    // them apart again.
    out.dwFileVersionMS = (static_cast<std::uint32_t>(ORVI_VERSION_MAJOR) << 16) | ORVI_VERSION_MINOR;
    out.dwFileVersionLS = (static_cast<std::uint32_t>(ORVI_VERSION_PATCH) << 16) | ORVI_VERSION_TWEAK;
    out.dwProductVersionMS = out.dwFileVersionMS;
    out.dwProductVersionLS = out.dwFileVersionLS;
    out.dwFileFlagsMask = 0x3F;
    out.dwFileOS = 0x00040004;
    out.dwFileType = 1;
    return 1;
}

std::string GetAppPath() {
    std::string dir = ProgramDir();
    // The empty test must come first, since back() on an empty string is undefined.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string ReadProfileText(const std::string& section, const std::string& key) {
    if (theApp.ProfilePath().empty()) return std::string();
    return IniFile(theApp.ProfilePath()).GetString(section, key, "");
}

bool WriteProfileText(const std::string& section, const std::string& key, const std::string& value) {
    if (theApp.ProfilePath().empty()) return false;
    return IniFile(theApp.ProfilePath()).WriteString(section, key, value);
}

CVersionInfo& GetAppVersionInfo() { return theApp.m_versionInfo; }

std::string FormatFileVersion(std::uint32_t ms, std::uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

}  // namespace orvi::softphone

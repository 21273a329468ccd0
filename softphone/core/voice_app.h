#pragma once
// The softphone's application object.
//
// `theApp` is the one CORVIVoiceApp of the program. It runs the start-up (language
// table, INI profile, single instance, main window), writes the daily log and holds the
// values the whole softphone shares: the identity the messenger hands over (user
// sequence, token, own extension), the number of the current call, the device type and
// the two font faces chosen with the language.
//
// Where the files live here: the INI profile ORVIVoice.INI is in the per-user data
// folder (UserDataDir()), the daily log in a "Log" folder of the per-user state folder
// (UserStateDir()); the program folder holds only what is shipped.
//
// The object itself needs no display: the wx side (application object of the toolkit,
// the main window's modal run) is its host (softphone_host.h), which InitInstance runs
// after the single-instance test, so a second start ends before any window or display
// connection exists.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ini_file.h"
#include "platform/single_instance.h"
#include "shared/version_info.h"
#include "softphone/core/softphone_host.h"
#include "softphone/core/string_table.h"

namespace orvi::softphone {

// The name of the single-instance lock.
inline constexpr const char* kSoftphoneInstanceName = "Global\\ORVIVoice.exe";
// The INI profile's file name.
inline constexpr const char* kSoftphoneProfileName = "ORVIVoice.INI";

// The fixed file-version block (52 bytes, as the other platform lays it out).
struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

class CORVIVoiceApp {
public:
    CORVIVoiceApp();
    ~CORVIVoiceApp();
    CORVIVoiceApp(const CORVIVoiceApp&) = delete;
    CORVIVoiceApp& operator=(const CORVIVoiceApp&) = delete;

    // The windows' side; set before InitInstance (the program's main does).
    void SetHost(SoftphoneHost* host) { host_ = host; }

    // The start-up sequence; runs the main window modally through the host and returns
    // false in every case (the program ends after it). argc/argv go to the toolkit only.
    bool InitInstance(int argc = 0, char** argv = nullptr);
    int ExitInstance();
    // The process's exit code after InitInstance: 0, or 1 when no display could be opened
    // (or no host was set).
    int ExitCode() const { return exitCode_; }

    // Chooses the language table by the user-interface language; true when one is loaded.
    bool LoadResourceDll();
    bool LoadResourceDll(unsigned languageId);
    // 0: the Korean table, 1: the English one; the font faces are left as they are.
    bool LoadResourceDllByIndex(int index);
    // Points the profile at `name` (null: ORVIVoice.INI) in the per-user data folder and
    // creates the file empty when it is missing.
    void SetProfileFile(const char* name);
    const std::string& ProfilePath() const { return profilePath_; }

    // Appends one entry to today's log file ("%H:%M:%S  text\r\n" as UTF-16LE, each entry
    // starting with FF FE). Any thread; a failure drops the entry silently.
    void WriteLog(const std::string& text);
    // The log folder and today's log file.
    std::string LogFolder() const;
    std::string LogFilePath(std::int64_t unixTime) const;

    // The folder of the program file, without a trailing "/".
    std::string GetModuleFolder() const;
    // The fixed file-version block of the program file: 1 with the block for the running
    // program (its version is compiled in), 0 for any other file.
    int GetFileVersion(const std::string& path, VS_FIXEDFILEINFO& out) const;

    // A text by number from the loaded language table (the program's own table when none).
    std::string LoadText(unsigned id) const { return softphone::LoadText(m_hResDll, id); }

    // True once the messenger has told the user's identity.
    bool IdentityKnown() const { return !m_strUserSeq.empty(); }

    // Members read by the windows.
    std::string m_strCallNumber;
    std::string m_strUserSeq;
    std::string m_strDeviceType = "P";
    std::string m_strToken;
    std::string m_strOwnExtension;
    std::string m_strFontFace;
    std::string m_strFontFace2;
    SingleInstance m_hMutex;
    const StringTable* m_hResDll = nullptr;
    CVersionInfo m_versionInfo;
    std::string m_strWorkFolder;
    std::mutex m_csLog;

private:
    std::string profilePath_;
    SoftphoneHost* host_ = nullptr;
    int exitCode_ = 0;
};

extern CORVIVoiceApp theApp;

// The program folder with a trailing "/".
std::string GetAppPath();
// The profile's value, "" when missing.
std::string ReadProfileText(const std::string& section, const std::string& key);
// True when the profile took the value.
bool WriteProfileText(const std::string& section, const std::string& key, const std::string& value);
// The application's server-information record.
CVersionInfo& GetAppVersionInfo();

// "%d.%d.%d.%d" of a file version's two 32-bit words.
std::string FormatFileVersion(std::uint32_t ms, std::uint32_t ls);

}  // namespace orvi::softphone

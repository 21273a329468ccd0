#pragma once
// File, folder, INI profile, shell and system helpers. Paths use "/" (platform/paths.h
// PathJoin). The window helpers that need a real window are in shared/gui/window_util.h.

#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace orvi {

// An empty class kept for callers that construct one.
class CUtil {
public:
    CUtil() = default;
    ~CUtil() = default;
};

// ---- files and folders ----

// True (path unchanged) when nothing exists at path. Otherwise tries "base(i).ext"
// (or "name(i)" for a file name without a dot) for i = 1 .. limit-1 and stores the
// first free one: true. False (path unchanged) when all are taken. The file name is the
// part after the last "/"; its extension starts at its last dot.
bool MakeUniqueFileName(std::string& path, int limit = 100);
// DocumentsDir() + "/" + name, created when missing (failures ignored); empty for an
// empty name.
std::string GetMyDocumentsSubFolder(const std::string& name);
// True when the path is not empty and something (a file or a folder) exists there.
bool IsFileExist(const std::string& path);
// Size in bytes; 0 for an empty path or a missing file.
std::int64_t GetFileSizeByPath(const std::string& path);
// Creation (birth time where the file system keeps one, else the status-change time),
// last-access and last-write times as "%04d-%02d-%02d %02d:%02d:%02d" local time. The
// outputs are untouched when the file cannot be read.
void GetFileTimeTexts(const std::string& path, std::string& created, std::string& accessed, std::string& written);
// The program file's name without folders, cached after the first successful call.
std::string GetModuleFileNameOnly();

// ---- INI profiles (platform/ini_file.h semantics: case-insensitive, defaults) ----

// The value, or defaultValue when the key is missing; cut to 259 characters.
std::string GetIniString(const std::string& section, const std::string& key, const std::string& defaultValue,
                         const std::string& file);
// The value's leading decimal number; 0 for an empty value; defaultValue when missing.
int GetIniInt(const std::string& section, const std::string& key, int defaultValue, const std::string& file);
bool WriteIniString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);
bool WriteIniInt(const std::string& section, const std::string& key, int value, const std::string& file);

// ---- shell and system ----

// Results of a shell start above 32 mean success. 32 or less: shows the English text
// for the code in an application message box and returns 0; above 32 returns 1.
int ShowShellExecuteError(std::intptr_t result);
// The English text ShowShellExecuteError shows for a code.
std::string ShellExecuteErrorText(std::intptr_t code);
// The Korean text for a shell-start result (32 or less) or a system error code.
std::string GetRunErrorText(unsigned code);
// Starts the program with parameters (split into arguments, never given to a shell) with
// the verb "runas", which here starts it as the current user;
// on failure shows GetRunErrorText of the error in an application message box.
bool RunAsAdmin(const WindowHandle& owner, const std::string& program, const std::string& parameters);
// Opens the URL in the user's browser (both forms open through the desktop's default).
void OpenUrl(const std::string& url, bool browser);
// Dotted IPv4 text of the first address of the host name; empty on failure.
std::string GetLocalIPAddress();
// Always true here.
bool IsVistaOrLater();
// Always false here (there is no such browser mode).
bool IsIEProtectedMode();

// ---- windows (the message-level part; see shared/gui/window_util.h) ----

// True when the window exists.
bool IsValidWindow(const WindowHandle& window);
// Counts from 0 to count and returns.
void BusyWait(int unused, int count);

}  // namespace orvi

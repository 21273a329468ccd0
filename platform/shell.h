#pragma once
// Starting programs, opening documents and URLs, and finding and ending processes.
//
// Programs are started from an argument vector with posix_spawn; no text is ever handed
// to a shell. ShellExecute answers in the other platform's convention (above 32 is
// success, 32 or less one of the codes below), so callers keep their error-text tables:
//
//   - a URL ("scheme:..." with a scheme of two or more letters) is opened with xdg-open;
//   - an executable file is started directly, with the parameters as its arguments;
//   - a folder or a document (a regular file that is no program) is opened with
//     xdg-open; without xdg-open the answer is SE_ERR_NOASSOC;
//   - a regular file that is a program (ELF or "#!" start) but lacks execute
//     permission answers SE_ERR_ACCESSDENIED.
// A file name without "/" is looked up in the working folder (when given) and then in
// PATH; a relative name with "/" is taken from the working folder.
// The verb "runas" (start elevated) starts the program as the current user: there is
// no elevation here. "open", empty and any other verb open.
//
// Programs started this way get /dev/null as their standard input, output and error, as a
// desktop start gives them no console. Started programs are reaped by a background reaper, so none is left as a zombie;
// it waits only for the processes it started. SpawnProcess hands the caller the child
// to wait for with WaitProcess instead.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/winmsg.h"

namespace orvi {

// ShellExecute results (32 or less is a failure).
constexpr int SE_ERR_OOM_ZERO = 0;        // out of memory or resources
constexpr int SE_ERR_FNF = 2;             // file not found
constexpr int SE_ERR_PNF = 3;             // path not found
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_BAD_FORMAT = 11;     // not a program this system can run
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_DDETIMEOUT = 28;
constexpr int SE_ERR_DDEFAIL = 29;
constexpr int SE_ERR_DDEBUSY = 30;
constexpr int SE_ERR_NOASSOC = 31;        // nothing opens this file (no xdg-open)
constexpr int SE_ERR_DLLNOTFOUND = 32;
// A success value (any value above 32 is one).
constexpr int SE_SUCCESS = 42;

// System error codes of a failed start (ShellExecuteEx's lastError): ERROR_* of
// platform/winmsg.h.

// Show flags; kept for the callers' sake (a started program shows itself as it likes).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Opens or starts file (see the top of this header). Returns above 32 on success, else
// SE_ERR_* . Never waits for the started program.
int ShellExecute(const std::string& verb, const std::string& file, const std::vector<std::string>& parameters = {},
                 const std::string& directory = {}, int show = SW_SHOWNORMAL);

struct ShellExecuteInfo {
    // In
    std::string verb;
    std::string file;
    std::vector<std::string> parameters;
    std::string directory;
    int show = SW_SHOWNORMAL;
    // Out
    int instApp = 0;     // what ShellExecute would return
    int lastError = 0;   // ERROR_* of a failure, ERROR_SUCCESS on success
    pid_t pid = -1;      // the started process (xdg-open for documents); reaped by the
                         // reaper, so only for logs: do not signal or wait for it
};
// ShellExecute with the details; true on success.
bool ShellExecuteEx(ShellExecuteInfo& info);

struct SpawnOptions {
    std::string directory;  // working folder; empty: this process's
    // Environment changes: (name, value) sets, (name, nullopt) removes.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    bool searchPath = true;   // look a name without "/" up in PATH
    bool newSession = false;  // setsid in the child (it outlives our terminal)
    bool nullStdio = false;   // standard input, output and error on /dev/null
};
// Starts argv[0] with argv. Returns the child's pid, or -1 with *error set to the errno
// of the failure (ENOENT, EACCES, ENOEXEC, ...). Descriptors other than 0, 1, 2 are not
// inherited; the signal mask and handlers are reset. The caller must WaitProcess it.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {}, int* error = nullptr);
// Waits up to timeoutMs (-1: no limit) for the child to end and reaps it. True when it
// ended; *exitCode then holds its exit status, or 128 + the signal that ended it.
bool WaitProcess(pid_t pid, int timeoutMs = -1, int* exitCode = nullptr);

// Processes of the current user (never this process) whose executable's file name
// equals name, ignoring letter case. The executable's file name is taken from
// /proc/<pid>/exe, or, where that cannot be read, from the first argument of its
// command line and then from its comm. A trailing ".exe" of name is ignored (callers
// written for the other platform). Zombies are skipped.
std::vector<pid_t> FindProcessesByName(const std::string& name);
// Ends (SIGKILL) every process FindProcessesByName lists; returns how many were ended.
int TerminateProcessesByName(const std::string& name);

// Maps an errno of a failed start to the ShellExecute code and the system error code.
int ShellCodeFromErrno(int err);
int SystemErrorFromErrno(int err);

}  // namespace orvi

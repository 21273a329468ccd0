/*
 * Starts programs, hands documents, folders and URLs to xdg-open, and finds or kills processes by
 * reading /proc. ShellExecute fills a ShellExecuteInfo and calls ShellExecuteEx, which sorts the
 * target into URL, folder, program or document and ends in SpawnProcess. A child started that way
 * is handed to the Reaper, a process-wide object whose background thread collects it; a child from
 * a direct SpawnProcess call belongs to the caller, who collects it with WaitProcess. The
 * name-based functions share one matching test, so listing and killing agree on what counts as a
 * match.
 */
#include "platform/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/paths.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace orvi {

namespace {

// Returns a descriptor that refers to this one process even after its pid is reused, and that
// polls readable once the process ends. On failure it returns -1 with errno set, and callers then
// fall back to working with the bare pid.
int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

int PidfdSendSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
    (void)pidfd;
    (void)sig;
    errno = ENOSYS;
    return -1;
#endif
}

// Waits for the processes that ShellExecute started, so that none stays a zombie. Only
// those pids are waited for: other code's children are left to their owners.
class Reaper {
public:
    static Reaper& Get() {
        static Reaper* reaper = new Reaper();  // never destroyed: its thread may outlive exit
        return *reaper;
    }

    // Must be given a child nobody has waited for yet: until it is reaped its pid cannot be
    // reused, so the descriptor opened here is certain to refer to that child.
    void Add(pid_t pid) {
        std::lock_guard<std::mutex> lock(mutex_);
        UniqueFd fd(PidfdOpen(pid));
        if (fd) fcntl(fd.Get(), F_SETFD, FD_CLOEXEC);
        pids_[pid] = std::move(fd);
        // The flag is tested under the same lock under which Run clears it. A new pid is therefore
        // either seen by the running thread before it leaves, or finds running_ false and starts a
        // new thread.
        if (!running_) {
            running_ = true;
            std::thread([this] { Run(); }).detach();
        } else if (wakeFd_) {
            // The thread may be blocked in poll on a list built before this pid was added. Raising
            // the eventfd counter wakes it to build a new list; without an eventfd its 200 ms
            // timeout does the same.
            uint64_t one = 1;
            ssize_t n = write(wakeFd_.Get(), &one, sizeof one);
            (void)n;
        }
    }

private:
    Reaper() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // Each round first tries to reap every known pid, then sleeps until one of them ends or Add
    // signals. Because the list is rebuilt from pids_ each time, a wake-up without a cause costs
    // only one extra pass.
    void Run() {
        for (;;) {
            std::vector<pollfd> fds;
            bool polling = false;  // a pid without a pidfd: look again now and then
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (auto it = pids_.begin(); it != pids_.end();) {
                    int status = 0;
                    pid_t r = waitpid(it->first, &status, WNOHANG);
                    // ECHILD means the pid is no longer a child to wait for, for example because
                    // other code already collected it. Keeping the entry would make the loop run
                    // forever.
                    if (r == it->first || (r < 0 && errno == ECHILD)) {
                        it = pids_.erase(it);
                        continue;
                    }
                    if (it->second)
                        fds.push_back(pollfd{it->second.Get(), POLLIN, 0});
                    else
                        polling = true;
                    ++it;
                }
                if (pids_.empty()) {
                    running_ = false;
                    return;
                }
            }
            // Added last on purpose: the check after poll finds the eventfd through fds.back().
            if (wakeFd_) fds.push_back(pollfd{wakeFd_.Get(), POLLIN, 0});
            // With a pidfd for each child and a working eventfd, the thread can sleep without
            // limit. If either is lacking, nothing would announce the change, so it looks again
            // every 200 ms.
            int n = poll(fds.data(), fds.size(), polling || !wakeFd_ ? 200 : -1);
            if (n > 0 && wakeFd_ && (fds.back().revents & POLLIN)) {
                // Reading resets the counter to zero; left unread, the eventfd would stay readable
                // and poll would return at once each round. The descriptor is non-blocking, so the
                // loop ends when nothing is left.
                uint64_t v;
                while (read(wakeFd_.Get(), &v, sizeof v) > 0) {
                }
            }
        }
    }

    // Guards pids_ and running_. wakeFd_ is set in the constructor and not replaced afterwards, so
    // Run reads it without the lock.
    std::mutex mutex_;
    std::map<pid_t, UniqueFd> pids_;  // pid, pidfd (none when the system has none)
    bool running_ = false;
    UniqueFd wakeFd_;
};

std::string ToLower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which bytes above 127
    // would be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsUrl(const std::string& file) {
    // scheme ":" with a scheme of two or more characters (a single letter is a drive).
    std::size_t i = 0;
    if (file.empty() || !std::isalpha(static_cast<unsigned char>(file[0]))) return false;
    while (i < file.size() && (std::isalnum(static_cast<unsigned char>(file[i])) || file[i] == '+' ||
                               file[i] == '-' || file[i] == '.'))
        ++i;
    return i >= 2 && i < file.size() && file[i] == ':';
}

std::string CurrentDir() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// A name without "/" through PATH; empty when none is an executable file.
std::string SearchPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The comparison includes p.size() so that an empty last entry is still tried. With "/a:" the
    // second round has start = 3 = size and an empty folder; start then becomes 4 and the loop
    // ends.
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        // By convention an empty PATH entry stands for the current folder.
        if (dir.empty()) dir = ".";
        std::string candidate = PathJoin(dir, name);
        struct stat st {};
        // The regular-file test is needed because access with X_OK also succeeds on a folder that
        // may be entered.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Starts with the marks of a program this system runs.
bool LooksLikeProgram(const std::string& path, bool* unreadable) {
    *unreadable = false;
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO that has no writer.
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        *unreadable = errno == EACCES || errno == EPERM;
        return false;
    }
    char head[4] = {};
    ssize_t n = read(fd.Get(), head, sizeof head);
    fd.Reset();
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF is one.
    if (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return true;
    return n >= 2 && head[0] == '#' && head[1] == '!';
}

// The pointers lead into the strings of v, so v must outlive the result and must not be changed
// while it is in use. The closing null pointer is the end mark that the spawn calls expect.
std::vector<char*> CStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// ok turns true only when all four user ids were read, so the zero ids of a failed read are not
// mistaken for root's.
struct ProcInfo {
    bool ok = false;
    char state = '?';
    uid_t uid[4] = {0, 0, 0, 0};  // real, effective, saved, file system
};

ProcInfo ReadStatus(pid_t pid) {
    ProcInfo info;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool haveUid = false;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "State:") == 0) {
            for (std::size_t i = 6; i < line.size(); ++i)
                if (!std::isspace(static_cast<unsigned char>(line[i]))) {
                    info.state = line[i];
                    break;
                }
        } else if (line.compare(0, 4, "Uid:") == 0) {
            unsigned long a = 0, b = 0, c = 0, d = 0;
            if (std::sscanf(line.c_str() + 4, "%lu %lu %lu %lu", &a, &b, &c, &d) == 4) {
                info.uid[0] = static_cast<uid_t>(a);
                info.uid[1] = static_cast<uid_t>(b);
                info.uid[2] = static_cast<uid_t>(c);
                info.uid[3] = static_cast<uid_t>(d);
                haveUid = true;
            }
        }
    }
    info.ok = haveUid;
    return info;
}

// The executable's file name of a process, as the process list shows it.
std::string ProcessExeName(pid_t pid) {
    std::string base = "/proc/" + std::to_string(pid);
    char buf[4096];
    // readlink does not terminate its result, so the string is built from the returned length.
    ssize_t n = readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, static_cast<std::size_t>(n));
        // Linux adds this suffix to the link text once the executable has been unlinked, for
        // instance when an update replaced it. Cutting it off lets the still running old program
        // match by name.
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return PathFileName(exe);
    }
    std::string cmdline;
    if (ReadFile(base + "/cmdline", cmdline) && !cmdline.empty()) {
        // The arguments are separated by NUL bytes, so the first one ends at the first NUL. The
        // command line is empty for kernel threads, which leaves comm as the last resort.
        std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
        if (!argv0.empty()) return PathFileName(argv0);
    }
    std::string comm;
    if (ReadFile(base + "/comm", comm)) {
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        return comm;
    }
    return {};
}

// Both names must already be lower case, as NameKeys delivers them; an empty lowerAlt means there
// is no second spelling. A process that vanishes meanwhile fails one of the reads and simply does
// not match.
bool MatchesName(pid_t pid, const std::string& lowerName, const std::string& lowerAlt) {
    ProcInfo info = ReadStatus(pid);
    if (!info.ok || info.state == 'Z' || info.state == 'X') return false;
    uid_t me = getuid();
    // Real, effective and saved ids must all be ours, which leaves out a set-user-ID program
    // running under another user's rights.
    if (info.uid[0] != me || info.uid[1] != me || info.uid[2] != me) return false;
    std::string exe = ToLower(ProcessExeName(pid));
    if (exe.empty()) return false;
    return exe == lowerName || (!lowerAlt.empty() && exe == lowerAlt);
}

// A name with a slash is refused because only bare file names are compared. "Tool.EXE" gives lower
// "tool.exe" and alt "tool", and either one matches; ".exe" alone is too short to be cut and
// leaves alt empty.
bool NameKeys(const std::string& name, std::string* lower, std::string* alt) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    *lower = ToLower(name);
    alt->clear();
    if (lower->size() > 4 && lower->compare(lower->size() - 4, 4, ".exe") == 0) *alt = lower->substr(0, lower->size() - 4);
    return true;
}

}  // namespace

// Every result is below 33, so callers see a failure whichever errno comes in, including the
// unlisted ones that end in the default.
int ShellCodeFromErrno(int err) {
    switch (err) {
        case ENOENT: return SE_ERR_FNF;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return SE_ERR_PNF;
        case EACCES:
        case EPERM:
        case EISDIR: return SE_ERR_ACCESSDENIED;
        case ENOMEM:
        case EAGAIN:
        case E2BIG: return SE_ERR_OOM;
        case ENOEXEC: return SE_ERR_BAD_FORMAT;
        case ETXTBSY: return SE_ERR_SHARE;
        default: return SE_ERR_OOM_ZERO;
    }
}

// Groups the errnos exactly as ShellCodeFromErrno does, so that instApp and lastError describe the
// same failure. A new case belongs in both switches.
int SystemErrorFromErrno(int err) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case ENOMEM:
        case EAGAIN:
        case E2BIG: return ERROR_NOT_ENOUGH_MEMORY;
        case ENOEXEC: return ERROR_BAD_FORMAT;
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        default: return 31;  // ERROR_GEN_FAILURE
    }
}

pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options, int* error) {
    if (error) *error = 0;
    if (argv.empty() || argv[0].empty()) {
        if (error) *error = ENOENT;
        return -1;
    }
    // A private copy, because the spawn calls take non-const char pointers; it must stay alive and
    // unchanged until the spawn has returned.
    std::vector<std::string> args = argv;
    std::vector<char*> cargs = CStrings(args);

    // The environment with the changes.
    std::vector<std::string> envStrings;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        // An entry without "=" is compared as a whole, since find then returns npos. Variables
        // named in options.env are left out here whether they are to be set or removed; the sets
        // are added back below.
        std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& [n, v] : options.env)
            if (n == name) changed = true;
        if (!changed) envStrings.push_back(std::move(entry));
    }
    for (const auto& [n, v] : options.env)
        if (v) envStrings.push_back(n + "=" + *v);
    // Taken only once envStrings is complete: a later push_back could move the strings and leave
    // these pointers dangling.
    std::vector<char*> cenv = CStrings(envStrings);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The file actions run in the child in the order they are added, before the program is
    // executed. A relative argv[0] with a slash is therefore resolved from this new folder.
    if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    if (options.nullStdio) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // Closes everything from 3 upwards, so descriptors opened in this process without
    // close-on-exec do not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The handling of SIGKILL and SIGSTOP cannot be changed, so they are taken out of the set to
    // be reset.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Blocked and ignored signals survive an exec. Without the empty mask and the reset to
    // defaults, the child could start deaf to signals this process blocks or ignores.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = -1;
    bool search = options.searchPath && argv[0].find('/') == std::string::npos;
    // These calls return the error number itself instead of setting errno, which is why rc is what
    // goes into *error.
    int rc = search ? posix_spawnp(&pid, cargs[0], &actions, &attr, cargs.data(), cenv.data())
                    : posix_spawn(&pid, cargs[0], &actions, &attr, cargs.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = rc;
        return -1;
    }
    return pid;
}

bool WaitProcess(pid_t pid, int timeoutMs, int* exitCode) {
    if (pid <= 0) return false;
    // Shared by both ways of waiting; it returns true so that callers can return its result
    // directly. An exit with status 3 gives 3, and a death by SIGKILL (9) gives 128 + 9 = 137.
    auto finish = [exitCode](int status) {
        if (exitCode) {
            if (WIFEXITED(status))
                *exitCode = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                *exitCode = 128 + WTERMSIG(status);
            else
                *exitCode = -1;
        }
        return true;
    };
    int status = 0;
    if (timeoutMs < 0) {
        for (;;) {
            pid_t r = waitpid(pid, &status, 0);
            if (r == pid) return finish(status);
            // An interrupted wait is repeated. Any other error, such as ECHILD for a pid that is
            // not our child or was already reaped, ends the wait with false and leaves *exitCode
            // untouched.
            if (r < 0 && errno != EINTR) return false;
        }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    UniqueFd pidfd(PidfdOpen(pid));
    bool result = false;
    for (;;) {
        // Tried before the deadline is looked at, so a timeout of 0 still reaps a child that has
        // already ended.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            result = finish(status);
            break;
        }
        if (r < 0 && errno != EINTR) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        // With a pidfd the poll returns as soon as the child ends. Without one the loop sleeps at
        // most 10 ms at a time, so an exit is noticed at most about that much late.
        if (pidfd) {
            pollfd p{pidfd.Get(), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
        }
    }
    return result;
}

// Each way out goes through fail or start, so instApp and lastError are set whatever the outcome,
// and pid stays -1 unless a process was started.
bool ShellExecuteEx(ShellExecuteInfo& info) {
    info.pid = -1;
    auto fail = [&info](int code, int sysError) {
        info.instApp = code;
        info.lastError = sysError;
        return false;
    };
    auto start = [&info, &fail](const std::vector<std::string>& argv, const std::string& dir) {
        SpawnOptions options;
        options.directory = dir;
        // The callers pass a path that has already been resolved, so a second PATH search could
        // only find something else.
        options.searchPath = false;
        options.newSession = true;  // a started program lives on after us
        options.nullStdio = true;   // and, as a desktop start, has no console of ours
        int err = 0;
        pid_t pid = SpawnProcess(argv, options, &err);
        if (pid < 0) return fail(ShellCodeFromErrno(err), SystemErrorFromErrno(err));
        Reaper::Get().Add(pid);
        info.pid = pid;
        info.instApp = SE_SUCCESS;
        info.lastError = ERROR_SUCCESS;
        return true;
    };
    std::string dir = info.directory;
    if (!dir.empty()) {
        struct stat st {};
        // Checked up front so that a bad working folder is reported as a missing path. Inside the
        // spawn it would come back as a plain errno, indistinguishable from a missing program.
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    }
    auto openWithDesktop = [&](const std::string& target) {
        std::string opener = SearchPath("xdg-open");
        if (opener.empty()) return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
        return start({opener, target}, dir);
    };

    const std::string& file = info.file;
    if (file.empty()) return fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (IsUrl(file)) {
        // Unless a file of that name is right there.
        struct stat st {};
        std::string local = PathJoin(dir.empty() ? CurrentDir() : dir, file);
        if (file.find('/') != std::string::npos || stat(local.c_str(), &st) != 0) return openWithDesktop(file);
    }

    std::string path;
    if (file.find('/') != std::string::npos) {
        path = file[0] == '/' ? file : PathJoin(dir.empty() ? CurrentDir() : dir, file);
    } else {
        std::string local = PathJoin(dir.empty() ? CurrentDir() : dir, file);
        struct stat st {};
        // Anything of that name in the folder wins over PATH, including a subfolder or a document,
        // which is then opened instead of run.
        if (stat(local.c_str(), &st) == 0)
            path = local;
        else
            path = SearchPath(file);
        if (path.empty()) return fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    }

    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // Saved at once because the stat of the parent below may overwrite errno.
        int err = errno;
        if (err == ENOENT) {
            // The file, or a folder on its way?
            std::string parent = PathParent(path);
            struct stat pst {};
            if (!parent.empty() && (stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode)))
                return fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
        }
        return fail(ShellCodeFromErrno(err), SystemErrorFromErrno(err));
    }
    // Must come before the spawn branch and the content check, which deal with files; a folder
    // usually has execute bits too.
    if (S_ISDIR(st.st_mode)) return openWithDesktop(path);
    if (S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 && access(path.c_str(), X_OK) == 0) {
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), info.parameters.begin(), info.parameters.end());
        return start(argv, dir);
    }
    bool unreadable = false;
    // Only files this user cannot execute get here. A program without permission, or a file whose
    // content may not be read, is reported as denied instead of being passed to xdg-open as a
    // document.
    if (LooksLikeProgram(path, &unreadable) || unreadable) return fail(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
    return openWithDesktop(path);
}

int ShellExecute(const std::string& verb, const std::string& file, const std::vector<std::string>& parameters,
                 const std::string& directory, int show) {
    ShellExecuteInfo info;
    info.verb = verb;
    info.file = file;
    info.parameters = parameters;
    info.directory = directory;
    info.show = show;
    // The boolean can be dropped because instApp carries the outcome: 42 on success, a code of 32
    // or less otherwise.
    ShellExecuteEx(info);
    return info.instApp;
}

std::vector<pid_t> FindProcessesByName(const std::string& name) {
    std::vector<pid_t> out;
    std::string lower, alt;
    if (!NameKeys(name, &lower, &alt)) return out;
    DIR* d = opendir("/proc");
    if (!d) return out;
    pid_t self = getpid();
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long v = std::strtol(e->d_name, &end, 10);
        // /proc also holds entries that are not processes. "self" leaves end at its first letter
        // and is skipped, while "1234" is consumed whole and accepted.
        if (!end || *end != '\0' || v <= 0) continue;
        pid_t pid = static_cast<pid_t>(v);
        if (pid == self) continue;
        if (MatchesName(pid, lower, alt)) out.push_back(pid);
    }
    closedir(d);
    return out;
}

int TerminateProcessesByName(const std::string& name) {
    std::string lower, alt;
    if (!NameKeys(name, &lower, &alt)) return 0;
    int count = 0;
    for (pid_t pid : FindProcessesByName(name)) {
        // Opened before the name is checked again: if the process ends after that check, the
        // signal sent through the descriptor fails instead of reaching a newcomer with the same
        // pid.
        UniqueFd pidfd(PidfdOpen(pid));
        // Looked at again through the descriptor's process, so that a pid that was
        // reused since the list was taken is not hit.
        if (!MatchesName(pid, lower, alt)) continue;
        bool ok;
        if (pidfd) {
            ok = PidfdSendSignal(pidfd.Get(), SIGKILL) == 0;
        } else {
            ok = kill(pid, SIGKILL) == 0;
        }
        // Counts signals that were accepted; the function does not wait for the processes to be
        // gone.
        if (ok) ++count;
    }
    return count;
}

}  // namespace orvi

/*
 * Builds path texts, works out where the program and its per-user files live, and creates folders
 * and files. The folder functions read the environment on every call and keep nothing, so a
 * changed variable takes effect at once. UserRuntimeDir also creates its folder, while the other
 * folder functions only return a text whose folder may not exist yet. WriteFileAtomic needs the
 * target's folder to be there already.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/unique_fd.h"

namespace orvi {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // Unset and set to an empty text look the same to the callers, so an empty override has no
    // effect.
    return v ? std::string(v) : std::string();
}

// The override is used as it stands, while the XDG value and the fallback below the home get
// "orvi" added. A relative XDG value is skipped, since its meaning would change with the working
// directory.
std::string XdgFolder(const char* override, const char* xdgVar, const char* fallbackBelowHome) {
    std::string v = Env(override);
    if (!v.empty()) return v;
    v = Env(xdgVar);
    if (!v.empty() && v[0] == '/') return PathJoin(v, "orvi");
    return PathJoin(PathJoin(HomeDir(), fallbackBelowHome), "orvi");
}

}  // namespace

std::string PathJoin(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    // Slashes are trimmed on both sides of the joint, so "a//" and "/b" give "a/b". The size test
    // keeps a lone "/", so "/" and "b" give "/b".
    std::string out(a);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    if (out != "/") out += '/';
    out += b;
    return out;
}

std::string PathJoin(std::string_view a, std::string_view b, std::string_view c) {
    return PathJoin(PathJoin(a, b), c);
}

std::string ToSlashes(std::string_view path) {
    std::string out(path);
    for (char& ch : out)
        if (ch == '\\') ch = '/';
    return out;
}

std::string PathFileName(std::string_view path) {
    auto pos = path.rfind('/');
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string PathParent(std::string_view path) {
    auto pos = path.rfind('/');
    if (pos == std::string_view::npos) return std::string();
    // Cutting "/a" at position 0 would leave an empty text, which means no parent. The parent of
    // "/" is "/" itself.
    if (pos == 0) return "/";
    return std::string(path.substr(0, pos));
}

std::string HomeDir() {
    std::string h = Env("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = getpwuid(getuid())) return pw->pw_dir ? pw->pw_dir : "/";
    return "/";
}

std::string ExecutablePath() {
    char buf[4096];
    // readlink writes no terminating zero, so one byte stays free for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = 0;
    return buf;
}

std::string ProgramDir() {
    std::string v = Env("ORVI_PROGRAM_DIR");
    if (!v.empty()) return v;
    return PathParent(ExecutablePath());
}

std::string UserDataDir() { return XdgFolder("ORVI_DATA_DIR", "XDG_DATA_HOME", ".local/share"); }
std::string UserConfigDir() { return XdgFolder("ORVI_CONFIG_DIR", "XDG_CONFIG_HOME", ".config"); }
std::string UserCacheDir() { return XdgFolder("ORVI_CACHE_DIR", "XDG_CACHE_HOME", ".cache"); }
std::string UserStateDir() { return XdgFolder("ORVI_STATE_DIR", "XDG_STATE_HOME", ".local/state"); }

std::string UserRuntimeDir() {
    std::string dir = Env("ORVI_RUNTIME_DIR");
    if (!dir.empty()) {
        MakePrivateDir(dir);
        return dir;
    }
    std::string xdg = Env("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg[0] == '/') {
        dir = PathJoin(xdg, "orvi");
        if (MakePrivateDir(dir)) return dir;
    }
    // Without a runtime folder: a fixed name in /tmp, so that every program of this user
    // finds the others' locks and windows; when someone else took that name first, a
    // folder below the user's own state folder, which nobody else can hold.
    dir = "/tmp/orvi-" + std::to_string(getuid());
    // Fails when the name belongs to another user or is a symbolic link, and the state folder is
    // used instead.
    if (MakePrivateDir(dir)) return dir;
    dir = PathJoin(UserStateDir(), "run");
    MakePrivateDir(dir);
    return dir;
}

std::string DocumentsDir() {
    std::string v = Env("ORVI_DOCUMENTS_DIR");
    if (!v.empty()) return v;
    // XDG user-dirs: XDG_DOCUMENTS_DIR="$HOME/Documents"
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = PathJoin(HomeDir(), ".config");
    std::ifstream in(PathJoin(config, "user-dirs.dirs"));
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With a home of /home/user, "$HOME/Papers" becomes "/home/user/Papers".
        if (value.compare(0, 5, "$HOME") == 0) value = HomeDir() + value.substr(5);
        // A value that is still relative is passed over, and the search goes on with the next
        // line.
        if (!value.empty() && value[0] == '/') return value;
    }
    return PathJoin(HomeDir(), "Documents");
}

bool MakeDirs(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = PathParent(path);
    // The parent's result is not needed: if it is missing, mkdir below fails. Adding 0700 lets the
    // owner create entries inside it. The comparison ends the recursion at "/".
    if (!parent.empty() && parent != path) MakeDirs(parent, mode | 0700);
    // Another process may create the folder after the first stat, so EEXIST is accepted and the
    // last stat decides whether it is a folder.
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakePrivateDir(const std::string& path) {
    if (!MakeDirs(path, 0700)) return false;
    struct stat st {};
    // MakeDirs follows symbolic links, but lstat does not, so a link to a folder is refused here.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != getuid()) return false;
    // A folder with mode 0755 has 0055 left under this mask and is tightened to 0700.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
    std::string dir = PathParent(path);
    if (dir.empty()) dir = ".";
    std::random_device rd;
    // The temporary name shares the target's folder, because rename cannot cross file systems.
    // O_EXCL makes a name clash fail instead of overwriting.
    std::string tmp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(rd() & 0xffffff);
    UniqueFd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd) return false;
    fchmod(fd.Get(), mode);  // not narrowed by the umask
    const char* p = data.data();
    std::size_t left = data.size();
    bool ok = true;
    // write may take only part of the data, so p and left advance by what was written.
    while (left > 0) {
        ssize_t n = write(fd.Get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (ok && fsync(fd.Get()) != 0) ok = false;
    if (close(fd.Release()) != 0) ok = false;  // a failed close may mean lost data
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmp.c_str());
        return false;
    }
    UniqueFd dfd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // This makes the rename itself durable. A failure is not reported, since the new file is
    // already in place.
    if (dfd) fsync(dfd.Get());
    return true;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    // Assigned last, so out keeps its old content when reading fails.
    out = ss.str();
    return true;
}

}  // namespace orvi

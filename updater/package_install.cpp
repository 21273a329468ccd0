/*
 * Installs a zip package over the program folder so that a failure on the way can be undone. Run
 * checks the whole entry list, compares the declared sizes with the free space, extracts into a
 * staging folder inside the program folder, and then renames the files into place one by one. Old
 * files are moved to a backup folder and each change is noted in a journal, which is played
 * backwards when a move fails. The work folders are removed by the destructor, so they outlast the
 * rollback.
 */
#include "updater/package_install.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/archive_entry.h"
#include "platform/paths.h"
#include "updater/updater_texts.h"
#include "updater/zip_archive.h"

namespace orvi::updater {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

using orvi::RealPathOf;

// A stored name made fit to show: control characters become "?".
std::string Printable(const std::string& name) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up unchanged, so UTF-8 names survive; "a", newline,
    // "b" becomes "a?b".
    for (unsigned char ch : name) out += (ch < 0x20 || ch == 0x7F) ? '?' : static_cast<char>(ch);
    return out;
}

std::string SysError(const std::string& what, const std::string& path, int err) {
    return what + ": " + path + " (" + std::strerror(err) + ")";
}

struct Planned {
    std::string rel;
    bool isDirectory = false;
    std::size_t index = 0;  // the entry that supplies the bytes (the last of duplicates)
};

// Good for one Run per object: the plan, journal and message are not reset between runs.
class Installer {
public:
    Installer(std::string root, const std::function<bool()>& stop) : root_(std::move(root)), stop_(stop) {}
    ~Installer() { RemoveWorkFolders(); }

    InstallResult Run(const std::string& packagePath) {
        try {
            zip_.Open(packagePath);
        } catch (const ZipError& e) {
            return Fail(e.what());
        }
        if (!Plan()) return result_;
        if (plan_.empty()) {
            result_.ok = true;
            return result_;
        }
        if (!RoomForEntries()) return result_;
        if (!Stage()) return result_;
        zip_.Close();
        // Earlier steps write only in the staging folder, so a rollback is needed from here on.
        if (!MoveIntoPlace()) {
            RollBack();
            return result_;
        }
        result_.ok = true;
        return result_;
    }

private:
    InstallResult& Fail(const std::string& message) {
        result_.ok = false;
        if (result_.message.empty()) result_.message = message;
        return result_;
    }

    // Checks every entry; nothing is written before all of them passed.
    bool Plan() {
        std::map<std::string, std::size_t> seen;
        // Copied because MoveIntoPlace still needs the modes after the archive is closed.
        for (std::size_t i = 0; i < zip_.Count(); ++i) zip_entries_.push_back(zip_.Entry(i));
        for (std::size_t i = 0; i < zip_entries_.size(); ++i) {
            const ZipEntry& e = zip_entries_[i];
            std::string rel;
            bool fine = orvi::CheckArchiveEntry(root_, {e.name, e.nameHasNul, e.isSymlink, e.isDirectory}, &rel);
            if (fine && !rel.empty()) {
                // The work folders sit in the same root, so an entry may not start with one of
                // their prefixes.
                const std::string first = orvi::SplitArchivePath(rel).front();
                if (StartsWith(first, kStagingPrefix) || StartsWith(first, kBackupPrefix)) fine = false;
            }
            if (!fine) {
                Fail(std::string(kTextRefusedEntry) + "\n" + Printable(e.name));
                return false;
            }
            if (rel.empty()) continue;  // the folder itself
            // With entries a.txt, b.txt, a.txt the plan keeps two items, and a.txt takes its bytes
            // from index 2.
            auto it = seen.find(rel);
            if (it != seen.end()) {
                Planned& p = plan_[it->second];
                if (p.isDirectory != e.isDirectory) {
                    Fail(std::string(kTextFileAndFolderSameName) + ": " + Printable(e.name));
                    return false;
                }
                p.index = i;  // a later entry of the same name replaces the earlier one
                continue;
            }
            // Stored before the push, when the size is still the index the new item will get.
            seen[rel] = plan_.size();
            plan_.push_back({rel, e.isDirectory, i});
        }
        return true;
    }

    // The staged files take at most their declared sizes (the reader stops an entry at
    // its size), so a package whose sizes do not fit in the free space of the program
    // folder's disk is refused before anything is written, instead of filling the disk.
    bool RoomForEntries() {
        constexpr std::uint64_t kBlock = 4096;
        std::uint64_t needed = 0;
        for (const Planned& p : plan_) {
            const std::uint64_t size = p.isDirectory ? 0 : zip_entries_[p.index].size;
            // 10000 bytes give 10000 / 4096 + 1 = 3 blocks, or 12288 bytes; a folder or an empty
            // file counts as one block.
            const std::uint64_t blocks = size / kBlock + 1;  // rounded up, one for the entry itself
            // Divides instead of multiplying, so the test itself cannot wrap; a sum too large for
            // 64 bits is treated as the maximum.
            if (blocks > (UINT64_MAX - needed) / kBlock) {
                needed = UINT64_MAX;
                break;
            }
            needed += blocks * kBlock;
        }
        struct statvfs vfs;
        if (::statvfs(root_.c_str(), &vfs) != 0) return true;  // unknown: the writes will tell
        const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        if (unit == 0) return true;
        const std::uint64_t avail = static_cast<std::uint64_t>(vfs.f_bavail);
        const std::uint64_t freeBytes = avail > UINT64_MAX / unit ? UINT64_MAX : avail * unit;
        if (needed > freeBytes) {
            Fail(SysError(kTextNoRoom, root_, ENOSPC));
            return false;
        }
        return true;
    }

    // Extracts every entry into the staging folder.
    bool Stage() {
        // Staged inside the root so that the later rename normally stays on one file system, which
        // rename requires. mkdtemp replaces the X's with a unique name.
        std::string tmpl = root_ + "/" + kStagingPrefix + "XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            Fail(SysError(kTextCannotCreateFile, tmpl, errno));
            return false;
        }
        staging_ = tmpl;
        for (const Planned& p : plan_) {
            if (stop_ && stop_()) {
                result_.cancelled = true;
                Fail(kTextCancelled);
                return false;
            }
            const std::string path = staging_ + "/" + p.rel;
            std::error_code ec;
            if (p.isDirectory) {
                std::filesystem::create_directories(path, ec);
                if (ec || !std::filesystem::is_directory(path)) {
                    Fail(SysError(kTextCannotCreateFolder, p.rel, ec ? ec.value() : EEXIST));
                    return false;
                }
                continue;
            }
            const std::string parent = PathParent(path);
            std::filesystem::create_directories(parent, ec);
            // A package with a file a followed by an entry a/b fails here in staging, before the
            // program folder changes.
            if (ec || !std::filesystem::is_directory(parent)) {
                Fail(SysError(kTextCannotCreateFolder, PathParent(p.rel), ec ? ec.value() : EEXIST));
                return false;
            }
            // O_EXCL fails on a name that already exists in staging. The mode stays private until
            // MoveIntoPlace sets the final one.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                Fail(SysError(kTextCannotCreateFile, p.rel, errno));
                return false;
            }
            const ZipEntry& e = zip_entries_[p.index];
            try {
                zip_.ExtractTo(p.index, fd, stop_);
            } catch (const ZipError& err) {
                ::close(fd);
                if (stop_ && stop_()) result_.cancelled = true;
                Fail(err.what());
                return false;
            }
            // Set after the last write, which would change the time again. A failure here does not
            // stop the install.
            if (e.modified > 0) {
                struct timespec times[2];
                times[0].tv_sec = 0;
                times[0].tv_nsec = UTIME_NOW;
                times[1].tv_sec = e.modified;
                times[1].tv_nsec = 0;
                ::futimens(fd, times);
            }
            // Forces the data to disk while the old file is still in place, so a late write error
            // ends the install before any move.
            if (::fsync(fd) != 0 || ::close(fd) != 0) {
                Fail(SysError(kTextCannotWriteFile, p.rel, errno));
                return false;
            }
        }
        return true;
    }

    // Makes the folders on the way to root/rel (rel included when last is true).
    bool EnsureFolders(const std::string& rel, bool last, unsigned mode) {
        std::vector<std::string> parts = orvi::SplitArchivePath(rel);
        if (!last && !parts.empty()) parts.pop_back();
        std::string cur = root_;
        for (const std::string& part : parts) {
            cur += "/" + part;
            struct stat st;
            if (::stat(cur.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    Fail(SysError(kTextCannotCreateFolder, cur.substr(root_.size() + 1), ENOTDIR));
                    return false;
                }
                // An existing folder keeps its mode and is not journalled, so a rollback leaves it
                // alone.
                continue;
            }
            const bool isLast = &part == &parts.back() && last;
            if (::mkdir(cur.c_str(), isLast ? mode : 0755) != 0) {
                Fail(SysError(kTextCannotCreateFolder, cur.substr(root_.size() + 1), errno));
                return false;
            }
            // mkdir's mode is reduced by the umask, for example 0775 to 0755 under 022; chmod sets
            // it exactly.
            if (isLast) ::chmod(cur.c_str(), mode);
            journal_.push_back({Op::MadeDir, cur, {}});
        }
        return true;
    }

    // Created at the first replaced file, so a package of new files makes none.
    bool MakeBackupFolder() {
        if (!backup_.empty()) return true;
        std::string tmpl = root_ + "/" + kBackupPrefix + "XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            Fail(SysError(kTextCannotCreateFile, tmpl, errno));
            return false;
        }
        backup_ = tmpl;
        return true;
    }

    bool MoveIntoPlace() {
        std::size_t backups = 0;
        for (const Planned& p : plan_) {
            const ZipEntry& e = zip_entries_.at(p.index);
            const std::string target = root_ + "/" + p.rel;
            if (p.isDirectory) {
                // The owner bits are forced on so files can be moved in: 0555 becomes 0755.
                unsigned mode = e.unixMode ? ((e.unixMode & 0777) | 0700) : 0755;
                if (!EnsureFolders(p.rel, true, mode)) return false;
                continue;
            }
            if (!EnsureFolders(p.rel, false, 0755)) return false;
            const std::string staged = staging_ + "/" + p.rel;
            unsigned mode = 0644;
            struct stat st;
            // lstat looks at the name itself, so a link at the target is moved aside as a link and
            // its destination is untouched.
            const bool exists = ::lstat(target.c_str(), &st) == 0;
            if (exists && S_ISDIR(st.st_mode)) {
                Fail(SysError(kTextCannotReplaceFolder, p.rel, EISDIR));
                return false;
            }
            // The package's mode wins, then that of the regular file being replaced, then 0644.
            // 0100755 becomes 0755, as the type and special bits are masked off.
            if (e.unixMode)
                mode = e.unixMode & 0777;
            else if (exists && S_ISREG(st.st_mode))
                mode = st.st_mode & 0777;
            if (::chmod(staged.c_str(), mode) != 0) {
                Fail(SysError(kTextCannotWriteFile, p.rel, errno));
                return false;
            }
            if (exists) {
                if (!MakeBackupFolder()) return false;
                // Numbered names keep the backup flat, so a/x and b/x do not collide.
                const std::string aside = backup_ + "/" + std::to_string(backups++);
                if (::rename(target.c_str(), aside.c_str()) != 0) {
                    Fail(SysError(kTextCannotReplaceFile, p.rel, errno));
                    return false;
                }
                // Noted before the second rename; if that one fails, the rollback still has the
                // entry it needs to bring the old file back.
                journal_.push_back({Op::Replaced, target, aside});
            }
            if (::rename(staged.c_str(), target.c_str()) != 0) {
                Fail(SysError(kTextCannotReplaceFile, p.rel, errno));
                return false;
            }
            journal_.push_back({Op::Placed, target, {}});
        }
        return true;
    }

    // Undoes the moves, last first: new files out, old files back, new folders removed.
    void RollBack() {
        // Reverse order matters: a replaced file's new copy is unlinked before the old one
        // returns, and a new folder's files go before rmdir, which fails on a non-empty folder.
        for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
            switch (it->kind) {
                case Op::Placed: ::unlink(it->target.c_str()); break;
                case Op::Replaced: ::rename(it->aside.c_str(), it->target.c_str()); break;
                case Op::MadeDir: ::rmdir(it->target.c_str()); break;
            }
        }
        journal_.clear();
    }

    // Runs after any rollback, because the backup folder holds the old files until they are moved
    // back. The error_code overloads report file errors without throwing out of the destructor.
    void RemoveWorkFolders() {
        std::error_code ec;
        if (!staging_.empty()) std::filesystem::remove_all(staging_, ec);
        if (!backup_.empty()) std::filesystem::remove_all(backup_, ec);
        staging_.clear();
        backup_.clear();
    }

    struct Op {
        enum Kind { MadeDir, Placed, Replaced } kind;
        std::string target;
        std::string aside;
    };

    std::string root_;
    // A reference, so the caller's function must outlive the installer.
    const std::function<bool()>& stop_;
    ZipArchive zip_;
    std::vector<ZipEntry> zip_entries_;
    std::vector<Planned> plan_;
    std::string staging_;
    std::string backup_;
    std::vector<Op> journal_;
    InstallResult result_;
};

}  // namespace

InstallResult InstallPackage(const std::string& packagePath, const std::string& programDir,
                             const std::function<bool()>& stop) {
    const std::string root = RealPathOf(programDir);
    // Without a resolved root the package is not even opened.
    if (root.empty()) {
        InstallResult r;
        r.message = SysError(kTextNoProgramFolder, programDir, errno);
        return r;
    }
    Installer installer(root, stop);
    return installer.Run(packagePath);
}

}  // namespace orvi::updater

/*
 * Packs a folder tree into a zip archive and unpacks such an archive, both through minizip.
 * Packing fixes the root that entry names are cut from, then walks the tree: a folder writes its
 * own entry, then hands its items to the folder or file step, which share the same path and naming
 * helpers. Unpacking takes two passes, one that checks the entries and builds a plan, and one that
 * writes from the plan. Create has to come before adding and Open before extracting. The zipper's
 * Close, also run by its destructor, finishes the archive.
 */
#include "messenger/transfer/zdr.h"

#include <dirent.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/archive_entry.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace orvi::transfer {

namespace {

constexpr unsigned long kDosDirectory = 0x10;
constexpr unsigned long kDosArchive = 0x20;
constexpr unsigned kUtf8Flag = 1u << 11;
constexpr std::size_t kChunk = 2048;

// The stored form of a name: CP949 when it holds every character, else UTF-8 (flagged).
std::string StoredName(const std::string& utf8, bool* utf8Flag) {
    // The round trip is the test: a character CP949 cannot hold does not come back the same, and
    // then the UTF-8 bytes are kept.
    const std::string cp = Utf8ToCp949(utf8);
    *utf8Flag = Cp949ToUtf8(cp) != utf8;
    return *utf8Flag ? utf8 : cp;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; an interrupted
// call is repeated. On false, part of the data may already be written.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". Without the case for slash 0, "/a" would
// give an empty string.
std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Only puts the current folder in front; "." and ".." inside the path stay as they are. When
// getcwd fails, the path comes back still relative.
std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

// Tries the path up to each '/' and then whole: "/a/b" tests "/a", then "/a/b". Prefixes ending in
// '/' are passed over, which covers the root and doubled slashes.
bool EnsureFolderPath(const std::string& path) {
    if (path.empty()) return false;
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string prefix = path.substr(0, at);
        if (prefix.empty() || prefix.back() == '/') continue;
        struct stat st;
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST is accepted because another process may make the folder between the stat and the
        // mkdir; the last stat still proves that the result is a folder.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The date holds year since 1980, month and day in 7, 4 and 5 bits; the time holds hour, minute
// and half seconds in 5, 6 and 5. Date 0x5A21 gives 45, 1, 1, so 1 January 2025, and time 0x6000
// gives 12:00:00.
bool ApplyDosTimeToFile(const std::string& path, std::uint32_t dosDateTime) {
    const unsigned date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
    std::tm tm{};
    tm.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    tm.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    tm.tm_mday = static_cast<int>(date & 0x1F);
    tm.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    tm.tm_min = static_cast<int>((time >> 5) & 0x3F);
    tm.tm_sec = static_cast<int>((time & 0x1F) * 2);
    // -1 lets mktime work out whether daylight saving applied on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct timespec times[2];
    times[0] = st.st_atim;
    times[1].tv_sec = t;
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// ---- CZipper ----

CZipper::~CZipper() { Close(); }

// zipClose writes the central directory, without which readers cannot open the archive. The
// counters go back to 0 here, so read them before closing.
void CZipper::Close() {
    if (zip_) zipClose(static_cast<zipFile>(zip_), nullptr);
    zip_ = nullptr;
    files_ = folders_ = 0;
    bytes_ = 0;
}

bool CZipper::Create(const std::string& archivePath, const char* rootReference) {
    Close();
    archive_ = AbsolutePath(archivePath);
    zipFile z = zipOpen64(archive_.c_str(), APPEND_STATUS_CREATE);
    if (!z) return false;
    zip_ = z;
    struct stat st;
    // Device and inode identify the archive however its path is spelled. AddFileEntry compares
    // them, so an archive created inside the packed folder does not take itself in.
    if (::stat(archive_.c_str(), &st) == 0) {
        archiveDev_ = st.st_dev;
        archiveIno_ = st.st_ino;
    }
    // With the reference "/home/u/docs/" the slash is dropped and the root becomes "/home/u/", so
    // names start with "docs". If the slash stayed, ParentOf would return "/home/u/docs" and that
    // first part would be lost. An empty reference leaves root_ unchanged.
    if (!rootReference) {
        root_ = ParentOf(archive_);
    } else if (*rootReference) {
        std::string ref = AbsolutePath(rootReference);
        while (ref.size() > 1 && ref.back() == '/') ref.pop_back();
        root_ = ParentOf(ref);
    }
    // The closing '/' makes the prefix test in EntryName stop at a whole component: "/home/u/"
    // does not match "/home/u2/x".
    if (!root_.empty() && root_.back() != '/') root_ += '/';
    return true;
}

std::string CZipper::FullPath(const std::string& path) const {
    return !path.empty() && path[0] == '/' ? path : root_ + path;
}

// With the root "/home/u/", "/home/u/docs/a.txt" becomes "docs\a.txt". A path outside the root, or
// the root itself, has no entry name and is refused.
bool CZipper::EntryName(const std::string& full, std::string* name) const {
    if (full.compare(0, root_.size(), root_) != 0 || full.size() == root_.size()) return false;
    std::string rel = full.substr(root_.size());
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    if (rel.empty()) return false;
    for (char& ch : rel)
        if (ch == '/') ch = '\\';
    *name = rel;
    return true;
}

bool CZipper::OpenEntry(const std::string& name, bool folder, long mtime, bool zip64) {
    zip_fileinfo zi{};
    const std::time_t t = static_cast<std::time_t>(mtime);
    std::tm lt{};
    // DOS times carry no zone, so local time is stored, matching how ApplyDosTimeToFile reads it
    // back.
    localtime_r(&t, &lt);
    zi.tmz_date.tm_year = static_cast<unsigned>(lt.tm_year + 1900);
    zi.tmz_date.tm_mon = static_cast<unsigned>(lt.tm_mon);
    zi.tmz_date.tm_mday = static_cast<unsigned>(lt.tm_mday);
    zi.tmz_date.tm_hour = static_cast<unsigned>(lt.tm_hour);
    zi.tmz_date.tm_min = static_cast<unsigned>(lt.tm_min);
    zi.tmz_date.tm_sec = static_cast<unsigned>(lt.tm_sec);
    zi.external_fa = folder ? kDosDirectory : kDosArchive;
    bool utf8 = false;
    const std::string stored = StoredName(name, &utf8);
    // Made by the DOS/FAT host (0) with version 2.0, so that the attributes read as DOS ones.
    return zipOpenNewFileInZip4_64(static_cast<zipFile>(zip_), stored.c_str(), &zi, nullptr, 0, nullptr, 0,
                                   nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                   Z_DEFAULT_STRATEGY, nullptr, 0, 20, utf8 ? kUtf8Flag : 0,
                                   zip64 ? 1 : 0) == ZIP_OK;
}

bool CZipper::AddFolderEntry(const std::string& folderPath) {
    if (!zip_) return false;
    ++folders_;
    std::string full = FullPath(folderPath);
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    struct stat st;
    // lstat does not follow links, so a link to a folder is refused here even when the caller
    // passes it directly.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string name;
    if (!EntryName(full, &name)) return false;
    if (!OpenEntry(name + "\\", true, static_cast<long>(st.st_mtime), false)) return false;
    zipCloseFileInZip(static_cast<zipFile>(zip_));

    DIR* dir = ::opendir(full.c_str());
    // A folder that cannot be listed keeps its own entry and counts as added.
    if (!dir) return true;
    // The names are collected and the stream closed before going deeper, so nested folders do not
    // hold one open descriptor per level. The dot test also drops "." and "..", which would lead
    // the walk back into folders already visited.
    std::vector<std::string> items;
    while (dirent* d = ::readdir(dir))
        if (d->d_name[0] != '.') items.emplace_back(d->d_name);
    ::closedir(dir);
    // Results of the items are not passed up: the return value speaks for this folder's own entry.
    for (const std::string& item : items) {
        const std::string path = full + "/" + item;
        struct stat ls;
        if (::lstat(path.c_str(), &ls) != 0) continue;
        if (S_ISDIR(ls.st_mode)) {
            AddFolderEntry(path);
        } else if (S_ISLNK(ls.st_mode)) {
            struct stat ts;
            // A link to a file is packed as that file; a link to a folder is not followed.
            if (::stat(path.c_str(), &ts) == 0 && S_ISREG(ts.st_mode)) AddFileEntry(path);
        } else if (S_ISREG(ls.st_mode)) {
            AddFileEntry(path);
        }
    }
    return true;
}

bool CZipper::AddFileEntry(const std::string& filePath) {
    if (!zip_) return false;
    if (filePath.rfind("../", 0) == 0) return false;
    std::string path = filePath;
    if (path.rfind("./", 0) == 0) path = path.substr(2);
    const std::string full = FullPath(path);
    std::string name;
    if (!EntryName(full, &name)) return false;
    UniqueFd fd(::open(full.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    // The open descriptor is examined, not the path, so the file that is checked is the one that
    // is read.
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<unsigned long long>(st.st_dev) == archiveDev_ &&
        static_cast<unsigned long long>(st.st_ino) == archiveIno_)
        return false;  // the archive being written
    // 0xFFFFFFFF in the 32-bit size field means "see the zip64 field", so 4294967294 bytes is the
    // largest size written without zip64.
    const bool zip64 = static_cast<std::uint64_t>(st.st_size) >= 0xFFFFFFFFull;
    if (!OpenEntry(name, false, static_cast<long>(st.st_mtime), zip64)) return false;
    ++files_;
    bool ok = true;
    char buf[kChunk];
    for (;;) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        bytes_ += static_cast<std::uint64_t>(n);
        if (zipWriteInFileInZip(static_cast<zipFile>(zip_), buf, static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // The entry is closed after a failed read or write too, so that the archive can go on to the
    // next entry.
    if (zipCloseFileInZip(static_cast<zipFile>(zip_)) != ZIP_OK) ok = false;
    return ok;
}

// ---- CUnzipper ----

CUnzipper::~CUnzipper() { Close(); }

void CUnzipper::Close() {
    if (unz_) {
        unzCloseCurrentFile(static_cast<unzFile>(unz_));
        unzClose(static_cast<unzFile>(unz_));
    }
    unz_ = nullptr;
}

bool CUnzipper::Open(const std::string& archivePath, const char* outputFolder) {
    Close();
    const std::string full = AbsolutePath(archivePath);
    output_ = outputFolder ? std::string(outputFolder) : ParentOf(full);
    unz_ = unzOpen64(full.c_str());
    return unz_ != nullptr;
}

namespace {

// One checked entry, kept between the two passes; pos lets the second pass jump back to it without
// walking the list again.
struct Planned {
    std::string rel;  // '/' separators, UTF-8
    bool folder = false;
    unz64_file_pos pos{};
    std::uint32_t dosDateTime = 0;
};

}  // namespace

bool CUnzipper::ExtractAll() {
    refused_.clear();
    if (!unz_) return false;
    unzFile zf = static_cast<unzFile>(unz_);
    // The output folder has to exist before its real path can be taken; the entry check and the
    // targets below both build on that root.
    if (!EnsureFolderPath(output_)) return false;
    const std::string root = RealPathOf(output_);
    if (root.empty()) return false;

    std::vector<Planned> plan;
    for (int rc = unzGoToFirstFile(zf); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zf)) {
        if (rc != UNZ_OK) return false;
        unz_file_info64 info{};
        char raw[4096];
        // A name of 4096 bytes or more would not fit raw with its terminator, so it fails the
        // whole extraction.
        if (unzGetCurrentFileInfo64(zf, &info, raw, sizeof raw, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof raw)
            return false;
        const std::string stored(raw, info.size_filename);
        ArchiveEntryFacts facts;
        facts.nameHasNul = stored.find('\0') != std::string::npos;
        facts.name = (info.flag & kUtf8Flag) ? stored : Cp949ToUtf8(stored);
        // The upper 16 bits of the attributes hold the Unix mode when a Unix tool made the entry.
        // The link test comes first, so a link whose name ends in a slash is not taken for a
        // folder.
        const unsigned long high = (info.external_fa >> 16) & 0xFFFF;
        facts.isSymlink = (high & S_IFMT) == S_IFLNK;
        const bool slashEnd = !stored.empty() && (stored.back() == '/' || stored.back() == '\\');
        facts.isDirectory = !facts.isSymlink && (slashEnd || (info.external_fa & kDosDirectory) != 0 ||
                                                 (high & S_IFMT) == S_IFDIR);
        Planned p;
        if (!CheckArchiveEntry(root, facts, &p.rel)) {
            refused_ = facts.name;
            return false;
        }
        p.folder = facts.isDirectory;
        p.dosDateTime = static_cast<std::uint32_t>(info.dosDate);
        if (unzGetFilePos64(zf, &p.pos) != UNZ_OK) return false;
        // An entry whose checked path is empty has nothing to create and is left out of the plan.
        if (!p.rel.empty()) plan.push_back(std::move(p));
    }

    for (Planned& p : plan) {
        const std::string target = root + "/" + p.rel;
        if (p.folder) {
            if (!EnsureFolderPath(target)) return false;
            continue;
        }
        // Archives need not list a folder before its files, so the parent is made here as well.
        if (!EnsureFolderPath(ParentOf(target))) return false;
        // An existing file is replaced; an existing link is never written through.
        UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) return false;
        if (unzGoToFilePos64(zf, &p.pos) != UNZ_OK || unzOpenCurrentFile(zf) != UNZ_OK) return false;
        bool ok = true;
        char buf[kChunk];
        for (;;) {
            const int n = unzReadCurrentFile(zf, buf, sizeof buf);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            if (!WriteAll(fd.Get(), buf, static_cast<std::size_t>(n))) {
                ok = false;
                break;
            }
        }
        fd.Reset();
        // The checksum is compared when the entry is closed.
        if (unzCloseCurrentFile(zf) != UNZ_OK) ok = false;
        if (!ok) return false;
        // Set after the last write, since writing would change the time again. A date that cannot
        // be applied does not fail the extraction.
        ApplyDosTimeToFile(target, p.dosDateTime);
    }
    return true;
}

bool PackFolderAsZdr(const std::string& folderPath, const std::string& destinationFolder, std::string* archivePath) {
    std::string folder = folderPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const auto slash = folder.find_last_of('/');
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    // "/", "." and ".." give no usable name for the archive.
    if (last.empty() || last == "." || last == "..") return false;
    const std::string archive = destinationFolder + "/" + last + ".zdr";
    // Handed out before packing starts, so the caller knows the path even when packing fails
    // midway.
    if (archivePath) *archivePath = archive;
    CZipper zipper;
    if (!zipper.Create(archive, folder.c_str())) return false;
    // The path must be absolute because FullPath puts the root before a relative one: from "/w",
    // "a/docs" has the root "/w/a/" and would turn into "/w/a/a/docs".
    return zipper.AddFolderEntry(AbsolutePath(folder));
}

bool ExtractZdr(const std::string& archivePath, const std::string& outputFolder) {
    CUnzipper unzipper;
    if (!unzipper.Open(archivePath, outputFolder.c_str())) return false;
    return unzipper.ExtractAll();
}

}  // namespace orvi::transfer

/*
 * Lists the entries of a zip archive through minizip and writes single entries to a file
 * descriptor. Open walks the directory once and fills entries_ along with positions_, which keeps
 * two numbers per entry so that ExtractTo can later jump straight to entry i. Open must therefore
 * come before ExtractTo, and Close drops the handle and both lists together. Failures are thrown
 * as ZipError, and when Open throws, the archive is left closed.
 */
#include "updater/zip_archive.h"

#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "updater/updater_texts.h"

namespace orvi::updater {

namespace {

constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMacOsX = 19;
constexpr unsigned long kDosDirectory = 0x10;
constexpr std::size_t kExtractBuffer = 65535;

// minizip gives the full year and a month from 0, while std::tm counts years from 1900, so 2024
// becomes 124. The -1 for tm_isdst lets mktime work out daylight saving; a time it cannot
// represent becomes 0.
std::time_t ToTime(const tm_unz& t) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(t.tm_year) - 1900;
    tm.tm_mon = static_cast<int>(t.tm_mon);
    tm.tm_mday = static_cast<int>(t.tm_mday);
    tm.tm_hour = static_cast<int>(t.tm_hour);
    tm.tm_min = static_cast<int>(t.tm_min);
    tm.tm_sec = static_cast<int>(t.tm_sec);
    tm.tm_isdst = -1;
    std::time_t v = std::mktime(&tm);
    return v == static_cast<std::time_t>(-1) ? 0 : v;
}

// True for a file that is only a zip end record with no entries (and its comment).
bool IsEmptyArchive(const std::string& path) {
    // Only a file of an end record's size is read (a large download that is no archive
    // is not read into memory).
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 22 || st.st_size > 22 + 0xFFFF)
        return false;
    std::string bytes;
    // The size is tested again on the bytes actually read, since the file may have changed after
    // stat and the lookups below reach index 21.
    if (!orvi::ReadFile(path, bytes) || bytes.size() < 22 || bytes.size() > 22 + 0xFFFF) return false;
    // Reads a little-endian 16-bit value: bytes 34 12 (hex) give 0x1234. The unsigned char casts
    // keep bytes above 0x7F from being sign-extended.
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    // Disk numbers and entry counts must all be zero, and the comment length must account for the
    // rest of the file: a 30-byte file needs a length of 8.
    return bytes.compare(0, 4, "PK\x05\x06") == 0 && u16(4) == 0 && u16(6) == 0 && u16(8) == 0 && u16(10) == 0 &&
           u16(20) == bytes.size() - 22;
}

std::string Damaged(const std::string& name) { return std::string(kTextZipDamaged) + ": " + name; }

}  // namespace

ZipArchive::~ZipArchive() { Close(); }

void ZipArchive::Close() {
    if (handle_) unzClose(static_cast<unzFile>(handle_));
    handle_ = nullptr;
    entries_.clear();
    positions_.clear();
}

// An archive without entries opens successfully but leaves handle_ null, so a later ExtractTo
// throws for any index.
void ZipArchive::Open(const std::string& path) {
    Close();
    path_ = path;
    unzFile zf = unzOpen64(path.c_str());
    if (!zf) {
        // minizip does not open an archive without entries (nothing but its end record).
        if (IsEmptyArchive(path)) return;
        throw ZipError(std::string(kTextZipCannotOpen) + ": " + path);
    }
    handle_ = zf;

    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(zf, &gi) != UNZ_OK) {
        Close();
        throw ZipError(std::string(kTextZipCannotOpen) + ": " + path);
    }
    // An entry count of zero skips the walk and still passes the final check.
    int rc = gi.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(zf);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char name[4096];
        // A name of 4096 bytes or more would be cut off in the buffer, so it is refused. This also
        // keeps the terminator written below inside the array.
        if (unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            Close();
            throw ZipError(std::string(kTextZipCannotReadEntry) + ": " + path);
        }
        name[info.size_filename] = 0;
        ZipEntry e;
        e.name.assign(name, std::strlen(name));
        // The name is kept only up to its first NUL. A stored "a", NUL, "b" has length 3 but
        // strlen 1, so the flag records that something was dropped.
        e.nameHasNul = std::strlen(name) != info.size_filename;
        e.encrypted = (info.flag & 1) != 0;
        e.method = static_cast<unsigned>(info.compression_method);
        e.size = info.uncompressed_size;
        e.modified = ToTime(info.tmu_date);
        const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xFF;
        const unsigned long high = (info.external_fa >> 16) & 0xFFFF;
        // A link is refused whichever system the archive claims to come from.
        e.isSymlink = (high & S_IFMT) == S_IFLNK;
        // The upper half of the external attributes holds a Unix mode only for these hosts.
        // 0x81A40000 gives 0x81A4, octal 100644, and the mask keeps 0644.
        if ((host == kHostUnix || host == kHostMacOsX) && high != 0) e.unixMode = high & 07777;
        const bool slashEnd = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        e.isDirectory = slashEnd || (info.external_fa & kDosDirectory) != 0 || (high & S_IFMT) == S_IFDIR;
        // A link wins over the directory signs, so a link whose name ends in a slash is still
        // reported as a link.
        if (e.isSymlink) e.isDirectory = false;
        unz64_file_pos pos{};
        if (unzGetFilePos64(zf, &pos) != UNZ_OK) {
            Close();
            throw ZipError(std::string(kTextZipCannotReadEntry) + ": " + path);
        }
        entries_.push_back(std::move(e));
        // Entry i occupies slots 2*i and 2*i+1, so both values must be pushed for each entry and
        // in this order.
        positions_.push_back(pos.pos_in_zip_directory);
        positions_.push_back(pos.num_of_file);
        rc = unzGoToNextFile(zf);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE || entries_.size() != gi.number_entry) {
        Close();
        throw ZipError(std::string(kTextZipBadDirectory) + ": " + path);
    }
}

// Writes from the descriptor's current position and does not close it. After a throw, the bytes
// written so far remain there, so the caller must discard the output.
void ZipArchive::ExtractTo(std::size_t i, int fd, const std::function<bool()>& stop) {
    if (!handle_ || i >= entries_.size()) throw ZipError(kTextZipNotOpen);
    const ZipEntry& e = entries_[i];
    if (e.encrypted) throw ZipError(std::string(kTextZipEncrypted) + ": " + e.name);
    if (e.method != 0 && e.method != Z_DEFLATED) throw ZipError(std::string(kTextZipUnsupportedMethod) + ": " + e.name);
    unzFile zf = static_cast<unzFile>(handle_);
    unz64_file_pos pos{positions_[2 * i], positions_[2 * i + 1]};
    if (unzGoToFilePos64(zf, &pos) != UNZ_OK || unzOpenCurrentFile(zf) != UNZ_OK) throw ZipError(Damaged(e.name));
    std::vector<char> buf(kExtractBuffer);
    std::uint64_t total = 0;
    for (;;) {
        // Asked before each block of at most 65535 bytes, so a large entry can be cancelled
        // partway.
        if (stop && stop()) {
            unzCloseCurrentFile(zf);
            throw ZipError(kTextCancelled);
        }
        int n = unzReadCurrentFile(zf, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            unzCloseCurrentFile(zf);
            throw ZipError(Damaged(e.name));
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        const char* p = buf.data();
        std::size_t left = static_cast<std::size_t>(n);
        // write may accept fewer bytes than offered, so the rest is offered again; an interrupted
        // call is simply repeated.
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                // Saved first because closing the entry may change errno.
                int err = errno;
                unzCloseCurrentFile(zf);
                throw ZipError(std::string(kTextCannotWriteFile) + ": " + e.name + " (" + std::strerror(err) + ")");
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // The checksum is compared when the entry is closed.
    if (unzCloseCurrentFile(zf) != UNZ_OK || total != e.size) throw ZipError(Damaged(e.name));
}

}  // namespace orvi::updater

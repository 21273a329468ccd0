/*
 * Builds the zip packages the updater tests feed to the server, and writes, reads and compares the
 * folders they change. Packages can be given entry sizes that do not match their data, or be
 * patched in place afterwards. Programs under test leave their traces in text files, and the tests
 * poll these files with a time limit, as the writers are other processes. The fake messenger is
 * started in the same way: its constructor returns once its record says it is ready or the wait
 * ends, and its destructor ends it.
 */
#include "tests/updater/updater_test_util.h"

#include <minizip/zip.h>
#include <zlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "platform/shell.h"

namespace orvi::updater::test {

namespace fs = std::filesystem;

namespace {

// The data as a raw deflate stream.
std::string RawDeflate(const std::string& data) {
    // Negative window bits leave out the zlib header and trailer, which is the form zip entries
    // hold.
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // With room for the worst case, a single call with Z_FINISH can end the stream. Even empty
    // data gives a few bytes, so an empty result means failure.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipItem>& items) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const ZipItem& item : items) {
        zip_fileinfo zi{};
        zi.tmz_date.tm_year = 2024;
        zi.tmz_date.tm_mon = 0;
        zi.tmz_date.tm_mday = 2;
        zi.tmz_date.tm_hour = 3;
        // The upper 16 bits hold the Unix mode and 0x10 is the DOS directory flag. A regular file
        // with mode 0755 is 0x81ED, which gives 0x81ED0000.
        zi.external_fa = (static_cast<uLong>(item.unixMode & 0xFFFF) << 16) | (item.directory ? 0x10 : 0);
        // The high byte names the system that made the entry, 3 for Unix, and 20 means version
        // 2.0. Mode 0 leaves the system at 0, so the entry does not claim to carry a Unix mode.
        const uLong madeBy = item.unixMode ? ((3u << 8) | 20u) : 20u;
        // A declared size of 0 or more selects raw mode, where minizip takes the size and checksum
        // from the caller. This lets an entry announce a size its data does not have.
        const bool raw = item.declaredSize >= 0;
        // 0xFFFFFFFF in the 32-bit size field is the mark for zip64, so that value already needs
        // the larger format.
        const int zip64 = raw && item.declaredSize >= 0xFFFFFFFFLL ? 1 : 0;
        if (zipOpenNewFileInZip4_64(zf, item.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                    item.directory ? 0 : Z_DEFLATED, item.directory ? 0 : Z_DEFAULT_COMPRESSION,
                                    raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy,
                                    0, zip64) != ZIP_OK) {
            ok = false;
            break;
        }
        const std::string bytes = raw ? RawDeflate(item.data) : item.data;
        if (!bytes.empty() && zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK)
            ok = false;
        if (raw) {
            // The checksum is that of the real data, so in such an entry just the size is untrue.
            const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(item.data.data()),
                                    static_cast<uInt>(item.data.size()));
            if (zipCloseFileInZipRaw64(zf, static_cast<ZPOS64_T>(item.declaredSize), crc) != ZIP_OK) ok = false;
        } else if (zipCloseFileInZip(zf) != ZIP_OK) {
            ok = false;
        }
    }
    // Runs after a failed item too, since it writes the central directory and releases the handle.
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    return ok;
}

// Both texts must have the same length, so that the offsets stored in a zip stay valid. Each
// occurrence is replaced, as an entry's name stands both in its local header and in the central
// directory. No match counts as failure and leaves the file alone.
bool PatchFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string bytes;
    if (from.size() != to.size() || !ReadFile(path, bytes)) return false;
    bool found = false;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        found = true;
    }
    if (!found) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// Maps each relative path to its mode, kind and content, such as "755:file:old", so comparing two
// maps shows added, lost and changed entries. lstat describes a symbolic link itself and not its
// target.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string p = it->path().string();
        const std::string rel = fs::relative(it->path(), root).generic_string();
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) continue;
        std::ostringstream d;
        d << std::oct << (st.st_mode & 07777) << ":";
        if (S_ISLNK(st.st_mode)) {
            d << "link:" << fs::read_symlink(it->path(), ec).string();
        } else if (S_ISDIR(st.st_mode)) {
            d << "dir";
        } else {
            d << "file:" << ReadText(p);
        }
        out[rel] = d.str();
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& data, unsigned mode) {
    MakeDirs(PathParent(path));
    {
        // The inner block closes the stream, so the data is written before the mode is set and the
        // caller goes on.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
    }
    ::chmod(path.c_str(), mode);
}

// The result of the read is not passed on, which lets callers poll a file that is not there yet.
std::string ReadText(const std::string& path) {
    std::string s;
    ReadFile(path, s);
    return s;
}

// The script appends its tag and the number of its arguments: "v2" started without any gives "v2
// 0". The record path stands in single quotes, so it may hold spaces but no single quote.
std::string StartRecorderScript(const std::string& tag, const std::string& record) {
    return "#!/bin/sh\necho \"" + tag + " $#\" >> '" + record + "'\n";
}

// Looks at least once, even with a time limit of 0, and then about every 10 ms.
bool WaitForText(const std::string& file, const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (ReadText(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string FakeMessengerPath() { return ORVI_FAKE_MESSENGER_PATH; }

FakeMessenger::FakeMessenger(const std::string& title, const std::string& record, bool stubborn,
                             const std::string& executable) {
    std::vector<std::string> argv = {executable.empty() ? FakeMessengerPath() : executable, "--title", title,
                                     "--record", record};
    if (stubborn) argv.push_back("--stubborn");
    int err = 0;
    pid_ = SpawnProcess(argv, {}, &err);
    if (pid_ <= 0) return;
    // The fake writes "ready" after its window is registered, so from here on the updater can find
    // it.
    ready_ = WaitForText(record, "ready", 10000);
}

bool FakeMessenger::Ended(int timeoutMs) {
    if (pid_ <= 0) return true;
    int code = 0;
    if (WaitProcess(pid_, timeoutMs, &code)) {
        // The process has been waited for and its id may be used again, so the destructor must not
        // signal it.
        pid_ = -1;
        return true;
    }
    return false;
}

// Ends a fake that is still running, such as a stubborn one, and waits for it so that no zombie is
// left.
FakeMessenger::~FakeMessenger() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        WaitProcess(pid_, 5000, nullptr);
    }
}

}  // namespace orvi::updater::test

#pragma once
// A small zip archive reader over minizip, the stand-in for the archive kit: it opens a
// standard zip archive, lists its entries and extracts one entry's bytes into a file.
// Every failure arrives as a ZipError carrying a description.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvi::updater {

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const std::string& description) : std::runtime_error(description) {}
};

struct ZipEntry {
    std::string name;         // the stored name, as it is in the archive
    bool nameHasNul = false;  // the stored name holds a NUL byte (only its first part is in name)
    bool isDirectory = false;
    bool isSymlink = false;   // a symbolic link (Unix file type in the external attributes)
    bool encrypted = false;
    unsigned method = 0;      // 0 stored, 8 deflated, anything else is not supported
    unsigned unixMode = 0;    // permission bits when the archive carries Unix attributes, else 0
    std::uint64_t size = 0;   // uncompressed size
    std::time_t modified = 0; // modification time (the archive keeps local time)
};

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens an existing archive for reading and reads its directory.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    std::size_t Count() const { return entries_.size(); }
    const ZipEntry& Entry(std::size_t i) const { return entries_.at(i); }

    // Writes entry i's bytes to the open descriptor fd, checking its size and checksum.
    // stop, when given, is asked between blocks; a stop raises a ZipError.
    void ExtractTo(std::size_t i, int fd, const std::function<bool()>& stop = {});

private:
    void* handle_ = nullptr;  // unzFile
    std::string path_;
    std::vector<ZipEntry> entries_;
    std::vector<std::uint64_t> positions_;  // central directory positions (pos_in_zip_directory, num_of_file)
};

}  // namespace orvi::updater

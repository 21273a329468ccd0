#pragma once
// Folder packages (".zdr"): a standard zip archive (deflate) whose entry names are the
// folder's contents relative to the folder's parent, '\' as the separator, and one entry
// for every folder (its name ending in '\', DOS attribute 0x10), each folder before its
// contents. Names are stored as peers on the other platform read them: CP949 without the
// UTF-8 flag, or UTF-8 with flag bit 11 when CP949 cannot hold them. Reading takes '/' or
// '\' and UTF-8 only when flagged.
//
// Unpacking checks every entry first (the check the updater uses too): an absolute name,
// a drive letter, "..", a link, or a way out of the output folder through an existing
// link refuses the whole package before anything is written.

#include <cstdint>
#include <string>

namespace orvi::transfer {

// Creates every missing folder of path ('/' separators). An empty path, or a component
// that exists and is no folder, fails.
bool EnsureFolderPath(const std::string& path);

// Sets the modification time of the file at path from a DOS date (high 16 bits) and
// time (low 16 bits) taken as local time; the access time is kept.
bool ApplyDosTimeToFile(const std::string& path, std::uint32_t dosDateTime);

class CZipper {
public:
    CZipper() = default;
    virtual ~CZipper();
    CZipper(const CZipper&) = delete;
    CZipper& operator=(const CZipper&) = delete;

    // Creates a new archive at archivePath (an open one is closed first). Entry names are
    // made relative to the folder holding rootReference (of the archive when null).
    bool Create(const std::string& archivePath, const char* rootReference);
    void Close();

    // Adds a folder: its own entry, then its items (dot-named items left out, links to
    // folders not followed, the archive itself skipped). Paths are absolute or relative
    // to the root folder.
    bool AddFolderEntry(const std::string& folderPath);
    bool AddFileEntry(const std::string& filePath);

    int FilesAdded() const { return files_; }
    int FoldersAdded() const { return folders_; }
    std::uint64_t BytesRead() const { return bytes_; }

private:
    std::string FullPath(const std::string& path) const;
    bool EntryName(const std::string& full, std::string* name) const;
    bool OpenEntry(const std::string& name, bool folder, long mtime, bool zip64);

    void* zip_ = nullptr;  // zipFile
    std::string root_;     // ends in '/'
    std::string archive_;
    unsigned long long archiveDev_ = 0, archiveIno_ = 0;
    int files_ = 0;
    int folders_ = 0;
    std::uint64_t bytes_ = 0;
};

class CUnzipper {
public:
    CUnzipper() = default;
    virtual ~CUnzipper();
    CUnzipper(const CUnzipper&) = delete;
    CUnzipper& operator=(const CUnzipper&) = delete;

    // Opens an archive; the output folder is outputFolder, or the archive's own folder.
    bool Open(const std::string& archivePath, const char* outputFolder);
    void Close();

    // Checks every entry, then extracts them all. A refused entry writes nothing.
    bool ExtractAll();
    // Why the last ExtractAll failed: the refused entry's name (empty for other failures).
    const std::string& RefusedEntry() const { return refused_; }

private:
    void* unz_ = nullptr;  // unzFile
    std::string output_;
    std::string refused_;
};

// Packs folderPath as "<destination>/<last component>.zdr"; *archivePath gets that path.
bool PackFolderAsZdr(const std::string& folderPath, const std::string& destinationFolder,
                     std::string* archivePath = nullptr);

// Unpacks the package into outputFolder.
bool ExtractZdr(const std::string& archivePath, const std::string& outputFolder);

}  // namespace orvi::transfer

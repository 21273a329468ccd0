#pragma once
// Unpacking an update package over the program folder.
//
// Every entry is checked before anything is written; one refused entry fails the whole
// update. The entries are then extracted into a staging folder inside the program
// folder, and only when all of them were extracted are they moved into place. Files
// that are replaced are first moved aside, so a failure while moving puts every old
// file back: on any failure the program folder is left as it was.

#include <functional>
#include <string>

#include "platform/archive_entry.h"

namespace orvi::updater {

// Checks a stored entry name. Backslashes become separators first; then an absolute
// path, a drive letter, a ".." component or an empty name is refused. On success
// *relative holds the cleaned relative path ("." and empty components dropped; empty
// for an entry that names the folder itself).
// (The check the messenger's folder packages pass too.)
inline bool CheckEntryName(const std::string& stored, std::string* relative) {
    return orvi::CheckArchiveEntryName(stored, relative);
}

struct InstallResult {
    bool ok = false;
    bool cancelled = false;
    std::string message;  // the description of a failure
};

// Unpacks the package at packagePath over programDir. stop is asked while extracting
// (never once files are being moved into place).
InstallResult InstallPackage(const std::string& packagePath, const std::string& programDir,
                             const std::function<bool()>& stop = {});

// Names of the updater's working folders inside the program folder (entries may not
// use them).
inline constexpr const char* kStagingPrefix = ".OrviRun-staging-";
inline constexpr const char* kBackupPrefix = ".OrviRun-backup-";

}  // namespace orvi::updater

#pragma once
// The one check every archive entry passes before anything of an archive is written,
// whether the updater unpacks a package over the program folder or a chat unpacks a
// received folder package: a hostile entry refuses the whole archive.

#include <string>
#include <vector>

namespace orvi {

// Checks a stored entry name. Backslashes become separators first; then an absolute
// path, a drive letter, a ".." component or an empty name is refused. On success
// *relative holds the cleaned relative path ("." and empty components dropped; empty
// for an entry that names the folder itself).
bool CheckArchiveEntryName(const std::string& stored, std::string* relative);

// True when every existing folder on the way to root/rel (and root/rel itself, for a
// folder entry) lies inside root once links are followed. root is a real path.
bool ArchiveEntryResolvesInside(const std::string& root, const std::string& rel, bool isDirectory);

struct ArchiveEntryFacts {
    std::string name;         // as stored (separators '/' or '\')
    bool nameHasNul = false;  // the stored name holds a NUL byte
    bool isSymlink = false;
    bool isDirectory = false;
};

// The whole check of one entry against the output folder root (a real path): no NUL in
// the name, no link, a clean relative name (the folder itself only for a folder entry),
// and nothing on its way leading out of root through a link. *relative as above.
bool CheckArchiveEntry(const std::string& root, const ArchiveEntryFacts& entry, std::string* relative);

// The non-empty components of a path with '/' separators.
std::vector<std::string> SplitArchivePath(const std::string& rel);

// The canonical absolute path of an existing path (links resolved), empty when it fails.
std::string RealPathOf(const std::string& path);

// path equals root or lies below it (both canonical, '/' separators).
bool PathIsInside(const std::string& root, const std::string& path);

}  // namespace orvi

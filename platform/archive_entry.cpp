/*
 * Decides whether an archive entry may be written below an output folder, first from its name
 * alone and then against what is on disk. CheckArchiveEntry joins the two: the cleaned name from
 * the text check is the path the disk check walks. The disk check sees only what exists at the
 * time of the call.
 */
#include "platform/archive_entry.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <vector>

namespace orvi {

std::vector<std::string> SplitArchivePath(const std::string& rel) {
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : rel) {
        if (ch == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string RealPathOf(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return std::string();
    return buf;
}

bool PathIsInside(const std::string& root, const std::string& path) {
    // The character after the root must be a separator, or "/a/bc" would count as inside "/a/b".
    // The root "/" already ends in one.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root == "/" || path[root.size()] == '/'));
}

bool CheckArchiveEntryName(const std::string& stored, std::string* relative) {
    std::string name = stored;
    for (char& ch : name)
        if (ch == '\\') ch = '/';
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
    std::string out;
    std::string part;
    // Closes one component: "a/./b//c" comes out as "a/b/c". A ".." is refused outright, even in
    // "a/../b", which would stay inside.
    auto take = [&]() -> bool {
        if (part == "..") return false;
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
        part.clear();
        return true;
    };
    for (char ch : name) {
        if (ch == '/') {
            if (!take()) return false;
        } else {
            part += ch;
        }
    }
    // The last component has no separator behind it, so it is closed here; without this "a/.."
    // would pass.
    if (!take()) return false;
    if (relative) *relative = out;
    return true;
}

bool ArchiveEntryResolvesInside(const std::string& root, const std::string& rel, bool isDirectory) {
    std::vector<std::string> parts = SplitArchivePath(rel);
    if (parts.empty()) return true;
    std::string cur = root;
    const std::size_t walk = isDirectory ? parts.size() : parts.size() - 1;
    for (std::size_t i = 0; i < walk; ++i) {
        std::string next = cur + "/" + parts[i];
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0) return true;  // the rest will be made here, inside
        if (S_ISLNK(st.st_mode)) {
            std::string target = RealPathOf(next);
            if (target.empty() || !PathIsInside(root, target)) return false;
            // The walk goes on from the resolved target, so that cur stays a canonical path below
            // root.
            next = target;
        }
        cur = next;
    }
    return true;
}

bool CheckArchiveEntry(const std::string& root, const ArchiveEntryFacts& entry, std::string* relative) {
    std::string rel;
    if (entry.nameHasNul || entry.isSymlink || !CheckArchiveEntryName(entry.name, &rel)) return false;
    // A name such as "./" cleans to nothing and means the output folder itself, which a file
    // cannot be.
    if (rel.empty() && !entry.isDirectory) return false;
    if (!rel.empty() && !ArchiveEntryResolvesInside(root, rel, entry.isDirectory)) return false;
    if (relative) *relative = rel;
    return true;
}

}  // namespace orvi

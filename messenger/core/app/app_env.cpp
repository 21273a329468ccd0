/*
 * Works out the server address, the port and the program's folders and URLs, and loads and saves
 * the sticker groups and favourites. Server settings are tried in a fixed order: environment,
 * registry, built-in default. Folder paths and URLs are built on one another from the program
 * folder, so a change near the root moves those below it. The sticker part reads its groups from
 * an ini file and keeps the favourites in the registry as two parallel lists joined by semicolons.
 */
#include "messenger/core/app/app_env.h"

#include <cstdlib>

#include "messenger/core/persist/registry_access.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace orvi {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Strips every slash at the end, so "/" alone becomes an empty string.
std::string StripTrailingSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Empty items are kept, so positions still match between parallel lists: "a;;b" gives "a", "" and
// "b". An empty text gives no items at all.
std::vector<std::string> SplitSemicolons(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::string::size_type start = 0;
    while (true) {
        auto pos = text.find(';', start);
        out.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}

std::string JoinSemicolons(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ';';
        out += items[i];
    }
    return out;
}

int ParsePort(const std::string& text) {
    // Five digits at most keep the sum below 100000, so it cannot overflow. 0 stands for invalid:
    // both "80a" and "70000" return it.
    if (text.empty() || text.size() > 5) return 0;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= 65535 ? v : 0;
}

}  // namespace

std::string WebServerBaseUrl() {
    std::string v = Env("ORVI_WEB_BASE");
    if (v.empty()) v = ReadRegString(kRegSettings, kRegWebBaseValue);
    if (v.empty()) v = kDefaultWebBase;
    return StripTrailingSlashes(v);
}

int MessagingServerPort() {
    // An invalid port in the environment counts as not set, and the registry is tried next.
    if (int p = ParsePort(Env("ORVI_MESSAGING_PORT"))) return p;
    const std::uint32_t reg = ReadRegDword(kRegSettings, kRegServerPortValue, 0);
    if (reg >= 1 && reg <= 65535) return static_cast<int>(reg);
    return 5000;
}

std::string FolderToFileUrl(const std::string& folder) {
    std::string path = ToSlashes(folder);
    std::string out = "file://";
    if (path.empty() || path[0] != '/') out += '/';
    static const char* hex = "0123456789ABCDEF";
    // Unsigned, because a negative char would index outside the hex table. Bytes from 0x80 up pass
    // through unescaped.
    for (unsigned char c : path) {
        if (c == ' ' || c == '%' || c == '#' || c == '?' || c < 0x20 || c == 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // "/./" collapses to "/".
    for (std::string::size_type p; (p = out.find("/./")) != std::string::npos;) out.replace(p, 3, "/");
    if (out.back() != '/') out += '/';
    return out;
}

std::string GetProgramFolder() { return StripTrailingSlashes(ProgramDir()); }
std::string GetProgramFolderUrl() { return FolderToFileUrl(GetProgramFolder()); }
std::string GetResourceDir() { return PathJoin(GetProgramFolder(), "resource"); }
std::string GetMainDir() { return PathJoin(GetResourceDir(), "main"); }
std::string GetImagesDir() { return PathJoin(GetMainDir(), "images"); }
std::string GetSkinBitmapPath(const std::string& name) { return PathJoin(GetMainDir(), "bmp", name); }
// The folder URL brings its own slash, but this result has none at the end; GetMainUrl therefore
// adds one in front of "main".
std::string GetResourceUrl() { return GetProgramFolderUrl() + "resource"; }
std::string GetMainUrl() { return GetResourceUrl() + "/main/"; }
std::string GetImagesUrl() { return GetMainUrl() + "images/"; }
std::string GetCompanyListPath() {
    const std::string dir = UserCacheDir();
    MakeDirs(dir, 0700);
    return PathJoin(dir, "CompanyList.jsn");
}
std::string GetUpdateDir() { return PathJoin(UserCacheDir(), "Update"); }
std::string GetUpdaterPath() { return PathJoin(GetProgramFolder(), kUpdaterProgram); }

void StickerCatalogue::Load(const std::string& iniFile) {
    groups.clear();
    stickers.clear();
    // Numbering must have no gaps, as the first empty entry ends the list: with G1, G2 and G4 only
    // two groups load. The same holds for the stickers within a group.
    for (int n = 1; n <= kMaxGroups; ++n) {
        std::string g = GetPrivateProfileString("GROUP", "G" + std::to_string(n), "", iniFile);
        if (g.empty()) break;
        groups.push_back(g);
    }
    stickers.resize(groups.size());
    for (std::size_t n = 0; n < groups.size(); ++n) {
        const std::string section = "G" + std::to_string(n + 1);
        for (int s = 1; s <= kMaxStickers; ++s) {
            std::string v = GetPrivateProfileString(section, "S" + std::to_string(s), "", iniFile);
            if (v.empty()) break;
            stickers[n].push_back(v);
        }
    }
    favouriteIds = SplitSemicolons(ReadRegString(kRegSettings, "FavStickerList"));
    favouriteNames = SplitSemicolons(ReadRegString(kRegSettings, "FavStickerNameList"));
    // Ids and names are matched by position, so lists of unequal length cannot be paired and both
    // are dropped.
    if (favouriteIds.size() != favouriteNames.size()) {
        favouriteIds.clear();
        favouriteNames.clear();
    }
}

void StickerCatalogue::SaveFavourites() const {
    if (favouriteIds.empty() || favouriteIds.size() != favouriteNames.size()) return;
    WriteRegString(kRegSettings, "FavStickerList", JoinSemicolons(favouriteIds));
    WriteRegString(kRegSettings, "FavStickerNameList", JoinSemicolons(favouriteNames));
}

}  // namespace orvi

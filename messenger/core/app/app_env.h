#pragma once
// The messenger's settings that tests and the demo override, its folders and their file
// URLs, and the sticker catalogue.
//
//   setting                  environment           registry (Settings)   default
//   web server base URL      ORVI_WEB_BASE         "WebBaseURL"          kDefaultWebBase
//   messaging server port    ORVI_MESSAGING_PORT   "ServerPort"          5000
//
// Shipped resources live in the program folder (ProgramDir(), overridable by
// ORVI_PROGRAM_DIR); files the messenger writes (the company list, the version reply,
// the update folder) live in the per-user cache folder, never in the program folder.

#include <string>
#include <vector>

namespace orvi {

inline constexpr const char* kDefaultWebBase = "http://uc.varto.example";
inline constexpr const char* kRegWebBaseValue = "WebBaseURL";
inline constexpr const char* kRegServerPortValue = "ServerPort";

// The web server's base URL without a trailing "/".
std::string WebServerBaseUrl();
// The messaging server's port (1 to 65535).
int MessagingServerPort();

// "file://" URL of a folder, ending with "/": blanks and the characters that would end
// or break a path in a URL are percent-encoded.
std::string FolderToFileUrl(const std::string& folder);

// Folders of the program (see the top).
std::string GetProgramFolder();
std::string GetProgramFolderUrl();
std::string GetResourceDir();  // <program>/resource
std::string GetMainDir();      // <resource>/main
std::string GetImagesDir();    // <main>/images
std::string GetSkinBitmapPath(const std::string& name);  // <main>/bmp/<name>
std::string GetResourceUrl();  // <program URL>resource
std::string GetMainUrl();      // <resource URL>/main/
std::string GetImagesUrl();    // <main URL>images/
// Per-user files.
std::string GetCompanyListPath();  // <cache>/CompanyList.jsn
std::string GetUpdateDir();        // <cache>/Update
// The updater program beside the messenger.
std::string GetUpdaterPath();

// The sticker catalogue (<resource>/sticker/sticker.ini) and the favourites.
struct StickerCatalogue {
    std::vector<std::string> groups;                // at most 100
    std::vector<std::vector<std::string>> stickers;  // stickers[n] of groups[n], at most 100 each
    std::vector<std::string> favouriteIds;
    std::vector<std::string> favouriteNames;  // parallel to the ids

    static constexpr int kMaxGroups = 100;
    static constexpr int kMaxStickers = 100;

    // Loads the catalogue file and the favourites from the registry.
    void Load(const std::string& iniFile);
    // Writes the favourites back unless they are empty or uneven.
    void SaveFavourites() const;
};

}  // namespace orvi

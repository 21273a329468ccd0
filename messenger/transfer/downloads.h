#pragma once
// What a chat window needs to download a received file and remember it: the safe local
// name of a received file, its unique target in the download folder, and the download
// records of the local database (MSG_FILE_DN_INFO), always with bound parameters.

#include <cstdint>
#include <string>

namespace orvi {
class CLocalDb;
}

namespace orvi::transfer {

// The local name for a file name a peer sent: its last component (split at '/' and
// '\'), control characters turned into '_'. Empty (refused) for an empty name, "." or "..".
std::string SafeReceivedName(const std::string& sent);

enum class TargetResult { Ok, Refused, NoFreeName };

// downloadFolder + "/" + the safe name, made unique ("name(1).ext" .. "name(99).ext").
// Refused when the name is, or the target would not lie directly in the folder.
TargetResult MakeDownloadTarget(const std::string& downloadFolder, const std::string& sentName,
                                std::string* target);

// A downloaded package to unpack: the local path's extension is exactly "zdr".
bool IsZipFolderExtension(const std::string& path);

// The two keys of a file event's text (the upload page's JSON reply) used here. The text
// is UTF-8 and parsed as it is. False for text that is no JSON object.
struct FileEventInfo {
    std::string fileName;
    std::int64_t attSize = 0;
};
bool ParseFileEventText(const std::string& text, FileEventInfo* info);

struct DownloadRecord {
    std::string path;  // empty: no valid record
    std::int64_t size = 0;
};

// The download records of one user. Sizes are stored and compared as 64-bit values.
class DownloadRecords {
public:
    DownloadRecords(CLocalDb& db, std::int64_t userSeq) : db_(db), user_(userSeq) {}

    // The record of (room, event); none for a room id of 0 or less. A record whose file
    // is gone or has another size is deleted and counts as none.
    DownloadRecord Lookup(std::int64_t roomId, std::int64_t eventSeq);
    // Writes the record of a finished download with the file's current size: the first
    // one inserted, later ones updated. False when the statement failed.
    bool Save(bool insert, std::int64_t roomId, std::int64_t eventSeq, const std::string& path);

    // The file an event stands for: the recorded one when it is there with the event's
    // size (name := the recorded file's name), else the event's name and size, no path.
    struct Info {
        std::string path;
        std::string name;
        std::int64_t size = 0;
    };
    bool GetDownloadInfo(std::int64_t roomId, std::int64_t eventSeq, const std::string& eventText, Info* info);

private:
    CLocalDb& db_;
    std::int64_t user_;
};

}  // namespace orvi::transfer

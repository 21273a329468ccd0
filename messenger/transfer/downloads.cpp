/*
 * Turns a file name sent by a peer into a free path in the download folder, and keeps a database
 * record of where a finished download was stored. A file event's JSON text supplies the expected
 * name and size. GetDownloadInfo joins the two sides: it parses the event, looks up the record,
 * and reports the local file only if event, record and disk agree on the size.
 */
#include "messenger/transfer/downloads.h"

#include <json/json.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

#include "messenger/core/persist/local_db.h"
#include "shared/file_util.h"

namespace orvi::transfer {

std::string SafeReceivedName(const std::string& sent) {
    // Both separators count on any platform: "..\docs/a.txt" gives "a.txt". A name ending in a
    // separator leaves nothing and is refused below.
    const auto cut = sent.find_last_of("/\\");
    std::string name = cut == std::string::npos ? sent : sent.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return std::string();
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there,
    // compare below 0x20 and be overwritten.
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '_';
    return name;
}

TargetResult MakeDownloadTarget(const std::string& downloadFolder, const std::string& sentName, std::string* target) {
    const std::string name = SafeReceivedName(sentName);
    if (name.empty() || downloadFolder.empty()) return TargetResult::Refused;
    // Trailing slashes go so that the comparison after the unique name is made can match. A bare
    // "/" is kept: it gives "//a.txt", whose part before the last slash is "/" again.
    std::string folder = downloadFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string path = folder + "/" + name;
    if (!MakeUniqueFileName(path)) return TargetResult::NoFreeName;
    // The unique name stays one component directly in the folder.
    const auto slash = path.find_last_of('/');
    if (path.substr(0, slash) != folder || SafeReceivedName(path.substr(slash + 1)) != path.substr(slash + 1))
        return TargetResult::Refused;
    *target = path;
    return TargetResult::Ok;
}

bool IsZipFolderExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/x.zdr/file" has no extension. The
    // comparison below is case-sensitive, so "a.ZDR" does not count.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return path.compare(dot + 1, std::string::npos, "zdr") == 0;
}

bool ParseFileEventText(const std::string& text, FileEventInfo* info) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject()) return false;
    const Json::Value& name = root["FileName"];
    info->fileName = name.isString() ? name.asString() : std::string();
    const Json::Value& size = root["AttSize"];
    // The size may come as text or as a number: "2048" and 2048 both give 2048. Text without
    // leading digits gives 0, as does a missing key.
    if (size.isString()) {
        info->attSize = std::strtoll(size.asCString(), nullptr, 10);
    } else if (size.isIntegral()) {
        info->attSize = size.asInt64();
    } else {
        info->attSize = 0;
    }
    return true;
}

namespace {
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
}  // namespace

DownloadRecord DownloadRecords::Lookup(std::int64_t roomId, std::int64_t eventSeq) {
    DownloadRecord rec;
    if (roomId <= 0) return rec;
    // The same three values, in this order, bind the SELECT and the DELETE below; keep both WHERE
    // clauses in step with it.
    const SqlParams key{user_, roomId, eventSeq};
    sqlite3_stmt* raw = nullptr;
    if (db_.Prepare("SELECT FILE_SIZE, FILE_PATH FROM MSG_FILE_DN_INFO WHERE USER_SEQ = ? AND ROOM_SEQ = ? AND "
                    "EVENT_SEQ = ?",
                    key, &raw) != SQLITE_OK)
        return rec;
    std::unique_ptr<sqlite3_stmt, StmtCloser> stmt(raw);
    if (sqlite3_step(stmt.get()) != SQLITE_ROW) return rec;
    const std::int64_t size = sqlite3_column_int64(stmt.get(), 0);
    const unsigned char* text = sqlite3_column_text(stmt.get(), 1);
    // The column text belongs to the statement, so it is copied before the statement is finalised;
    // that in turn happens before the DELETE on the same table.
    std::string path = text ? reinterpret_cast<const char*>(text) : "";
    stmt.reset();
    if (path.empty()) return rec;
    if (!IsFileExist(path) || GetFileSizeByPath(path) != size) {
        db_.Exec("DELETE FROM MSG_FILE_DN_INFO WHERE USER_SEQ = ? AND ROOM_SEQ = ? AND EVENT_SEQ = ?", key);
        return rec;
    }
    rec.path = path;
    rec.size = size;
    return rec;
}

// The size is measured now, and Lookup later holds the file to it, so call this once the file is
// completely written. Pass insert for an event without a record, since UPDATE changes existing
// rows only.
bool DownloadRecords::Save(bool insert, std::int64_t roomId, std::int64_t eventSeq, const std::string& path) {
    const std::int64_t size = GetFileSizeByPath(path);
    if (insert)
        return db_.Exec("INSERT OR REPLACE INTO MSG_FILE_DN_INFO (USER_SEQ, ROOM_SEQ, EVENT_SEQ, FILE_SIZE, FILE_PATH, "
                        "REG_DATE) VALUES (?, ?, ?, ?, ?, datetime('now','localtime'))",
                        {user_, roomId, eventSeq, size, path}) == SQLITE_OK;
    return db_.Exec("UPDATE MSG_FILE_DN_INFO SET FILE_SIZE = ?, FILE_PATH = ?, REG_DATE = datetime('now','localtime') "
                    "WHERE USER_SEQ = ? AND ROOM_SEQ = ? AND EVENT_SEQ = ?",
                    {size, path, user_, roomId, eventSeq}) == SQLITE_OK;
}

bool DownloadRecords::GetDownloadInfo(std::int64_t roomId, std::int64_t eventSeq, const std::string& eventText,
                                      Info* info) {
    FileEventInfo ev;
    if (eventText.empty() || !ParseFileEventText(eventText, &ev)) return false;
    const DownloadRecord rec = Lookup(roomId, eventSeq);
    // With an event size of 2048 and a record of 2048 the local path and name are returned. A
    // record of 1000 is passed over but not deleted here, and the event's own name and size are
    // used.
    if (!rec.path.empty() && rec.size == ev.attSize) {
        info->path = rec.path;
        info->size = rec.size;
        info->name = rec.path.substr(rec.path.find_last_of('/') + 1);
    } else {
        info->path.clear();
        info->size = ev.attSize;
        info->name = ev.fileName;
    }
    return true;
}

}  // namespace orvi::transfer

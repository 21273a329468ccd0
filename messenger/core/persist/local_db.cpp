/*
 * Owns one SQLite connection and keeps its file-download table up to date. Opening replaces the
 * current connection, sets a busy timeout and then creates or extends the table; a failed open
 * leaves the object closed, and statements are then refused with SQLITE_MISUSE. A recursive mutex
 * guards the handle and path, because the public methods call one another while holding it.
 * Parameterised calls prepare, bind by position and, for Exec, step to the end and finalise.
 */
#include "messenger/core/persist/local_db.h"

#include <sqlite3.h>

#include "platform/paths.h"

namespace orvi {

namespace {

// Only creates a missing table; an older one is left as it is, and its missing columns are added
// from kColumns. The key allows one row for each user, room and event.
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS MSG_FILE_DN_INFO ( USER_SEQ INT NOT NULL, ROOM_SEQ BIGINT NOT NULL, "
    "EVENT_SEQ INT NOT NULL, FILE_SIZE INT NOT NULL, FILE_PATH VARCHAR(256) NOT NULL, "
    "REG_DATE DATETIME NOT NULL, PRIMARY KEY (USER_SEQ, ROOM_SEQ, EVENT_SEQ)) ";

struct Column {
    const char* name;
    const char* type;
    const char* fallback;  // default given when the column is added to an existing table
};

// Names and types repeat kCreateTable, so a column change belongs in both; otherwise new and
// upgraded databases would differ.
const Column kColumns[] = {
    {"USER_SEQ", "INT NOT NULL", "0"},
    {"ROOM_SEQ", "BIGINT NOT NULL", "0"},
    {"EVENT_SEQ", "INT NOT NULL", "0"},
    {"FILE_SIZE", "INT NOT NULL", "0"},
    {"FILE_PATH", "VARCHAR(256) NOT NULL", "''"},
    {"REG_DATE", "DATETIME NOT NULL", "'1970-01-01 00:00:00'"},
};

}  // namespace

// Binds by position and insists on an exact count: two values for three placeholders give
// SQLITE_RANGE, where SQLite itself would treat the unbound one as NULL. SQLite numbers parameters
// from 1, hence the + 1 below.
int BindSqlParams(sqlite3_stmt* stmt, const SqlParams& params) {
    if (!stmt) return SQLITE_MISUSE;
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) return SQLITE_RANGE;
    for (std::size_t i = 0; i < params.size(); ++i) {
        int idx = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        const SqlValue& v = params[i];
        if (std::holds_alternative<std::nullptr_t>(v)) {
            rc = sqlite3_bind_null(stmt, idx);
        } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(stmt, idx, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, idx, *d);
        } else {
            const std::string& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the text, so the parameters may go away before
            // the statement is stepped. The explicit length keeps embedded zero bytes.
            rc = sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

CLocalDb::CLocalDb() = default;

CLocalDb::~CLocalDb() { Close(); }

std::string CLocalDb::DefaultPath() {
    std::string dir = UserDataDir();
    // SQLite creates a missing database file but not its folder.
    MakePrivateDir(dir);
    return PathJoin(dir, kLocalDbFileName);
}

void CLocalDb::Open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    path_ = path;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails; it must still be closed.
        if (db) sqlite3_close(db);
        return;
    }
    // Must be set before EnsureSchema, which works through db_ and does nothing while it is null.
    db_ = db;
    // Waits up to two seconds for a lock held by another connection before returning SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 2000);
    EnsureSchema();
}

void CLocalDb::Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (db_) {
        // sqlite3_close refuses while statements are unfinalised; the connection then
        // closes itself when the last one is finalised.
        if (sqlite3_close(db_) != SQLITE_OK) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool CLocalDb::IsOpen() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ != nullptr;
}

std::string CLocalDb::Path() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return path_;
}

int CLocalDb::Exec(const std::string& sql) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_) return SQLITE_MISUSE;
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

// Rows are stepped over and discarded, so this suits statements run for their effect. The lock is
// held from prepare to finalise, so Close on another thread cannot come between them.
int CLocalDb::Exec(const std::string& sql, const SqlParams& params) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_) return SQLITE_MISUSE;
    sqlite3_stmt* stmt = nullptr;
    int rc = Prepare(sql, params, &stmt);
    if (rc != SQLITE_OK) return rc;
    do {
        rc = sqlite3_step(stmt);
    } while (rc == SQLITE_ROW);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// On success the caller owns the statement and must finalise it; on failure *stmt is null. Blank
// or comment-only SQL returns SQLITE_OK with a null statement, which the overload with parameters
// turns into SQLITE_MISUSE.
int CLocalDb::Prepare(const std::string& sql, sqlite3_stmt** stmt) {
    if (!stmt) return SQLITE_MISUSE;
    *stmt = nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_) return SQLITE_MISUSE;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, stmt, nullptr);
    if (rc != SQLITE_OK && *stmt) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    return rc;
}

int CLocalDb::Prepare(const std::string& sql, const SqlParams& params, sqlite3_stmt** stmt) {
    int rc = Prepare(sql, stmt);
    if (rc != SQLITE_OK) return rc;
    if (!*stmt) return SQLITE_MISUSE;  // an empty statement
    rc = BindSqlParams(*stmt, params);
    if (rc != SQLITE_OK) {
        // The caller gets no statement on a bind error, so it is finalised here.
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    return rc;
}

std::string CLocalDb::LastError() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_) return {};
    return sqlite3_errmsg(db_);
}

// Runs on each successful open and is harmless to repeat, since existing columns are skipped. If
// FILE_SIZE is not found, it runs "ALTER TABLE MSG_FILE_DN_INFO ADD FILE_SIZE INT NOT NULL DEFAULT
// 0".
void CLocalDb::EnsureSchema() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!db_) return;
    if (sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return;
    for (const Column& c : kColumns) {
        // The null outputs make this a pure existence test for the column.
        if (sqlite3_table_column_metadata(db_, "main", kFileDownloadTable, c.name, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) == SQLITE_OK)
            continue;
        // An existing table refuses a NOT NULL column without a default: give one, so
        // an old database is upgraded instead of staying without the column.
        std::string alter = std::string("ALTER TABLE MSG_FILE_DN_INFO ADD ") + c.name + " " + c.type + " DEFAULT " +
                            c.fallback + " ";
        // Columns added before a failure stay, and the next open tries the remaining ones again.
        if (Exec(alter) != SQLITE_OK) return;
    }
}

}  // namespace orvi

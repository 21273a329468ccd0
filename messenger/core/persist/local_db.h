#pragma once
// The messenger's local SQLite database (orvi.db in the per-user data folder): which
// received files were downloaded where. CLocalDb opens the file, makes sure the table
// MSG_FILE_DN_INFO and its columns exist, and runs statements under its own lock.
//
// Values that come from outside (file paths, names, anything a server or a user sent)
// are always bound as parameters: use the overloads that take a SqlParams list with "?"
// placeholders in the statement, never text formatted into SQL.

#include <cstdint>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvi {

// A bound statement parameter: NULL, an integer, a real or a text (UTF-8).
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

inline constexpr const char* kLocalDbFileName = "orvi.db";
inline constexpr const char* kFileDownloadTable = "MSG_FILE_DN_INFO";

class CLocalDb {
public:
    CLocalDb();
    ~CLocalDb();  // Close
    CLocalDb(const CLocalDb&) = delete;
    CLocalDb& operator=(const CLocalDb&) = delete;

    // UserDataDir()/orvi.db (the folder is created).
    static std::string DefaultPath();

    // Stores the path and opens the file (created when missing), then EnsureSchema. A
    // failed open leaves no connection. An open connection is closed first.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    std::string Path() const;

    // Runs a statement (several separated by ";" allowed); the SQLite result code.
    // SQLITE_MISUSE (21) while there is no connection.
    int Exec(const std::string& sql);
    // Runs one statement with its "?" parameters bound, stepping it to the end.
    int Exec(const std::string& sql, const SqlParams& params);
    // Compiles one statement into *stmt; the caller steps it, reads its columns and
    // finalizes it (sqlite3_finalize). On failure *stmt is null.
    int Prepare(const std::string& sql, sqlite3_stmt** stmt);
    // As Prepare, with the parameters bound.
    int Prepare(const std::string& sql, const SqlParams& params, sqlite3_stmt** stmt);

    // The last error text of the connection (empty when closed).
    std::string LastError() const;

    // Creates the table when missing and adds missing columns (with defaults, so an old
    // table is upgraded). Runs inside Open.
    void EnsureSchema();

private:
    mutable std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
};

// Binds the parameters to a compiled statement (1-based, in order); the SQLite code.
int BindSqlParams(sqlite3_stmt* stmt, const SqlParams& params);

}  // namespace orvi

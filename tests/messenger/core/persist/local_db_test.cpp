/*
 * Exercises a SQLite wrapper against real database files under a temporary home. A test makes its
 * own CLocalDb, opens a file and runs statements through Exec, or through Prepare followed by
 * direct sqlite3 calls, in which case the test finalizes the statement itself. The cases cover
 * creating the table, adding missing columns to an older one, binding awkward text, error codes,
 * and calls made without a connection. Columns and TableSql read the schema back for comparison,
 * with kAllColumns as the layout of a newly created table.
 */
#include "messenger/core/persist/local_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <future>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

std::vector<std::string> Columns(CLocalDb& db) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (db.Prepare("PRAGMA table_info(MSG_FILE_DN_INFO)", &st) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
}

// SQLite keeps the CREATE TABLE text in sqlite_master and rewrites it when a column is added, so
// equal text before and after shows that the table was not altered. A missing table gives an empty
// string.
std::string TableSql(CLocalDb& db) {
    sqlite3_stmt* st = nullptr;
    std::string sql;
    if (db.Prepare("SELECT sql FROM sqlite_master WHERE name = ?", {std::string("MSG_FILE_DN_INFO")}, &st) ==
        SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW) sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    return sql;
}

// Order matters here, because the tests compare this list with the table's columns position by
// position.
const std::vector<std::string> kAllColumns = {"USER_SEQ", "ROOM_SEQ", "EVENT_SEQ", "FILE_SIZE", "FILE_PATH",
                                              "REG_DATE"};

class LocalDbTest : public ::testing::Test {
protected:
    test::TempHome home;
};

TEST_F(LocalDbTest, OpeningANewPathCreatesTheFileWithTheTable) {
    const std::string path = CLocalDb::DefaultPath();
    EXPECT_EQ(path, PathJoin(UserDataDir(), "orvi.db"));
    CLocalDb db;
    EXPECT_FALSE(db.IsOpen());
    db.Open(path);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Path(), path);
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(Columns(db), kAllColumns);
    // Opening again: the complete table is left exactly as it is (no ALTER ran).
    const std::string sql = TableSql(db);
    db.Close();
    db.Open(path);
    EXPECT_EQ(TableSql(db), sql);
    // A freshly created table has no DEFAULT clause, which would be a trace of columns having been
    // added later.
    EXPECT_EQ(sql.find("DEFAULT"), std::string::npos);
}

TEST_F(LocalDbTest, AnOlderTableGetsItsMissingColumnsWithDefaults) {
    const std::string path = home.Join("old.db");
    {
        // The old table is built through the plain SQLite API and lacks FILE_SIZE and REG_DATE.
        // The raw handle is closed before CLocalDb opens the same file.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // The room number is 2^53 + 1, which a double cannot hold: a trip through floating point
        // would return 9007199254740992 and fail the check below.
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE MSG_FILE_DN_INFO (USER_SEQ INT NOT NULL, ROOM_SEQ BIGINT NOT NULL, "
                               "EVENT_SEQ INT NOT NULL, FILE_PATH VARCHAR(256) NOT NULL, "
                               "PRIMARY KEY (USER_SEQ, ROOM_SEQ, EVENT_SEQ));"
                               "INSERT INTO MSG_FILE_DN_INFO VALUES (1, 9007199254740993, 3, '/old/file');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    CLocalDb db;
    db.Open(path);
    ASSERT_TRUE(db.IsOpen());
    // Four old columns plus two added ones. Only the count is compared, since ALTER TABLE ADD
    // COLUMN appends at the end and the order can then differ from kAllColumns.
    EXPECT_EQ(Columns(db).size(), 6u);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(db.Prepare("SELECT ROOM_SEQ, FILE_SIZE, FILE_PATH, REG_DATE FROM MSG_FILE_DN_INFO", &st), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), 9007199254740993LL);
    EXPECT_EQ(sqlite3_column_int(st, 1), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "/old/file");
    EXPECT_NE(sqlite3_column_text(st, 3), nullptr);
    sqlite3_finalize(st);
    // New rows need every column.
    EXPECT_EQ(db.Exec("INSERT INTO MSG_FILE_DN_INFO VALUES (?, ?, ?, ?, ?, ?)",
                      {std::int64_t{2}, std::int64_t{5}, std::int64_t{6}, std::int64_t{100}, std::string("/new"),
                       std::string("2024-01-01 10:00:00")}),
              SQLITE_OK);
}

TEST_F(LocalDbTest, HostileTextIsStoredAndReadBackUnchanged) {
    CLocalDb db;
    db.Open(home.Join("orvi.db"));
    // The last text needs the explicit length of 10, because building it from the bare literal
    // would stop at the embedded NUL after three characters.
    const std::vector<std::string> texts = {
        "'); DROP TABLE MSG_FILE_DN_INFO; --",
        u8"/home/홍길동/받은 파일/a'b\"c.txt",
        "%s%n%d \\ ? ?1 :name @x $y",
        std::string("nul\0inside", 10),
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The loop index goes into EVENT_SEQ so that the rows differ and the lookup below can pick
        // out one text at a time.
        ASSERT_EQ(db.Exec("INSERT INTO MSG_FILE_DN_INFO (USER_SEQ, ROOM_SEQ, EVENT_SEQ, FILE_SIZE, FILE_PATH, "
                          "REG_DATE) VALUES (?, ?, ?, ?, ?, datetime('now'))",
                          {std::int64_t{7}, std::int64_t{-1}, static_cast<std::int64_t>(i), std::int64_t{0}, texts[i]}),
                  SQLITE_OK)
            << db.LastError();
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(db.Prepare("SELECT FILE_PATH FROM MSG_FILE_DN_INFO WHERE USER_SEQ = ? AND ROOM_SEQ = ? AND "
                             "EVENT_SEQ = ?",
                             {std::int64_t{7}, std::int64_t{-1}, static_cast<std::int64_t>(i)}, &st),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // The length comes from sqlite3_column_bytes, because the text with the embedded NUL would
        // otherwise be cut to "nul".
        std::string got(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        EXPECT_EQ(got, texts[i]);
        sqlite3_finalize(st);
    }
    // Looking up with hostile text finds nothing and harms nothing.
    sqlite3_stmt* st = nullptr;
    // As a bound value the quote and the OR are plain characters and match no row. Pasted into the
    // SQL they would make the condition true and count the four stored rows.
    ASSERT_EQ(db.Prepare("SELECT COUNT(*) FROM MSG_FILE_DN_INFO WHERE FILE_PATH = ?", {std::string("x' OR '1'='1")},
                         &st),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    EXPECT_EQ(Columns(db), kAllColumns);
}

TEST_F(LocalDbTest, AFailingStatementReturnsItsCodeAndFreesTheLock) {
    CLocalDb db;
    db.Open(home.Join("orvi.db"));
    EXPECT_EQ(db.Exec("NOT SQL AT ALL"), SQLITE_ERROR);
    // Starts as a non-null junk pointer, so the null check below proves that a failed Prepare
    // clears the output.
    sqlite3_stmt* st = reinterpret_cast<sqlite3_stmt*>(1);
    EXPECT_EQ(db.Prepare("SELECT nothing FROM nowhere", &st), SQLITE_ERROR);
    EXPECT_EQ(st, nullptr);
    EXPECT_EQ(db.Exec("SELECT ?", {}), SQLITE_RANGE);  // parameters must match
    // The call comes from a second thread because a recursive lock still held by this thread would
    // let a call from here pass. The timed wait turns a lock left held into a failed assertion.
    auto other = std::async(std::launch::async, [&] { return db.Exec("SELECT 1"); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(other.get(), SQLITE_OK);
}

TEST_F(LocalDbTest, WithoutAConnectionEveryCallIsMisuse) {
    CLocalDb db;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(db.Exec("SELECT 1"), SQLITE_MISUSE);
    EXPECT_EQ(db.Prepare("SELECT 1", &st), SQLITE_MISUSE);
    // The overload that takes parameters must report the missing connection too, before it looks
    // at the statement.
    EXPECT_EQ(db.Exec("SELECT 1", {}), SQLITE_MISUSE);
    // A path that cannot be opened (a folder) leaves no connection behind.
    ASSERT_TRUE(MakeDirs(home.Join("adir")));
    db.Open(home.Join("adir"));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.Exec("SELECT 1"), SQLITE_MISUSE);
    // SQLite creates a missing database file but not the folders above it, so this open fails.
    db.Open(home.Join("missing/folder/orvi.db"));
    EXPECT_FALSE(db.IsOpen());
    // A good open after failed ones, then a second open on top of it.
    db.Open(home.Join("ok.db"));
    EXPECT_TRUE(db.IsOpen());
    db.Open(home.Join("ok2.db"));
    EXPECT_TRUE(db.IsOpen());
    db.Close();
    // A second Close on a closed object must be harmless.
    db.Close();
    EXPECT_EQ(db.Exec("SELECT 1"), SQLITE_MISUSE);
}

}  // namespace
}  // namespace orvi

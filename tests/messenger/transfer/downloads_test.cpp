/*
 * Checks how a received file gets its local name and how finished downloads are remembered. The
 * name tests go from a sent name to a bare file name and then to a free path in the download
 * folder. The record tests save a path with its size in a local database and look it up again
 * after the file on disk has changed. A record counts only while the file is there with the
 * recorded size, so the order of writes, saves and lookups within a test matters.
 */
#include "messenger/transfer/downloads.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "messenger/core/persist/local_db.h"

namespace fs = std::filesystem;
using namespace orvi::transfer;

namespace {

// A fresh directory for one test, deleted with its contents at the end. Tests declare it before
// the database, so the database object is destroyed first and the directory afterwards.
struct Folder {
    Folder() {
        std::string t = (fs::temp_directory_path() / "downloads-test-XXXXXX").string();
        // mkdtemp replaces the X characters inside t and returns a pointer into it; the assignment
        // copies the text before t goes away.
        path = ::mkdtemp(t.data());
    }
    ~Folder() {
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& rel) const { return path + "/" + rel; }
    std::string path;
};

// The temporary stream truncates an existing file and closes at the end of the statement, so the
// new size is on disk before the next line looks at it.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(ReceivedNames, HostileNamesKeepTheirLastComponentOrAreRefused) {
    struct Case {
        const char* sent;
        const char* local;  // "" = refused
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", ".bashrc"},
        {"..\\..\\evil.exe", "evil.exe"},
        {"/etc/passwd", "passwd"},
        {"C:\\Windows\\x.dll", "x.dll"},
        {"dir/", ""},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"a/..", ""},
        {"bad\nname\x01.txt", "bad_name_.txt"},
        {"보고서.hwp", "보고서.hwp"},
    };
    // Both slash kinds separate components on every platform, and control characters become
    // underscores. A name whose last component is empty, "." or ".." yields an empty string.
    for (const Case& c : cases) EXPECT_EQ(SafeReceivedName(c.sent), c.local) << c.sent;
}

TEST(ReceivedNames, TargetsStayInTheDownloadFolderAndAreUnique) {
    Folder f;
    std::string target;
    EXPECT_EQ(MakeDownloadTarget(f.path, "../../x.txt", &target), TargetResult::Ok);
    EXPECT_EQ(target, f / "x.txt");
    EXPECT_EQ(MakeDownloadTarget(f.path, "..", &target), TargetResult::Refused);

    Write(f / "report.pdf", "a");
    Write(f / "report(1).pdf", "b");
    ASSERT_EQ(MakeDownloadTarget(f.path, "report.pdf", &target), TargetResult::Ok);
    // The plain name and "(1)" are taken, so the number goes up to 2 and is placed before the
    // extension.
    EXPECT_EQ(target, f / "report(2).pdf");

    Write(f / "full.txt", "x");
    // With full.txt itself this occupies 100 names, up to full(99).txt, after which the search
    // gives up instead of overwriting a file.
    for (int i = 1; i < 100; ++i) Write(f / ("full(" + std::to_string(i) + ").txt"), "x");
    EXPECT_EQ(MakeDownloadTarget(f.path, "full.txt", &target), TargetResult::NoFreeName);
}

// The match is case-sensitive and looks at the last component only, so a folder called d.zdr does
// not make its file a package.
TEST(ReceivedNames, OnlyLowerCaseZdrIsAPackage) {
    EXPECT_TRUE(IsZipFolderExtension("/d/Project.zdr"));
    EXPECT_FALSE(IsZipFolderExtension("/d/Project.ZDR"));
    EXPECT_FALSE(IsZipFolderExtension("/d/zdr"));
    EXPECT_FALSE(IsZipFolderExtension("/d.zdr/file"));
}

TEST(DownloadRecords, InsertLookupAndStaleRecords) {
    Folder f;
    orvi::CLocalDb db;
    db.Open(f / "orvi.db");
    ASSERT_TRUE(db.IsOpen());
    DownloadRecords records(db, 12);
    // A path with a quote and Korean text goes in as a bound value.
    const std::string path = f / "it's 보고서.pdf";
    Write(path, "12345");
    ASSERT_TRUE(records.Save(true, 7, 100, path));
    DownloadRecord rec = records.Lookup(7, 100);
    EXPECT_EQ(rec.path, path);
    EXPECT_EQ(rec.size, 5);
    EXPECT_TRUE(records.Lookup(0, 100).path.empty()) << "room id 0: nothing counts as downloaded";
    EXPECT_TRUE(DownloadRecords(db, 13).Lookup(7, 100).path.empty()) << "another user's record";

    const std::string event = R"({"FileName":"보고서.pdf","AttSize":"5"})";
    DownloadRecords::Info info;
    // The event's AttSize "5" equals the recorded size, so the path is returned and the name comes
    // from the saved file, not from FileName.
    ASSERT_TRUE(records.GetDownloadInfo(7, 100, event, &info));
    EXPECT_EQ(info.path, path);
    EXPECT_EQ(info.name, "it's 보고서.pdf");
    // Size 6 does not match the recorded 5. The call still succeeds, but with an empty path and
    // with name and size taken from the event.
    ASSERT_TRUE(records.GetDownloadInfo(7, 100, R"({"FileName":"보고서.pdf","AttSize":"6"})", &info));
    EXPECT_TRUE(info.path.empty());
    EXPECT_EQ(info.name, "보고서.pdf");
    EXPECT_EQ(info.size, 6);
    EXPECT_FALSE(records.GetDownloadInfo(7, 100, "not json", &info));

    // Replaced by a file of another size: the record goes.
    Write(path, "123");
    EXPECT_TRUE(records.Lookup(7, 100).path.empty());
    Write(path, "12345");
    EXPECT_TRUE(records.Lookup(7, 100).path.empty()) << "deleted, not just hidden";

    // Updated, then the file deleted: gone.
    ASSERT_TRUE(records.Save(true, 7, 100, path));
    Write(path, "1234567");
    // The false argument updates the existing record, so the lookup accepts the new size of 7
    // instead of treating the file as replaced.
    ASSERT_TRUE(records.Save(false, 7, 100, path));
    EXPECT_EQ(records.Lookup(7, 100).size, 7);
    fs::remove(path);
    EXPECT_TRUE(records.Lookup(7, 100).path.empty());

    // An empty recorded file that vanished does not count as there (size 0 = missing).
    const std::string empty = f / "empty.txt";
    Write(empty, "");
    ASSERT_TRUE(records.Save(true, 7, 101, empty));
    // An empty file is a valid download while it exists, although its size is 0.
    EXPECT_EQ(records.Lookup(7, 101).path, empty);
    fs::remove(empty);
    EXPECT_TRUE(records.Lookup(7, 101).path.empty());
}

TEST(DownloadRecords, SizesAreSixtyFourBit) {
    Folder f;
    orvi::CLocalDb db;
    db.Open(f / "orvi.db");
    DownloadRecords records(db, 1);
    const std::string big = f / "big.bin";
    Write(big, "");
    fs::resize_file(big, (1ull << 32) + 5);  // sparse
    ASSERT_TRUE(records.Save(true, 3, 9, big));
    // The size is 4294967301. Cut to 32 bits it would be 5, the very size the file is given next,
    // and the replaced file would pass as the recorded one.
    EXPECT_EQ(records.Lookup(3, 9).size, static_cast<std::int64_t>((1ull << 32) + 5));
    fs::resize_file(big, 5);  // same low 32 bits: another file
    EXPECT_TRUE(records.Lookup(3, 9).path.empty());
}

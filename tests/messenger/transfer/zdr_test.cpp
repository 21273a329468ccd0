/*
 * Checks packing a folder into a .zdr archive and unpacking it again, using minizip directly as an
 * independent view of the format. ListEntries shows the raw entries that PackFolderAsZdr stored,
 * and WriteRawArchive builds archives that the packer would not produce, to be fed to ExtractZdr.
 * Each direction is thus tested on its own, and the round trips join them. The tests work on real
 * files, each under its own TempDir, and the last one covers the folder and DOS time helpers.
 */
#include "messenger/transfer/zdr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"

namespace fs = std::filesystem;
using namespace orvi::transfer;

namespace {

// Owns one unique folder for the length of a test. A copy would delete the same folder a second
// time, so pass it by reference. remove_all deletes symbolic links themselves and not their
// targets.
class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "zdr-test-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

// An ofstream creates no folders, so the parents are made first. The temporary stream closes at
// the end of its statement, so the bytes are on file before the caller goes on.
void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so comparing with "" would not prove that
// the file exists.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Stored {
    std::string name;  // raw stored bytes
    // General purpose bits of the zip entry; bit 11 says that the name is UTF-8.
    unsigned flag;
    // The low byte holds DOS attributes, where 0x10 marks a folder; for entries made on Unix the
    // upper 16 bits hold the file mode.
    unsigned long externalAttr;
    // The high byte names the host system (0 is DOS, 3 is Unix), the low byte the zip version.
    unsigned versionMadeBy;
    unsigned long dosDate;
};

// Entries come in the order of the archive's directory. An archive that cannot be opened gives an
// empty list, which then fails the callers' checks on names.
std::vector<Stored> ListEntries(const std::string& archive) {
    std::vector<Stored> out;
    unzFile zf = unzOpen64(archive.c_str());
    if (!zf) return out;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
        unz_file_info64 info{};
        char name[1024];
        unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // Built from the stored length and not converted, so the CP949 and UTF-8 tests can compare
        // exact bytes.
        out.push_back({std::string(name, info.size_filename), static_cast<unsigned>(info.flag), info.external_fa,
                       static_cast<unsigned>(info.version), info.dosDate});
    }
    unzClose(zf);
    return out;
}

std::vector<std::string> Names(const std::vector<Stored>& entries) {
    std::vector<std::string> names;
    for (const Stored& e : entries) names.push_back(e.name);
    return names;
}

// An archive written entry by entry, as any peer (or an attacker) may write one.
struct RawEntry {
    std::string name;
    std::string data;
    unsigned long externalAttr = 0;
    unsigned versionMadeBy = 20;  // DOS host
    unsigned flag = 0;
};

// ASSERT_ macros need a void function and return from this one only: after a failure the calling
// test is marked failed but still runs on.
void WriteRawArchive(const std::string& path, const std::vector<RawEntry>& entries) {
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const RawEntry& e : entries) {
        zip_fileinfo zi{};
        // Months count from 0 here, so 5 is June, while the year is given in full.
        zi.tmz_date = {0, 30, 10, 15, 5, 2021};  // 2021-06-15 10:30:00 local
        zi.external_fa = e.externalAttr;
        // Negative window bits ask zlib for bare deflate data, as zip entries hold it. The host
        // and the flag bits are passed straight through, so a test can claim a Unix host for an
        // entry.
        ASSERT_EQ(zipOpenNewFileInZip4_64(z, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                          nullptr, 0, e.versionMadeBy, e.flag, 0),
                  ZIP_OK);
        if (!e.data.empty()) zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
}

// Takes the date as people write it and shifts it for mktime: 2021 and 6 become 121 and 5. The -1
// lets the library decide on daylight saving, so the expected value fits whatever time zone the
// tests run in.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A missing root gives an empty list, so "nothing was written" holds whether or not the output
// folder itself was made. Sorting is needed because directory iteration has no fixed order.
std::vector<std::string> TreeOf(const std::string& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Zdr, PacksFolderWithBackslashNamesFolderEntriesFirstAndNoDotItems) {
    TempDir t;
    Write(t / "Work/Report/a.txt", "alpha");
    Write(t / "Work/Report/sub/b.txt", "beta");
    Write(t / "Work/Report/.config", "hidden");
    Write(t / "Work/Report/.cache/c.txt", "hidden");
    fs::create_directories(t / "Down");
    std::string archive;
    ASSERT_TRUE(PackFolderAsZdr(t / "Work/Report", t / "Down", &archive));
    EXPECT_EQ(archive, t / "Down/Report.zdr");

    const auto entries = ListEntries(archive);
    std::vector<std::string> names = Names(entries);
    // Each folder's own entry comes before its contents; the order among siblings is the listing's.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Report\\");
    std::vector<std::string> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Report\\", "Report\\a.txt", "Report\\sub\\", "Report\\sub\\b.txt"}));
    // Index of a name in the stored order; it must search names and not sorted, which has lost
    // that order.
    const auto pos = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_LT(pos("Report\\sub\\"), pos("Report\\sub\\b.txt"));
    for (const Stored& e : entries) {
        const bool folder = e.name.back() == '\\';
        EXPECT_EQ((e.externalAttr & 0x10) != 0, folder) << e.name;
        EXPECT_EQ(e.versionMadeBy >> 8, 0u) << "DOS host, so peers read the attributes as DOS ones";
        // Plain ASCII names need no UTF-8 mark.
        EXPECT_EQ(e.flag & (1u << 11), 0u);
    }
}

TEST(Zdr, RoundTripRecreatesFilesAndTimes) {
    TempDir t;
    Write(t / "src/Report/a.txt", "alpha");
    // The distinct tail after a long run shows that the last piece of a larger file is not lost.
    Write(t / "src/Report/sub/b.txt", std::string(100000, 'x') + "end");
    // An empty folder can come back only through its own entry, as no file path implies it.
    fs::create_directories(t / "src/Report/empty");
    // DOS times count in steps of two seconds, so the second must be even: 8 is stored as 4 and
    // comes back as 8, while 9 could not survive.
    const std::time_t when = LocalTime(2019, 3, 4, 5, 6, 8);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    // Set after the contents are written, since writing would move the time again.
    ASSERT_EQ(::utimensat(AT_FDCWD, (t / "src/Report/sub/b.txt").c_str(), times, 0), 0);

    std::string archive;
    ASSERT_TRUE(PackFolderAsZdr(t / "src/Report", t.str(), &archive));
    ASSERT_TRUE(ExtractZdr(archive, t / "In"));
    EXPECT_EQ(Read(t / "In/Report/a.txt"), "alpha");
    EXPECT_EQ(Read(t / "In/Report/sub/b.txt"), std::string(100000, 'x') + "end");
    EXPECT_TRUE(fs::is_directory(t / "In/Report/empty"));
    struct stat st;
    ASSERT_EQ(::stat((t / "In/Report/sub/b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, when);
}

TEST(Zdr, DottedFolderNameAndDottedPathsAboveIt) {
    TempDir t;
    Write(t / "j.doe/notes.old/x.txt", "x");
    std::string archive;
    ASSERT_TRUE(PackFolderAsZdr(t / "j.doe/notes.old", t / "j.doe", &archive));
    // The extension is appended to the full folder name; treating ".old" as an extension would
    // give notes.zdr.
    EXPECT_EQ(archive, t / "j.doe/notes.old.zdr");
    EXPECT_EQ(Names(ListEntries(archive)), (std::vector<std::string>{"notes.old\\", "notes.old\\x.txt"}));
    // Folders below dotted ones are created too.
    ASSERT_TRUE(ExtractZdr(archive, t / "out.d/a.b"));
    EXPECT_EQ(Read(t / "out.d/a.b/notes.old/x.txt"), "x");
}

TEST(Zdr, PackingSkipsTheArchiveItselfAndDoesNotFollowFolderLinks) {
    TempDir t;
    Write(t / "Outside/secret.txt", "secret");
    Write(t / "P/a.txt", "a");
    ASSERT_EQ(::symlink((t / "Outside").c_str(), (t / "P/link").c_str()), 0);
    std::string archive;
    ASSERT_TRUE(PackFolderAsZdr(t / "P", t / "P", &archive));  // the package lands inside the folder
    // Neither P\P.zdr, which lies in the folder while it is being packed, nor the link or anything
    // behind it may appear.
    EXPECT_EQ(Names(ListEntries(archive)), (std::vector<std::string>{"P\\", "P\\a.txt"}));
}

TEST(Zdr, NamesStoredAsCp949OrFlaggedUtf8) {
    TempDir t;
    const std::string korean = "보고서";
    const std::string other = "日本語テキスト😀";  // the emoji has no CP949 form
    Write(t / (korean + "/" + korean + ".txt"), "k");
    Write(t / (korean + "/" + other + ".txt"), "o");
    std::string archive;
    ASSERT_TRUE(PackFolderAsZdr(t / korean, t.str(), &archive));
    // Without these flags the loop would pass even if neither entry had been found.
    bool sawCp949 = false, sawUtf8 = false;
    for (const Stored& e : ListEntries(archive)) {
        if (e.name == orvi::Utf8ToCp949(korean + "\\" + korean + ".txt")) {
            sawCp949 = true;
            EXPECT_EQ(e.flag & (1u << 11), 0u);
        }
        // The encoding is chosen per entry: the folder part alone would fit CP949, but the emoji
        // turns the whole stored name into UTF-8.
        if (e.name == korean + "\\" + other + ".txt") {
            sawUtf8 = true;
            EXPECT_NE(e.flag & (1u << 11), 0u);
        }
    }
    EXPECT_TRUE(sawCp949);
    EXPECT_TRUE(sawUtf8);
    ASSERT_TRUE(ExtractZdr(archive, t / "out"));
    EXPECT_EQ(Read(t / ("out/" + korean + "/" + korean + ".txt")), "k");
    EXPECT_EQ(Read(t / ("out/" + korean + "/" + other + ".txt")), "o");
}

TEST(Zdr, ReadsSlashNamesAndUnflaggedCp949FromPeers) {
    TempDir t;
    const std::string cp = orvi::Utf8ToCp949("폴더/파일.txt");
    // No entry exists for Report/sub or for the Korean folder, so extraction must create parents
    // itself. The flag is 0, so the last name has to be decoded as CP949.
    WriteRawArchive(t / "peer.zdr", {{"Report/", "", 0x10}, {"Report/sub/b.txt", "beta"}, {cp, "k"}});
    ASSERT_TRUE(ExtractZdr(t / "peer.zdr", t / "out"));
    EXPECT_EQ(Read(t / "out/Report/sub/b.txt"), "beta");
    EXPECT_EQ(Read(t / "out/폴더/파일.txt"), "k");
}

TEST(Zdr, HostileArchivesWriteNothing) {
    // The Unix mode sits in the upper 16 bits: a link with 0777 is 0xA1FF, giving 0xA1FF0000. It
    // counts as a mode because that case sets host 3, Unix.
    const unsigned long linkAttr = static_cast<unsigned long>(S_IFLNK | 0777) << 16;
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    };
    // Each archive begins with a harmless ok.txt. An extractor that wrote entries while still
    // checking later ones would leave it behind and fail the TreeOf check.
    const std::vector<Case> cases = {
        {"dot-dot", {{"ok.txt", "fine"}, {"..\\evil.txt", "x"}}},
        {"dot-dot inside", {{"ok.txt", "fine"}, {"a/../../evil.txt", "x"}}},
        {"absolute", {{"ok.txt", "fine"}, {"/tmp/evil.txt", "x"}}},
        {"drive letter", {{"ok.txt", "fine"}, {"C:\\x", "x"}}},
        {"symlink entry", {{"ok.txt", "fine"}, {"link", "/etc", linkAttr, (3u << 8) | 20}}},
    };
    for (const Case& c : cases) {
        TempDir t;
        WriteRawArchive(t / "bad.zdr", c.entries);
        EXPECT_FALSE(ExtractZdr(t / "bad.zdr", t / "out")) << c.what;
        EXPECT_TRUE(TreeOf(t / "out").empty()) << c.what;
        // From out, both ..\evil.txt and a/../../evil.txt resolve to this path, one level above
        // the output folder.
        EXPECT_FALSE(fs::exists(t / "evil.txt")) << c.what;
    }
}

TEST(Zdr, ExistingLinkInOutputFolderIsNotWrittenThrough) {
    TempDir t;
    fs::create_directories(t / "elsewhere");
    fs::create_directories(t / "out");
    // With this link in place, Report\a.txt would land in elsewhere, although the entry name
    // itself is harmless.
    ASSERT_EQ(::symlink((t / "elsewhere").c_str(), (t / "out/Report").c_str()), 0);
    WriteRawArchive(t / "pkg.zdr", {{"Report\\", "", 0x10}, {"Report\\a.txt", "x"}});
    EXPECT_FALSE(ExtractZdr(t / "pkg.zdr", t / "out"));
    EXPECT_TRUE(TreeOf(t / "elsewhere").empty());

    // A link where a file would go is not written through either.
    Write(t / "victim.txt", "keep");
    // Here the folder is real and only the last part of the path is a link, which needs its own
    // check when the file is opened.
    fs::create_directories(t / "out2/R");
    ASSERT_EQ(::symlink((t / "victim.txt").c_str(), (t / "out2/R/a.txt").c_str()), 0);
    WriteRawArchive(t / "pkg2.zdr", {{"R\\a.txt", "overwrite"}});
    EXPECT_FALSE(ExtractZdr(t / "pkg2.zdr", t / "out2"));
    EXPECT_EQ(Read(t / "victim.txt"), "keep");
}

TEST(Zdr, EnsureFolderPathAndDosTime) {
    TempDir t;
    EXPECT_FALSE(EnsureFolderPath(""));
    EXPECT_TRUE(EnsureFolderPath(t / "a/b.c/d"));
    EXPECT_TRUE(fs::is_directory(t / "a/b.c/d"));
    Write(t / "file", "f");
    // An existing path is not enough; it has to be a folder.
    EXPECT_FALSE(EnsureFolderPath(t / "file"));
    EXPECT_FALSE(EnsureFolderPath(t / "file/below"));

    // 2021-06-15 10:30:00 local: date ((41 << 9) | (6 << 5) | 15), time ((10 << 11) | (30 << 5)).
    const std::uint32_t dos = ((41u << 9 | 6u << 5 | 15u) << 16) | (10u << 11 | 30u << 5);
    ASSERT_TRUE(ApplyDosTimeToFile(t / "file", dos));
    struct stat st;
    ASSERT_EQ(::stat((t / "file").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, LocalTime(2021, 6, 15, 10, 30, 0));
    EXPECT_FALSE(ApplyDosTimeToFile(t / "missing", dos));
}

/*
 * Exercises reading, writing and deleting keys and sections of INI files, through the free profile
 * functions and through IniFile objects. A test puts its file into a temporary home with the
 * fixture, makes the calls, then compares the returned values or the exact bytes left on disk. The
 * byte comparisons matter most for writes: they show that lines, comments and line ends outside
 * the changed entry survive. Where both interfaces are used on one file, the test also shows that
 * they agree on its state or where they differ.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

class IniTest : public ::testing::Test {
protected:
    // Returns the path so that a test can create and use a file in one line. EXPECT is used
    // because gtest's fatal ASSERT macros need a function returning void, so a failed write is
    // reported but the test goes on.
    std::string Write(const std::string& name, const std::string& content, unsigned mode = 0644) {
        std::string path = home.Join(name);
        EXPECT_TRUE(WriteFileAtomic(path, content, mode));
        return path;
    }
    // The result of ReadFile is dropped, so a failed read shows up only as a mismatch with the
    // text the caller expects.
    std::string Read(const std::string& path) {
        std::string out;
        ReadFile(path, out);
        return out;
    }
    test::TempHome home;
};

// The lines are tied to the expectations in the next test: the repeated G1, the second section
// differing only in case and the line without an equals sign must stay for its key and section
// lists to hold.
const char* const kProfile =
    "; a comment line\n"
    "top=before any section\n"
    "[GROUP]\n"
    "G1=Animals\n"
    "  g2  =   Food   \n"
    "G3=\"  quoted  \"\n"
    "G4='single'\n"
    "G5=\"unbalanced\n"
    "G6=\n"
    "; G7=commented out\n"
    "G8=a=b\n"
    "no equals sign here\n"
    "G1=second copy\n"
    "[ Spaced Section ]\n"
    "Key=spaced\n"
    "[group]\n"
    "G9=second section of the same name\n"
    "[한글]\n"
    "이름=값\n";

TEST_F(IniTest, ReadsValuesWithThePlatformsRules) {
    std::string path = Write("a.ini", kProfile);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"GROUP", "G1", "", "Animals"},                // first of two keys wins
        {"group", "g1", "", "Animals"},                // case-insensitive
        {"GROUP", "G2", "", "Food"},                   // blanks trimmed
        {"GROUP", "G3", "", "  quoted  "},             // quotes removed, inside kept
        {"GROUP", "G4", "", "single"},
        {"GROUP", "G5", "", "\"unbalanced"},
        {"GROUP", "G6", "dflt", ""},                   // present but empty: not the default
        {"GROUP", "G7", "dflt", "dflt"},               // comment
        {"GROUP", "G8", "", "a=b"},
        {"GROUP", "G9", "none", "none"},               // a later section of the same name is not read
        {"GROUP", "missing", "default  ", "default"},  // trailing blanks of the default go
        {"NOPE", "G1", "d", "d"},
        {"", "top", "d", "d"},                         // lines before any section belong to none
        {"Spaced Section", "key", "", "spaced"},
        {"한글", "이름", "", "값"},
    };
    // The cases share one assertion, so the section and key are printed to tell which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.def, path), c.expected) << c.section << "/" << c.key;
    // A missing file answers like a missing key: with the default.
    EXPECT_EQ(GetPrivateProfileString("GROUP", "G1", "d", home.Join("missing.ini")), "d");
    // Unlike value lookup, the list of names does not merge sections that differ in case: GROUP
    // and group both appear, each in its own spelling.
    EXPECT_EQ(GetPrivateProfileSectionNames(path),
              (std::vector<std::string>{"GROUP", "Spaced Section", "group", "한글"}));
    // "group" selects the first match, [GROUP], so G9 is absent. Both G1 lines are listed, while
    // the comment and the line without an equals sign are not.
    EXPECT_EQ(GetPrivateProfileKeys("group", path),
              (std::vector<std::string>{"G1", "g2", "G3", "G4", "G5", "G6", "G8", "G1"}));
}

TEST_F(IniTest, CrLfFilesAndByteOrderMarkAreRead) {
    // Left in place, the byte order mark would sit in front of [S] and hide the section, and the
    // carriage return would end up in the values.
    std::string path = Write("crlf.ini", "\xEF\xBB\xBF[S]\r\nA=1\r\nB = two \r\n");
    EXPECT_EQ(GetPrivateProfileString("S", "A", "", path), "1");
    EXPECT_EQ(GetPrivateProfileString("S", "B", "", path), "two");
}

TEST_F(IniTest, BufferSizeCutsInUtf16Units) {
    std::string longValue(300, 'x');
    // "가" is one UTF-16 unit, U+1F600 two.
    std::string path = Write("b.ini", "[S]\nlong=" + longValue + "\nk=가나다\ne=ab\xF0\x9F\x98\x80" "c\n");
    // The size counts the terminating zero, as in the Windows call, so 260 leaves room for 259
    // units.
    EXPECT_EQ(GetPrivateProfileString("S", "long", "", path, 260), std::string(259, 'x'));
    EXPECT_EQ(GetPrivateProfileString("S", "long", "", path).size(), 300u);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path, 3), "가나");
    // Size 4 leaves three units. "ab" takes two and the emoji needs two more, so it is dropped
    // whole.
    EXPECT_EQ(GetPrivateProfileString("S", "e", "", path, 4), "ab");  // the pair is not split
    EXPECT_EQ(GetPrivateProfileString("S", "e", "", path, 5), "ab\xF0\x9F\x98\x80");
    // Size 1 holds just the terminator. Size 0 must give the same and not wrap round to a huge
    // length when one is subtracted.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path, 1), "");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", path, 0), "");
    // The default is cut by the same rule as a stored value: size 5 keeps four units.
    EXPECT_EQ(GetPrivateProfileString("S", "none", "defaultdefault", path, 5), "defa");
}

TEST_F(IniTest, IntegerReads) {
    std::string path = Write("i.ini", "[N]\nabc=abc\nempty=\nlead= 42xyz\nneg=-5\nplus=+8\nbig=99999999999\n"
                                      "small=-99999999999\n");
    IniFile ini(path);
    // The two readers differ in one row: for a key with an empty value GetInt gives 0, while
    // GetPrivateProfileInt gives the default. Text without digits is 0 for both, and numbers out
    // of range stop at the int limits.
    struct Case {
        const char* key;
        int def;
        int shared;    // IniFile::GetInt, the shared library's GetIniInt
        int platform;  // GetPrivateProfileInt
    } cases[] = {
        {"missing", 7, 7, 7}, {"abc", 7, 0, 0},          {"empty", 7, 0, 7},
        {"lead", 7, 42, 42},  {"neg", 7, -5, -5},        {"plus", 7, 8, 8},
        {"big", 7, INT_MAX, INT_MAX}, {"small", 7, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetInt("N", c.key, c.def), c.shared) << c.key;
        EXPECT_EQ(GetPrivateProfileInt("N", c.key, c.def, path), c.platform) << c.key;
    }
    EXPECT_EQ(ini.GetInt("N", "missing", -3), -3);
}

TEST_F(IniTest, WritesCreateFileSectionAndKey) {
    std::string path = home.Join("new/../new.ini");
    // The system can resolve "new/.." only while the folder exists, so it is made before the first
    // write and the stat below.
    MakeDirs(home.Join("new"));
    IniFile ini(path);
    EXPECT_TRUE(ini.WriteString("Main", "Name", "value one"));
    EXPECT_TRUE(ini.WriteInt("Main", "Count", -12));
    EXPECT_TRUE(ini.WriteString("Other", "X", "y"));
    EXPECT_EQ(Read(path), "[Main]\nName=value one\nCount=-12\n[Other]\nX=y\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ini.GetInt("main", "count", 0), -12);
}

TEST_F(IniTest, WritesReplaceInPlaceAndKeepTheRestOfTheFile) {
    const std::string before =
        "; settings\r\n"
        "[General]\r\n"
        "Lang=ko ; trailing text is part of the value\r\n"
        "Volume = 3\r\n"
        "\r\n"
        "; next section\r\n"
        "[Audio]\r\n"
        "Device=default";  // no line end at the end
    // Mode 0600 differs from the 0644 a new file gets, so the check at the end can tell a kept
    // mode from a fresh one.
    std::string path = Write("keep.ini", before, 0600);
    IniFile ini(path);
    // The whole line is rewritten: "Volume = 3" becomes "VOLUME=7", with the caller's spelling and
    // no blanks, but its CRLF stays.
    EXPECT_TRUE(ini.WriteString("general", "VOLUME", "7"));
    EXPECT_TRUE(ini.WriteString("General", "New", "n"));  // after the last key, before the blank line
    // The last line has no line end, so one has to be added first, or the result would be
    // "Device=defaultRate=8000".
    EXPECT_TRUE(ini.WriteString("Audio", "Rate", "8000"));
    EXPECT_EQ(Read(path),
              "; settings\r\n"
              "[General]\r\n"
              "Lang=ko ; trailing text is part of the value\r\n"
              "VOLUME=7\r\n"
              "New=n\r\n"
              "\r\n"
              "; next section\r\n"
              "[Audio]\r\n"
              "Device=default\r\n"
              "Rate=8000\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the file's mode is kept
}

TEST_F(IniTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
    std::string path = Write("del.ini", "[A]\nk1=1\nk2=2\n[B]\nx=1\n; comment of B\n[C]\ny=2\n");
    EXPECT_TRUE(WritePrivateProfileString("a", "K1", nullptr, path));
    EXPECT_EQ(Read(path), "[A]\nk2=2\n[B]\nx=1\n; comment of B\n[C]\ny=2\n");
    // A null key removes everything from the [B] header up to the next header, including the
    // comment inside.
    EXPECT_TRUE(WritePrivateProfileString("b", nullptr, nullptr, path));
    EXPECT_EQ(Read(path), "[A]\nk2=2\n[C]\ny=2\n");
    // Deleting what is not there counts as success and leaves the bytes alone.
    EXPECT_TRUE(WritePrivateProfileString("missing", nullptr, nullptr, path));
    EXPECT_TRUE(WritePrivateProfileString("A", "missing", nullptr, path));
    EXPECT_EQ(Read(path), "[A]\nk2=2\n[C]\ny=2\n");
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", path));
    // Deleting from a file that does not exist creates nothing.
    std::string none = home.Join("none.ini");
    EXPECT_TRUE(WritePrivateProfileString("A", "k", nullptr, none));
    struct stat st {};
    EXPECT_NE(stat(none.c_str(), &st), 0);
}

TEST_F(IniTest, TextsThatWouldBreakTheFileAreRefused) {
    std::string path = Write("safe.ini", "[A]\nk=1\n");
    IniFile ini(path);
    // Written as given, this value would read back as a new section B. The key "k=" would be split
    // at its first equals sign, and "[k" would look like a header.
    EXPECT_FALSE(ini.WriteString("A", "k", "1\n[B]\nx=2"));
    EXPECT_FALSE(ini.WriteString("A", "k=", "v"));
    EXPECT_FALSE(ini.WriteString("A]", "k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "[k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "", "v"));
    EXPECT_EQ(Read(path), "[A]\nk=1\n");
}

TEST_F(IniTest, AFileThatCannotBeReadIsNeverReplaced) {
    std::string dir = home.Join("a.ini");  // a folder where the file should be
    MakeDirs(dir);
    EXPECT_FALSE(IniFile(dir).WriteString("A", "k", "v"));
    if (geteuid() == 0) return;  // root reads anything
    // Mode 0200 allows writing but not reading. A writer that took the failed read for an empty
    // file would lose "other=keep".
    std::string path = Write("locked.ini", "[A]\nk=1\nother=keep\n", 0200);
    EXPECT_FALSE(IniFile(path).WriteString("A", "k", "2"));
    chmod(path.c_str(), 0600);
    EXPECT_EQ(Read(path), "[A]\nk=1\nother=keep\n");
}

TEST_F(IniTest, ChangesOnDiskAreSeenByTheNextRead) {
    std::string path = Write("c.ini", "[A]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", path), "1");
    // With an equal length and hardly any time between the writes, a cache that compared only
    // sizes or whole seconds would still answer 1.
    Write("c.ini", "[A]\nk=2\n");  // same size, another program's write
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", path), "2");
    IniFile(path).WriteString("A", "k", "3");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", path), "3");
}

}  // namespace
}  // namespace orvi

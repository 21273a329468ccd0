/*
 * Checks a registry-like store that lives in one private text file under a temporary home. Values
 * are often read back through another Registry object or after a child process, so the file has to
 * carry them. The damage tests change the file behind the store's back: reads must then fall back
 * to the last good copy, and the next write sets the damaged file aside as ".corrupt". The
 * remaining tests kill a writer or run several at once to show that no value is lost.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// The error value 0xffff lies outside 0 to 0777, so a missing file can't match an expected mode.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0xffff;
    return st.st_mode & 0777;
}

// Leaves out names that start with a dot, "." and ".." among them. A folder that can't be opened
// gives an empty list.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so each test starts with an empty store
    // of its own.
    test::TempHome home;
};

TEST_F(RegistryTest, EveryTypeRoundTripsThroughANewStore) {
    // Holds each byte value once, NUL and line breaks included, to show that binary data passes
    // through the text file unchanged.
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
    struct Case {
        std::string name;
        RegValue value;
    };
    RegValue expand = RegValue::String("%HOME%\\x");
    // Keeps the bytes that String() made and changes just the type, which must be stored apart
    // from the text.
    expand.type = REG_EXPAND_SZ;
    RegValue multi;
    multi.type = REG_MULTI_SZ;
    // The length is given because the literal contains NULs. In UTF-16LE the ten bytes are "a" and
    // its terminator (4), "b" and its terminator (4), and the empty string that ends the list (2).
    multi.bytes = std::string("a\0\0\0b\0\0\0\0\0", 10);
    RegValue oddString;  // a REG_SZ whose bytes are no clean UTF-16 text
    oddString.type = REG_SZ;
    // Three bytes can't be whole UTF-16 units, so the store has to keep them raw instead of
    // converting them to text and back.
    oddString.bytes = std::string("abc", 3);
    RegValue unknownType;
    unknownType.type = 0x12345678;
    unknownType.bytes = "\x01\x02";
    // The names are tested along with the values: the last one has quotes, a line break, a
    // backslash and an equals sign, which could be mistaken for the syntax of the file.
    const std::vector<Case> cases = {
        {"korean", RegValue::String(u8"가나다 받은 파일")},
        {"empty", RegValue::String("")},
        {"long", RegValue::String(std::string(10000, 'x'))},
        {"escapes", RegValue::String("a\"b\\c\nd\te\r\x01 ]")},
        {"expand", expand},
        {"binary", RegValue::Binary(allBytes)},
        {"emptyBinary", RegValue::Binary("")},
        {"dword", RegValue::Dword(0xdeadbeef)},
        {"qword", RegValue::Qword(0x0123456789abcdefULL)},
        {"multi", multi},
        {"oddString", oddString},
        {"unknownType", unknownType},
        {"name with \"quotes\"\n\\ and = sign", RegValue::Dword(7)},
    };
    const std::string key = "Software\\Varto\\Orvi\\Settings";
    {
        Registry reg = Registry::User();
        ASSERT_EQ(reg.CreateKey(key), ERROR_SUCCESS);
        for (const auto& c : cases) ASSERT_EQ(reg.SetValue(key, c.name, c.value), ERROR_SUCCESS) << c.name;
    }
    // The first object is gone by now, so what this one returns must come from the file.
    Registry again(Registry::DefaultFilePath());
    for (const auto& c : cases) {
        RegValue got;
        ASSERT_EQ(again.QueryValue(key, c.name, got), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(got.type, c.value.type) << c.name;
        EXPECT_EQ(got.bytes, c.value.bytes) << c.name;
    }
    EXPECT_EQ(again.GetString(key, "korean"), u8"가나다 받은 파일");
    EXPECT_EQ(again.GetString(key, "long").size(), 10000u);
    EXPECT_EQ(again.GetDword(key, "dword"), 0xdeadbeefu);
    RegValue empty;
    again.QueryValue(key, "empty", empty);
    EXPECT_EQ(empty.bytes.size(), 2u);  // the terminator only
}

TEST_F(RegistryTest, ValuesSurviveARestartOfTheProcess) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Registry reg = Registry::User();
        bool ok = reg.SetString("Software\\Varto\\Orvi\\Account", "LoginID", "hong") &&
                  reg.SetDword("Software\\Varto\\Orvi\\Settings", "WayMin", 25);
        // _exit skips destructors and exit handlers, so both values must have reached the file
        // when the setters returned. It also keeps the child from running the rest of the test
        // program.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Registry reg = Registry::User();
    EXPECT_EQ(reg.GetString("Software\\Varto\\Orvi\\Account", "LoginID"), "hong");
    EXPECT_EQ(reg.GetDword("Software\\Varto\\Orvi\\Settings", "WayMin"), 25u);
}

TEST_F(RegistryTest, KeysAndNamesCompareWithoutCaseAndKeepTheirSpelling) {
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetDword("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Orvi", 1));
    EXPECT_EQ(reg.OpenKey("software\\microsoft\\windows\\currentversion\\run"), ERROR_SUCCESS);
    EXPECT_EQ(reg.GetDword("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\run", "ORVI"), 1u);
    // Key and value are both spelled differently here, yet this must update the existing value:
    // one entry remains, with the new number 2 under the first spelling, "Orvi".
    ASSERT_EQ(reg.SetValue("software\\microsoft\\windows\\currentversion\\RUN", "orvi", RegValue::Dword(2)),
              ERROR_SUCCESS);
    std::vector<std::pair<std::string, RegValue>> values;
    ASSERT_EQ(reg.EnumValues("Software\\Microsoft\\Windows\\CurrentVersion\\Run", values), ERROR_SUCCESS);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, "Orvi");
    EXPECT_EQ(values[0].second.AsDword(), 2u);
    std::vector<std::string> keys;
    ASSERT_EQ(reg.EnumKeys("Software\\Microsoft\\Windows\\CurrentVersion", keys), ERROR_SUCCESS);
    EXPECT_EQ(keys, std::vector<std::string>{"Run"});
}

TEST_F(RegistryTest, MissingKeysAndValuesAndDeletion) {
    Registry reg = Registry::User();
    RegValue v;
    EXPECT_EQ(reg.OpenKey("Software\\Varto"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.QueryValue("Software\\Varto", "x", v), ERROR_FILE_NOT_FOUND);
    // SetValue needs an existing key. SetDword and SetString create it, as the calls on Account
    // and Orvix below rely on.
    EXPECT_EQ(reg.SetValue("Software\\Varto", "x", RegValue::Dword(1)), ERROR_FILE_NOT_FOUND);
    // An empty part between two backslashes is a malformed path, which is told apart from a
    // missing key.
    EXPECT_EQ(reg.OpenKey("Software\\\\Varto"), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(reg.CreateKey("Software\\Varto\\Orvi\\Settings"), ERROR_SUCCESS);
    // Creating the deepest key also created its parents.
    EXPECT_EQ(reg.OpenKey("Software\\Varto"), ERROR_SUCCESS);
    EXPECT_EQ(reg.OpenKey("Software\\Varto\\Orvi"), ERROR_SUCCESS);
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Settings", "A", 1));
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Account", "B", 2));
    // "Orvix" begins with the same text as "Orvi", so a delete that compared bare prefixes instead
    // of whole key parts would take it along.
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvix", "C", 3));
    EXPECT_EQ(reg.DeleteValue("Software\\Varto\\Orvi\\Settings", "A"), ERROR_SUCCESS);
    EXPECT_EQ(reg.DeleteValue("Software\\Varto\\Orvi\\Settings", "A"), ERROR_FILE_NOT_FOUND);
    // Deletes the whole subtree: Account goes too, although it still holds a value.
    EXPECT_EQ(reg.DeleteKey("Software\\Varto\\Orvi"), ERROR_SUCCESS);
    EXPECT_EQ(reg.OpenKey("Software\\Varto\\Orvi\\Account"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.OpenKey("Software\\Varto\\Orvi"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.GetDword("Software\\Varto\\Orvix", "C"), 3u);  // a sibling with the same prefix stays
}

TEST_F(RegistryTest, TheFileIsPrivate) {
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetString("Software\\Varto\\Orvi\\Account", "LoginPWEnc", "secret"));
    // The second write is there so that a backup file exists and its mode can be checked as well.
    ASSERT_TRUE(reg.SetString("Software\\Varto\\Orvi\\Account", "LoginPWEnc", "secret2"));
    EXPECT_EQ(ModeOf(reg.FilePath()), 0600u);
    EXPECT_EQ(ModeOf(reg.FilePath() + ".bak"), 0600u);
    EXPECT_EQ(ModeOf(PathParent(reg.FilePath())), 0700u);
}

TEST_F(RegistryTest, AFolderOpenToOthersIsMadePrivateBeforeWriting) {
    std::string dir = PathParent(Registry::DefaultFilePath());
    ASSERT_TRUE(MakeDirs(dir, 0755));
    // The umask can take bits away from the mode given to MakeDirs; chmod sets exactly 0777.
    chmod(dir.c_str(), 0777);
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetDword("K", "v", 1));
    EXPECT_EQ(ModeOf(dir), 0700u);
}

TEST_F(RegistryTest, ATornFileFallsBackToTheLastGoodCopy) {
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetString("Software\\Varto\\Orvi\\Account", "LoginID", "hong"));
    // Two writes are needed: the backup then holds the state after the first, with LoginID but
    // without FontSize.
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Settings", "FontSize", 14));
    // The last write is torn: only half the file reached the disk.
    std::string text;
    ASSERT_TRUE(ReadFile(reg.FilePath(), text));
    {
        std::ofstream out(reg.FilePath(), std::ios::binary | std::ios::trunc);
        out << text.substr(0, text.size() / 2);
    }
    // The values written before the last change are still there.
    EXPECT_EQ(reg.GetString("Software\\Varto\\Orvi\\Account", "LoginID"), "hong");
    // The next write builds on the last good copy and keeps the damaged file.
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Settings", "WayMin", 3));
    EXPECT_EQ(reg.GetString("Software\\Varto\\Orvi\\Account", "LoginID"), "hong");
    EXPECT_EQ(reg.GetDword("Software\\Varto\\Orvi\\Settings", "WayMin"), 3u);
    std::string kept;
    EXPECT_TRUE(ReadFile(reg.FilePath() + ".corrupt", kept));
    EXPECT_EQ(kept, text.substr(0, text.size() / 2));
}

// A write that fails while the store is being recovered from a damaged file (here: the
// file size limit, as on a full disk) leaves the damaged file in place, so the last good
// copy still answers; the store is never left without its file.
TEST_F(RegistryTest, AFailedWriteDuringRecoveryKeepsTheLastGoodCopyInUse) {
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetString("Software\\Varto\\Orvi\\Account", "LoginID", "hong"));
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Settings", "FontSize", 14));
    std::string text;
    ASSERT_TRUE(ReadFile(reg.FilePath(), text));
    // Plants the same half file as a torn write would leave, bypassing the store so that its
    // backup stays as it was.
    ASSERT_TRUE(WriteFileAtomic(reg.FilePath(), text.substr(0, text.size() / 2), 0600));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default SIGXFSZ kills a process that exceeds its file size limit. Ignored, it lets
        // the write return an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        // 64 bytes is far below the 4096-byte value, so the write can't complete. The limit is set
        // in the child and leaves the parent free to write later.
        struct rlimit lim {64, 64};
        setrlimit(RLIMIT_FSIZE, &lim);
        Registry child = Registry::User();
        long rc = child.SetValue("Software\\Varto\\Orvi\\Settings", "Big", RegValue::Binary(std::string(4096, 'b')));
        // The code is turned round: the child reports 0 when its write failed, as it should here.
        _exit(rc == ERROR_SUCCESS ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(reg.GetString("Software\\Varto\\Orvi\\Account", "LoginID"), "hong");
    // Without the limit the same recovery goes through, so the failed attempt did not block later
    // writes.
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Settings", "WayMin", 3));
    EXPECT_EQ(reg.GetString("Software\\Varto\\Orvi\\Account", "LoginID"), "hong");
}

TEST_F(RegistryTest, AFlippedByteIsDetected) {
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetDword("K", "v", 1));
    ASSERT_TRUE(reg.SetDword("K", "v", 2));
    std::string text;
    ASSERT_TRUE(ReadFile(reg.FilePath(), text));
    std::size_t at = text.find("dword:00000002");
    ASSERT_NE(at, std::string::npos);
    // "dword:" takes 6 characters and the number 8, so offset 13 is the last digit and 00000002
    // becomes 00000009. The text is still well formed, so parsing alone would accept it.
    text[at + 13] = '9';
    ASSERT_TRUE(WriteFileAtomic(reg.FilePath(), text, 0600));
    EXPECT_EQ(reg.GetDword("K", "v"), 1u);  // the last good copy, not the damaged value
}

TEST_F(RegistryTest, GarbageWithoutAGoodCopyIsKeptAside) {
    std::string file = Registry::DefaultFilePath();
    ASSERT_TRUE(MakePrivateDir(PathParent(file)));
    ASSERT_TRUE(WriteFileAtomic(file, "not a registry", 0600));
    Registry reg = Registry::User();
    // With no good copy to fall back on, the store reads as empty and stays usable.
    EXPECT_EQ(reg.OpenKey("K"), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(reg.SetDword("K", "v", 5));
    EXPECT_EQ(reg.GetDword("K", "v"), 5u);
    std::string kept;
    // The unreadable content is moved aside by the write above, not lost under it.
    ASSERT_TRUE(ReadFile(file + ".corrupt", kept));
    EXPECT_EQ(kept, "not a registry");
}

// A writer killed at any moment (between write and rename included) never leaves a
// store that loses values: the file is always a complete old or new state.
TEST_F(RegistryTest, AWriterKilledMidWriteLeavesACompleteStore) {
    Registry reg = Registry::User();
    ASSERT_TRUE(reg.SetString("Software\\Varto\\Orvi\\Account", "LoginID", "hong"));
    for (int round = 0; round < 6; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Registry child = Registry::User();
            // Never ends by itself, so the kill always hits a child that is still starting or
            // writing.
            for (std::uint32_t i = 0;; ++i) child.SetDword("Software\\Varto\\Orvi\\Settings", "Counter", i);
        }
        // The delay grows from 3 ms to 23 ms in steps of 4, so the kills fall at different moments
        // of the child's work.
        usleep(static_cast<useconds_t>(3000 + round * 4000));
        kill(pid, SIGKILL);
        // Waits until the child is really dead, so that nothing changes the file during the
        // checks.
        waitpid(pid, nullptr, 0);
        EXPECT_EQ(reg.GetString("Software\\Varto\\Orvi\\Account", "LoginID"), "hong") << round;
        std::string text;
        ASSERT_TRUE(ReadFile(reg.FilePath(), text));
        EXPECT_NE(text.find("#sha256="), std::string::npos) << round;
    }
    // The next write clears what the killed writers left behind.
    ASSERT_TRUE(reg.SetDword("Software\\Varto\\Orvi\\Settings", "Counter", 1));
    // Each kill may have left a temporary file behind, so the names are checked after one more
    // complete write.
    for (const auto& f : FilesIn(PathParent(reg.FilePath())))
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
    // Another process (forked before any thread starts) and four threads write at once.
    pid_t pid = fork();
    if (pid == 0) {
        Registry reg = Registry::User();
        for (int i = 0; i < 10; ++i) reg.SetDword("Software\\Varto\\Orvi\\Settings", "p" + std::to_string(i), 1);
        _exit(0);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Each thread opens its own Registry, so the writers can't depend on a lock held
            // inside one shared object.
            Registry reg = Registry::User();
            for (int i = 0; i < 10; ++i)
                reg.SetDword("Software\\Varto\\Orvi\\Settings", "v" + std::to_string(t) + "_" + std::to_string(i),
                             static_cast<std::uint32_t>(i));
        });
    }
    for (auto& th : threads) th.join();
    // The child's ten values count as well, so it must have finished before they are listed.
    waitpid(pid, nullptr, 0);
    std::vector<std::pair<std::string, RegValue>> values;
    Registry::User().EnumValues("Software\\Varto\\Orvi\\Settings", values);
    // 4 threads * 10 values plus 10 from the child make 50 distinct names. If two writers started
    // from the same old state, the later one would wipe out the other's value and the count would
    // fall short.
    EXPECT_EQ(values.size(), 50u);
}

}  // namespace
}  // namespace orvi

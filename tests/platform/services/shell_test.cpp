/*
 * Checks how programs are started, how documents and addresses are handed to the desktop opener,
 * and how processes are awaited, found by name and ended. Real child processes are used: scripts
 * written into a temporary home report back through files, which the tests poll for, and copies of
 * sleep serve as long-running targets. Since children run on their own time, a test waits for
 * visible evidence before it asserts, and removes an old result file before reusing its name. PATH
 * is shared by the whole process, so the fixture saves it before each test and puts it back
 * afterwards.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

constexpr uid_t kNobody = 65534;

// Polls every 10 ms until the file ends in a newline, which serves as the sign that the writer has
// finished. A script whose output lacks that newline would run into the timeout. On failure
// content is left untouched.
bool WaitForFile(const std::string& path, std::string* content, int ms = 5000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        std::string data;
        if (ReadFile(path, data) && !data.empty() && data.back() == '\n') {
            if (content) *content = data;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        bin = home.Join("bin");
        MakeDirs(bin);
    }
    // Without this, a PATH narrowed by one test would still apply to the tests run after it in the
    // same process.
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // The body is given without the interpreter line. Passing a mode without execute bits yields a
    // file that exists but cannot be started.
    std::string Script(const std::string& path, const std::string& body, unsigned mode = 0755) {
        EXPECT_TRUE(WriteFileAtomic(path, "#!/bin/sh\n" + body, mode));
        return path;
    }
    // A stand-in xdg-open that records what it was asked to open.
    void FakeOpener() {
        Script(PathJoin(bin, "xdg-open"), "printf '%s\\n' \"$1\" > \"" + home.Join("opened") + "\"\n");
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    }

    test::TempHome home;
    std::string oldPath;
    std::string bin;
};

TEST_F(ShellTest, ExecutableStartsWithArgumentsUntouchedAndInTheFolder) {
    std::string work = home.Join("work dir");
    MakeDirs(work);
    std::string out = home.Join("args");
    // The script collects its output under a .tmp name and renames it at the end, so the waiting
    // test cannot see half of it.
    Script(home.Join("prog"), "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" + out + ".tmp\"\n"
                              "printf '\\n%s\\n' \"$(pwd)\" >> \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out +
                              "\"\n");
    ShellExecuteInfo info;
    info.verb = "open";
    info.file = home.Join("prog");
    // Each argument would change if a shell parsed it: the blank would split it, $HOME would
    // expand, the semicolon would start a second command, the quotes would vanish and the empty
    // one would be lost.
    info.parameters = {"a b", "$HOME;rm -rf x", "'q'", ""};
    info.directory = work;
    ASSERT_TRUE(ShellExecuteEx(info));
    // As with the Windows call, a value above 32 means success and smaller ones are error codes.
    EXPECT_GT(info.instApp, 32);
    EXPECT_EQ(info.lastError, ERROR_SUCCESS);
    std::string content;
    ASSERT_TRUE(WaitForFile(out, &content));
    EXPECT_EQ(content, "[a b][$HOME;rm -rf x]['q'][]\n" + work + "\n");

    // A relative name is taken from the working folder; "runas" starts it the same way.
    std::remove(out.c_str());
    // From "work dir" the name ../prog leads to the script in the home folder. The earlier output
    // was removed first, or the wait would accept the first run's file.
    EXPECT_GT(ShellExecute("runas", "../prog", {"x"}, work), 32);
    ASSERT_TRUE(WaitForFile(out, &content));
    EXPECT_EQ(content, "[x]\n" + work + "\n");
    // A name without a folder is looked up in PATH.
    EXPECT_GT(ShellExecute("", "true"), 32);
}

TEST_F(ShellTest, FailuresAnswerThePlatformsCodes) {
    std::string text = home.Join("script.sh");
    Script(text, "exit 0\n", 0644);  // a program without the right to run
    std::string locked = home.Join("locked");
    MakeDirs(locked);
    // The rows separate a missing file in an existing folder (FNF) from a missing folder (PNF).
    // The last row names a program that can be found, so its PNF comes from the working folder
    // alone.
    struct Case {
        std::string file;
        std::string dir;
        int code;
        int lastError;
    } cases[] = {
        {home.Join("missing"), "", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {home.Join("no/such/folder/prog"), "", SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
        {"no-such-program-anywhere", "", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {text, "", SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {"", "", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
        {"true", home.Join("missing-dir"), SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
    };
    for (auto& c : cases) {
        ShellExecuteInfo info;
        info.verb = "open";
        info.file = c.file;
        info.directory = c.dir;
        EXPECT_FALSE(ShellExecuteEx(info)) << c.file;
        EXPECT_EQ(info.instApp, c.code) << c.file;
        EXPECT_EQ(info.lastError, c.lastError) << c.file;
        // The short form has no info to fill in, so it returns the same code that the long form
        // leaves in instApp.
        EXPECT_EQ(ShellExecute("open", c.file, {}, c.dir), c.code) << c.file;
    }
}

TEST_F(ShellTest, DocumentsFoldersAndUrlsGoToTheDesktopOpener) {
    std::string doc = home.Join("note.txt");
    WriteFileAtomic(doc, "plain text\n");
    // Without xdg-open nothing can open them.
    setenv("PATH", bin.c_str(), 1);
    ShellExecuteInfo info;
    info.file = doc;
    EXPECT_FALSE(ShellExecuteEx(info));
    // The document exists, so the answer is not "file not found" but that no program is associated
    // with it.
    EXPECT_EQ(info.instApp, SE_ERR_NOASSOC);
    EXPECT_EQ(info.lastError, ERROR_NO_ASSOCIATION);
    EXPECT_EQ(ShellExecute("open", "http://127.0.0.1/x"), SE_ERR_NOASSOC);

    FakeOpener();
    std::string opened;
    // The address with & and ; shows that the target reaches the opener as one unparsed argument.
    const std::vector<std::string> targets = {doc, home.Path(), "http://127.0.0.1:8080/a?b=c&d;e",
                                              "mailto:someone@example.com"};
    for (const std::string& target : targets) {
        // Otherwise the wait would return at once with the text of the previous target.
        std::remove(home.Join("opened").c_str());
        EXPECT_GT(ShellExecute("open", target), 32) << target;
        ASSERT_TRUE(WaitForFile(home.Join("opened"), &opened)) << target;
        EXPECT_EQ(opened, target + "\n");
    }
}

TEST_F(ShellTest, StartedProgramsAreReaped) {
    ShellExecuteInfo info;
    info.file = "true";
    ASSERT_TRUE(ShellExecuteEx(info));
    ASSERT_GT(info.pid, 0);
    // Gone entirely (not left as a zombie) soon after it ended.
    std::string stat = "/proc/" + std::to_string(info.pid) + "/stat";
    // An ended child keeps its /proc entry until somebody waits for it. The test never does, so
    // the entry can vanish only if the starting code collects the child.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (access(stat.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(access(stat.c_str(), F_OK), 0);
}

TEST_F(ShellTest, SpawnAndWait) {
    int err = 0;
    // A failed exec is reported to the caller as -1 with the errno value, not as a child that
    // starts and then exits.
    EXPECT_EQ(SpawnProcess({home.Join("missing")}, {}, &err), -1);
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(SpawnProcess({}, {}, &err), -1);

    // Set in the parent so that the child would inherit it. An entry with nullopt must take it out
    // of the child's environment.
    setenv("ORVI_TEST_REMOVED", "x", 1);
    SpawnOptions options;
    options.env = {{"ORVI_TEST_SET", std::string("set value")}, {"ORVI_TEST_REMOVED", std::nullopt}};
    options.directory = home.Path();
    // The word after the script becomes $0 and the home path $1. Exit code 7 is reached only when
    // all three checks hold, and ${NAME+x} tells an unset variable from an empty one.
    pid_t pid = SpawnProcess({"sh", "-c", "[ \"$ORVI_TEST_SET\" = 'set value' ] && [ -z \"${ORVI_TEST_REMOVED+x}\" ] "
                                          "&& [ \"$(pwd)\" = \"$1\" ] && exit 7", "sh", home.Path()},
                             options);
    unsetenv("ORVI_TEST_REMOVED");
    ASSERT_GT(pid, 0);
    int code = -1;
    EXPECT_TRUE(WaitProcess(pid, 5000, &code));
    EXPECT_EQ(code, 7);

    pid = SpawnProcess({"sleep", "10"});
    ASSERT_GT(pid, 0);
    auto start = std::chrono::steady_clock::now();
    // A timeout leaves the child running and still waitable, which the second wait below relies
    // on. The 3 second bound shows that the call did not sit out the 10 second sleep.
    EXPECT_FALSE(WaitProcess(pid, 100, &code));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    kill(pid, SIGTERM);
    EXPECT_TRUE(WaitProcess(pid, 5000, &code));
    // Death by a signal is reported the way shells do it: SIGTERM is 15, so the code is 143.
    EXPECT_EQ(code, 128 + SIGTERM);
}

// A copy of sleep under a name nobody else uses.
std::string UniqueSleeper(const test::TempHome& home, const std::string& name) {
    std::string data;
    EXPECT_TRUE(ReadFile("/bin/sleep", data));
    std::string dir = home.Join("sleepers");
    MakeDirs(dir);
    // Another user must be able to pass through both folders to run the copy, as the test with a
    // second user needs.
    chmod(home.Path().c_str(), 0755);
    chmod(dir.c_str(), 0755);
    std::string path = PathJoin(dir, name);
    EXPECT_TRUE(WriteFileAtomic(path, data, 0755));
    return path;
}

TEST_F(ShellTest, TerminateByNameEndsEveryMatchIgnoringCase) {
    // The process id keeps test runs going on at the same time from finding or killing each
    // other's sleepers.
    std::string name = "OrviSleeper" + std::to_string(getpid());
    std::string path = UniqueSleeper(home, name);
    pid_t a = SpawnProcess({path, "30"});
    pid_t b = SpawnProcess({path, "30"});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The exec has happened once the process shows the new executable.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (FindProcessesByName(name).size() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto found = FindProcessesByName("ORVISLEEPER" + std::to_string(getpid()));
    // Sorting both sides makes the comparison independent of the order in which processes are
    // found.
    std::sort(found.begin(), found.end());
    std::vector<pid_t> expected{std::min(a, b), std::max(a, b)};
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(FindProcessesByName("OrviSleeper").empty());  // whole names only
    // Case and the .EXE ending are ignored, and the result is the number of processes ended.
    EXPECT_EQ(TerminateProcessesByName("orvisleeper" + std::to_string(getpid()) + ".EXE"), 2);
    int code = 0;
    EXPECT_TRUE(WaitProcess(a, 5000, &code));
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_TRUE(WaitProcess(b, 5000, &code));
    EXPECT_EQ(TerminateProcessesByName(name), 0);
    // An empty name or a full path matches no process, so neither call may end anything.
    EXPECT_EQ(TerminateProcessesByName(""), 0);
    EXPECT_EQ(TerminateProcessesByName("/bin/sleep"), 0);
}

TEST_F(ShellTest, NeverItself) {
    std::string self = PathFileName(ExecutablePath());
    // Other copies of the test program may be running, so the list may hold entries. Only the
    // caller's own id is ruled out.
    for (pid_t pid : FindProcessesByName(self)) EXPECT_NE(pid, getpid());
}

TEST_F(ShellTest, ProcessesOfAnotherUserAreLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    std::string name = "OrviOther" + std::to_string(getpid());
    std::string path = UniqueSleeper(home, name);
    pid_t other = fork();
    if (other == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do so. _exit keeps a failed child from running on into the test code.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(9);
        execl(path.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
        _exit(8);
    }
    ASSERT_GT(other, 0);
    pid_t mine = SpawnProcess({path, "30"});
    ASSERT_GT(mine, 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The lookup leaves out the other user's process, so this loop can wait only for the test's
    // own one. That is why a fixed pause follows for the other.
    while (FindProcessesByName(name).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the other one's exec too
    EXPECT_EQ(FindProcessesByName(name), std::vector<pid_t>{mine});
    EXPECT_EQ(TerminateProcessesByName(name), 1);
    int code = 0;
    EXPECT_TRUE(WaitProcess(mine, 5000, &code));
    // With WNOHANG, 0 means that the child exists and has not ended.
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);  // still running
    kill(other, SIGKILL);
    EXPECT_TRUE(WaitProcess(other, 5000, &code));
    EXPECT_EQ(code, 128 + SIGKILL);
}

}  // namespace
}  // namespace orvi

/*
 * Checks that a name can be held by one SingleInstance at a time and becomes free on release, on
 * destruction or when the holding process dies. Forked children play the second program, and a
 * pipe or a wait fixes the order of events between processes. The last test looks at how names are
 * turned into lock file paths.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Runs fn in a forked child and returns its exit code.
template <class Fn>
int InChild(Fn fn) {
    pid_t pid = fork();
    // _exit ends the child without running the parent's exit handlers or returning into gtest. A
    // child killed by a signal gives -1, which matches neither expected answer.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstanceTest, FirstHolderWinsUntilItReleases) {
    test::TempHome home;
    SingleInstance first("ORVI_MESSENGER_CLIENT");
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(first.Acquire("ORVI_MESSENGER_CLIENT"));  // already ours
    SingleInstance second;
    // Refused even within the same process: the name belongs to the object that took it.
    EXPECT_FALSE(second.Acquire("ORVI_MESSENGER_CLIENT"));
    EXPECT_TRUE(second.Acquire("Global\\ORVIVoice.exe"));  // another name is free
    EXPECT_EQ(InChild([] { return SingleInstance("ORVI_MESSENGER_CLIENT").Held() ? 1 : 0; }), 0);
    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(InChild([] { return SingleInstance("ORVI_MESSENGER_CLIENT").Held() ? 1 : 0; }), 1);
    EXPECT_TRUE(SingleInstance("ORVI_MESSENGER_CLIENT").Held());
}

TEST(SingleInstanceTest, DeathOfTheHolderFreesTheName) {
    test::TempHome home;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        SingleInstance held("Global\\ORVIVoice.exe");
        char c = held.Held() ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        for (;;) pause();
    }
    // With this copy closed, the read below ends if the child dies early instead of blocking
    // forever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(SingleInstance("Global\\ORVIVoice.exe").Held());
    kill(pid, SIGKILL);  // a crash: no release
    // Waiting makes sure the holder is really gone before the name is tried again.
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(SingleInstance("Global\\ORVIVoice.exe").Held());
}

TEST(SingleInstanceTest, ProgramsStartedByTheHolderDoNotKeepTheName) {
    test::TempHome home;
    auto holder = std::make_unique<SingleInstance>("inherit-test");
    ASSERT_TRUE(holder->Held());
    // Started while the name is held. If the hold passed on to the child, it would outlive the
    // reset.
    pid_t child = SpawnProcess({"sleep", "10"});
    ASSERT_GT(child, 0);
    holder.reset();
    EXPECT_TRUE(SingleInstance("inherit-test").Held());
    kill(child, SIGKILL);
    WaitProcess(child);
}

TEST(SingleInstanceTest, NamesBecomeFilesInsideTheLockFolder) {
    test::TempHome home;
    std::string folder = PathJoin(UserRuntimeDir(), "locks");
    // The length 8 is given because the string would otherwise stop at its zero byte.
    const std::vector<std::string> names = {"Global\\ORVIVoice.exe", "../../etc/passwd", "a/b", ".hidden", "",
                                            std::string(300, 'n'), std::string("nul\0byte", 8)};
    for (const std::string& name : names) {
        std::string path = detail::InstanceLockPath(name);
        EXPECT_EQ(PathParent(path), folder) << name;
        EXPECT_EQ(PathFileName(path).find('/'), std::string::npos);
        EXPECT_NE(PathFileName(path)[0], '.');
        EXPECT_LT(PathFileName(path).size(), 200u);
    }
    // The percent sign has to be escaped too, or both names would share one file. Likewise,
    // shortened long names must stay distinct.
    EXPECT_NE(detail::InstanceLockPath("a/b"), detail::InstanceLockPath("a%2Fb"));
    EXPECT_NE(detail::InstanceLockPath(std::string(300, 'n')), detail::InstanceLockPath(std::string(301, 'n')));
    SingleInstance odd("../../x");
    EXPECT_TRUE(odd.Held());
}

}  // namespace
}  // namespace orvi

/*
 * Pins down how paths are joined and split, how the user folders are looked up, and which
 * permissions new folders and files get. The folder tests change environment variables of the
 * whole process, so the order of setenv and unsetenv decides what each lookup sees.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace orvi {
namespace {

TEST(Paths, JoinSplitAndSlashes) {
    EXPECT_EQ(PathJoin("a", "b"), "a/b");
    // Slashes on both sides of a joint collapse into one, but a lone "/" keeps its meaning as the
    // root.
    EXPECT_EQ(PathJoin("a/", "/b"), "a/b");
    EXPECT_EQ(PathJoin("/", "b"), "/b");
    // An empty part adds no slash; otherwise the relative "b" would turn into the absolute "/b".
    EXPECT_EQ(PathJoin("", "b"), "b");
    EXPECT_EQ(PathJoin("a", ""), "a");
    EXPECT_EQ(PathJoin("a", "b", "c.txt"), "a/b/c.txt");
    EXPECT_EQ(ToSlashes("dir\\sub\\f.txt"), "dir/sub/f.txt");
    EXPECT_EQ(PathFileName("/x/y/z.png"), "z.png");
    EXPECT_EQ(PathFileName("z.png"), "z.png");
    EXPECT_EQ(PathParent("/x/y/z.png"), "/x/y");
    EXPECT_EQ(PathParent("/z"), "/");
    EXPECT_EQ(PathParent("z"), "");
}

TEST(Paths, FoldersFollowOverridesThenXdg) {
    setenv("ORVI_DATA_DIR", "/tmp/orvi-test-data", 1);
    // The override is taken as it stands, while the XDG folder below gets "/orvi" appended.
    EXPECT_EQ(UserDataDir(), "/tmp/orvi-test-data");
    unsetenv("ORVI_DATA_DIR");
    setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    unsetenv("ORVI_CACHE_DIR");
    EXPECT_EQ(UserCacheDir(), "/tmp/xdg-cache/orvi");
    setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored, as XDG says
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(UserCacheDir(), "/home/someone/.cache/orvi");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_FALSE(ProgramDir().empty());
}

TEST(Paths, PrivateDirAndAtomicWrite) {
    char tmpl[] = "/tmp/orvi-paths-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Neither "a" nor "b" exists yet, so one call has to make both levels.
    std::string dir = PathJoin(tmpl, "a/b");
    ASSERT_TRUE(MakePrivateDir(dir));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string file = PathJoin(dir, "f.txt");
    ASSERT_TRUE(WriteFileAtomic(file, "one", 0600));
    // The second write goes over an existing file and must replace its content, not add to it.
    ASSERT_TRUE(WriteFileAtomic(file, "two", 0600));
    std::string back;
    ASSERT_TRUE(ReadFile(file, back));
    EXPECT_EQ(back, "two");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The parent folder is not created on the way: a missing one makes the write fail.
    EXPECT_FALSE(WriteFileAtomic(PathJoin(tmpl, "missing/f.txt"), "x"));
    std::system((std::string("rm -rf ") + tmpl).c_str());
}

}  // namespace
}  // namespace orvi

namespace orvi {
namespace {

TEST(Paths, RuntimeFolderSomeoneElseHoldsIsNotUsed) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    char tmpl[] = "/tmp/orvi-rt-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string taken = PathJoin(tmpl, "orvi");
    ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
    ASSERT_EQ(chown(taken.c_str(), 65534, 65534), 0);  // nobody's
    setenv("XDG_RUNTIME_DIR", tmpl, 1);
    // Keeps the state folder inside the temporary tree too, so the cleanup below removes it.
    setenv("ORVI_STATE_DIR", PathJoin(tmpl, "state").c_str(), 1);
    unsetenv("ORVI_RUNTIME_DIR");
    const std::string dir = UserRuntimeDir();
    EXPECT_NE(dir, taken);
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    // 077 masks the group and other bits: the folder used instead must grant them nothing.
    EXPECT_EQ(st.st_mode & 077, 0u);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("ORVI_STATE_DIR");
    std::system((std::string("rm -rf ") + tmpl).c_str());
}

}  // namespace
}  // namespace orvi

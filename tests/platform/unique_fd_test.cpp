// One owner per descriptor: closed with its owner, handed on by a move, kept by Release.

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orvi {
namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, OwnershipFollowsMovesAndRelease) {
    int raw[2];
    ASSERT_EQ(pipe(raw), 0);
    {
        UniqueFd a(raw[0]);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a.Valid());
        EXPECT_EQ(b.Get(), raw[0]);
        UniqueFd c(raw[1]);
        c = std::move(b);  // the write end closes, the read end moves on
        EXPECT_FALSE(IsOpen(raw[1]));
        EXPECT_TRUE(IsOpen(raw[0]));
        EXPECT_EQ(c.Release(), raw[0]);
    }
    EXPECT_TRUE(IsOpen(raw[0]));  // released: still open
    {
        UniqueFd d(raw[0]);
        errno = EAGAIN;
        d.Reset();
        EXPECT_EQ(errno, EAGAIN);  // a close leaves errno as it was
    }
    EXPECT_FALSE(IsOpen(raw[0]));
}

}  // namespace
}  // namespace orvi

/*
 * Checks the ownership rules of UniqueFd against real descriptors on /dev/null. A move hands the
 * descriptor on, and the end of a scope closes it exactly once. release gives it back unclosed,
 * and reset or close drop it. A failed close during cleanup leaves errno as it was, while an
 * explicit close reports the failure. Negative values are kept but never closed.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/unique_fd.h"

using OVRE::Backup::UniqueFd;

namespace {

int openNull()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool isOpen(int fd)
{
    // F_GETFD fails on a number that is not open, so -1 here means the descriptor is closed.
    return fcntl(fd, F_GETFD) != -1;
}

// A descriptor number that is closed already: closing it fails with EBADF.
int closedNumber()
{
    const int fd = openNull();
    ::close(fd);
    // The number stays free only until the next open, so each caller hands it to UniqueFd at once.
    return fd;
}

}  // namespace

TEST(UniqueFd, ClosesWhatItHoldsExactlyOnce)
{
    const int a = openNull();
    const int b = openNull();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    {
        UniqueFd first(a);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), a);

        UniqueFd third(b);
        third = std::move(second);  // b is closed, a moves on
        EXPECT_FALSE(isOpen(b));
        EXPECT_TRUE(isOpen(a));
        EXPECT_EQ(third.get(), a);
        // The self-move goes through a reference; afterwards the descriptor must still be open and
        // held.
        UniqueFd& same = third;
        third = std::move(same);
        EXPECT_TRUE(isOpen(a)) << "a move onto itself keeps the descriptor";
    }
    // The scope's end destroys third, which holds a, and the moved-from first and second, which
    // hold nothing; a being closed shows only the holder closed it.
    EXPECT_FALSE(isOpen(a));

    UniqueFd kept(openNull());
    const int raw = kept.release();
    EXPECT_FALSE(kept.valid());
    EXPECT_TRUE(isOpen(raw)) << "release gives it up unclosed";
    kept.reset(raw);
    // Resetting to the number already held must keep it, or the holder would close raw and then
    // keep a dead number.
    kept.reset(raw);
    EXPECT_TRUE(isOpen(raw)) << "taking the held descriptor again does not close it";
    kept.reset();
    EXPECT_FALSE(isOpen(raw));
}

TEST(UniqueFd, CleanupKeepsErrnoAndCloseReportsIt)
{
    // errno is set beforehand so that any change made by the destructor's failing close would
    // show.
    errno = ENOSPC;
    {
        UniqueFd failing(closedNumber());
    }
    EXPECT_EQ(errno, ENOSPC) << "a failed close at the end of the scope leaves errno alone";
    UniqueFd replaced(closedNumber());
    errno = EDQUOT;
    replaced.reset();
    EXPECT_EQ(errno, EDQUOT) << "nor does one at an early reset";

    replaced.reset(openNull());
    EXPECT_EQ(replaced.close(), 0);
    EXPECT_FALSE(replaced.valid());
    EXPECT_EQ(replaced.close(), 0) << "nothing held, nothing to report";

    UniqueFd bad(closedNumber());
    errno = 0;
    // A failing close reports -1 with EBADF, yet still drops the number, so the holder is empty
    // afterwards.
    EXPECT_EQ(bad.close(), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(bad.valid());
}

TEST(UniqueFd, NegativeValuesAreHeldButNeverClosed)
{
    // The index IO marks an absent part with a negative stand-in.
    const int absent = -20160517;
    UniqueFd marker(absent);
    EXPECT_FALSE(marker.valid());
    EXPECT_EQ(marker.get(), absent);
    errno = 0;
    // close on a negative value returns 0 and leaves errno untouched, since nothing is closed.
    EXPECT_EQ(marker.close(), 0);
    EXPECT_EQ(errno, 0);
    // A default-constructed holder holds -1.
    EXPECT_EQ(UniqueFd().get(), -1);
}

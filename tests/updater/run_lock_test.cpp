/*
 * Checks that an update run lock admits one holder per folder at a time. A second attempt fails
 * with Held, whether it comes from the same process or from a forked child. Moving the lock keeps
 * it held, and destroying its last owner frees the folder. Separate folders lock independently,
 * and a missing folder gives Unavailable with the optional left empty.
 */
#include "tests/support/temp_home.h"
#include "updater/run_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace updater {
namespace {

using Result = UpdateRunLock::Result;

TEST(UpdateRunLock, OneRunPerFolderUntilReleased)
{
    zandrel::test::TempDir dir;
    std::optional<UpdateRunLock> first;
    std::optional<UpdateRunLock> second;
    ASSERT_EQ(UpdateRunLock::tryAcquire(dir.path(), first), Result::Acquired);
    // A refused attempt leaves the optional empty, so a caller can test the optional as well as
    // the result.
    EXPECT_EQ(UpdateRunLock::tryAcquire(dir.path(), second), Result::Held);
    EXPECT_FALSE(second);

    // Another process is refused too, and its attempt does not break the holder's lock.
    const pid_t child = ::fork();
    // The child reports only through its exit code. _exit skips destructors, so the child's copy
    // of the holder's optional is never destroyed there, and gtest's exit handling is never run in
    // the child.
    if (child == 0) {
        std::optional<UpdateRunLock> lock;
        ::_exit(UpdateRunLock::tryAcquire(dir.path(), lock) == Result::Held ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(UpdateRunLock::tryAcquire(dir.path(), second), Result::Held);

    // Moving the lock keeps it held; destroying it releases it.
    std::optional<UpdateRunLock> moved(std::move(*first));
    // Resetting the moved-from optional must not release the lock that `moved` now owns, as the
    // Held result that follows checks.
    first.reset();
    EXPECT_EQ(UpdateRunLock::tryAcquire(dir.path(), second), Result::Held);
    moved.reset();
    // Only once the last owner is destroyed can the same folder be taken again.
    EXPECT_EQ(UpdateRunLock::tryAcquire(dir.path(), second), Result::Acquired);
}

TEST(UpdateRunLock, OtherFoldersAreIndependentAndAMissingFolderIsReported)
{
    zandrel::test::TempDir a;
    zandrel::test::TempDir b;
    std::optional<UpdateRunLock> lockA;
    std::optional<UpdateRunLock> lockB;
    ASSERT_EQ(UpdateRunLock::tryAcquire(a.path(), lockA), Result::Acquired);
    EXPECT_EQ(UpdateRunLock::tryAcquire(b.path(), lockB), Result::Acquired);
    std::optional<UpdateRunLock> missing;
    EXPECT_EQ(UpdateRunLock::tryAcquire(a.path() / "nosuch", missing), Result::Unavailable);
    EXPECT_FALSE(missing);
}

} // namespace
} // namespace updater

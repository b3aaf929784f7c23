/*
 * A non-blocking exclusive flock on a directory descriptor, kept open by a move-only owner that
 * closes it on destruction, which releases the lock.
 */
#include "updater/run_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace updater {

UpdateRunLock::Result UpdateRunLock::tryAcquire(const std::filesystem::path &folder,
                                                std::optional<UpdateRunLock> &lock)
{
    // The out-parameter is emptied first, so on Held or Unavailable the caller holds no lock.
    lock.reset();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Result::Unavailable;
    int result;
    // A signal interrupting flock is retried; any other failure is final.
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // errno is read before close, which may overwrite it.
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::Held : Result::Unavailable;
    }
    lock.emplace(UpdateRunLock(fd));
    return Result::Acquired;
}

UpdateRunLock::~UpdateRunLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UpdateRunLock::UpdateRunLock(UpdateRunLock &&other) noexcept : fd_(std::exchange(other.fd_, -1))
{
}

UpdateRunLock &UpdateRunLock::operator=(UpdateRunLock &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

} // namespace updater

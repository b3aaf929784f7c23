#include "updater/self_update.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

bool SelfUpdate::apply() const
{
    const auto copy = newCopy();
    // Only the regular file this run wrote is put in place, never a link that took its name.
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::chmod(copy.c_str(), 0755) != 0 || std::rename(copy.c_str(), executable_.c_str()) != 0)
        return false;
    const int folder = ::open(executable_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace updater

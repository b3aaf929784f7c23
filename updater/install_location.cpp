/*
 * Decides whether an install folder is left to the package manager, by where it lies and by
 * whether this user can write to it.
 */
#include "updater/install_location.h"

#include <algorithm>

#include <unistd.h>

namespace updater {

namespace fs = std::filesystem;

namespace {

bool isWithin(const fs::path &path, const fs::path &folder)
{
    // Compares whole components: "/usr/local/bin" lies within "/usr", "/usrx" does not.
    const auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    (void)ignored;
    return end == folder.end();
}

} // namespace

bool isPackageManaged(const fs::path &installFolder)
{
    const fs::path folder = installFolder.lexically_normal();
    if (isWithin(folder, "/usr") && !isWithin(folder, "/usr/local"))
        return true;
    return ::access(folder.c_str(), W_OK) != 0;
}

} // namespace updater

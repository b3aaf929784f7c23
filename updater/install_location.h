#pragma once
// Whether the installation the updater sits in is its to update. A program installed by the system's
// package manager (a Debian package puts it in /usr/bin) is updated by that package manager: replacing its
// files behind the manager's back would leave the system's record of them wrong, and the user cannot
// write there anyway. Such an installation is left alone, with a word to the user.
#include <filesystem>

namespace updater {

// True when the folder belongs to the package manager: it lies under /usr but not /usr/local (Debian
// policy leaves /usr to packages), or this user cannot write to it.
bool isPackageManaged(const std::filesystem::path &installFolder);

} // namespace updater

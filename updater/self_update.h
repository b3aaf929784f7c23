#pragma once
#include <filesystem>
#include <string>

namespace updater {

// The updater's own executable among the installed files. A running program cannot be rewritten in
// place, so its new version is written beside it (its path + ".1") and, once the update has completed,
// renamed over it; on Linux the running process keeps the old file until it exits.
class SelfUpdate {
public:
    SelfUpdate(std::filesystem::path executable, std::string package)
        : executable_(std::move(executable)), package_(std::move(package))
    {
    }

    const std::filesystem::path &executable() const { return executable_; }
    std::filesystem::path newCopy() const { return executable_.string() + ".1"; }
    // The package the executable belongs to.
    const std::string &package() const { return package_; }

    // Makes the new copy executable (0755) and renames it over the executable. False when that fails;
    // the old executable then stays.
    bool apply() const;

private:
    std::filesystem::path executable_;
    std::string package_;
};

} // namespace updater

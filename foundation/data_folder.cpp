/*
 * Caches the data folder's path under one mutex. initDataFolder always works the path out anew and
 * stores it. makeDataFilePath reuses the stored path and works it out only when none is stored.
 */
#include "foundation/data_folder.h"

#include "platform/xdg_paths.h"

#include <fmt/format.h>
#include <mutex>
#include <optional>

namespace zandrel {

namespace {

std::mutex folderLock;
std::optional<std::filesystem::path> folder;

} // namespace

std::filesystem::path initDataFolder()
{
    std::lock_guard lock(folderLock);
    // Cleared first, so a failed attempt leaves nothing cached and a later call tries again.
    folder.reset();
    try {
        folder = platform::ensureDataFolder();
    } catch (const std::filesystem::filesystem_error &e) {
        std::filesystem::path wanted;
        try {
            wanted = platform::dataFolder();
        } catch (const std::exception &) {
            wanted = e.path1();
        }
        throw DataFolderError(
            fmt::format("Cannot create the data folder '{}': {}", wanted.string(), e.code().message()));
    }
    return *folder;
}

std::filesystem::path makeDataFilePath(std::string_view name)
{
    {
        std::lock_guard lock(folderLock);
        if (folder)
            return *folder / name;
    }
    // The lock is released before this call, because initDataFolder takes it again.
    return initDataFolder() / name;
}

} // namespace zandrel

/*
 * Works out the user's XDG base folders and the program's folders inside them, reading the
 * environment anew on each call. Any XDG variable that is unset, empty or relative falls back to a
 * folder under homeFolder(). The home folder comes from HOME, or else from the password entry of
 * the real user id. runtimeDir accepts the variable only for a private folder the user owns, and
 * otherwise makes or adopts a per-uid folder in /tmp. The ensure* calls create folders one level
 * at a time with mode 0700. Every failure ends in throwFolderError.
 */
#include "platform/xdg_paths.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zandrel::platform {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwFolderError(const char *what, const fs::path &path, int error)
{
    // The generic category makes what() carry the errno's text next to the folder.
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// An absolute path from the variable, or nothing when it is unset, empty or relative.
std::optional<fs::path> absoluteFromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

fs::path xdgFolder(const char *variable, const char *fallbackUnderHome)
{
    if (auto path = absoluteFromEnvironment(variable))
        return *path;
    return homeFolder() / fallbackUnderHome;
}

// mkdir that treats an existing folder as success.
void makeFolder(const fs::path &folder, const char *what)
{
    // The 0700 mode is still masked by the process umask; an existing folder keeps its mode.
    if (::mkdir(folder.c_str(), 0700) == 0)
        return;
    int error = errno;
    struct stat info {};
    // EEXIST for a directory counts as success, which covers another thread or process creating it
    // at the same moment. stat follows links, so a link to a folder passes too. An existing
    // non-directory is reported as ENOTDIR.
    if (error == EEXIST && ::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        throwFolderError(what, folder, ENOTDIR);
    }
    throwFolderError(what, folder, error);
}

} // namespace

fs::path homeFolder()
{
    if (auto home = absoluteFromEnvironment("HOME"))
        return *home;
    // Any nonzero return of getpwuid_r, such as ERANGE when the entry does not fit, ends in the
    // throw below.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    throwFolderError("cannot find the home folder", fs::path(), ENOENT);
}

std::vector<fs::path> dataDirs()
{
    std::vector<fs::path> folders;
    const char *value = std::getenv("XDG_DATA_DIRS");
    const std::string list = value != nullptr ? value : "";
    // The <= bound also takes the segment after the last colon. For "/a::b:", the segments are
    // "/a", "", "b" and "", and only "/a" is kept. An unset variable yields one empty segment, so
    // the defaults are used.
    for (std::size_t begin = 0; begin <= list.size();) {
        std::size_t end = list.find(':', begin);
        if (end == std::string::npos)
            end = list.size();
        const fs::path folder(list.substr(begin, end - begin));
        if (folder.is_absolute())
            folders.push_back(folder);
        begin = end + 1;
    }
    if (folders.empty())
        folders = {"/usr/local/share", "/usr/share"};
    return folders;
}

fs::path dataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path stateHome()
{
    return xdgFolder("XDG_STATE_HOME", ".local/state");
}

fs::path configHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

namespace {

// The runtime folder holds the instance's socket, through which a later start hands over its argument
// (an address may carry a password): it must be the user's own folder, closed to everybody else.
void requirePrivateFolder(const fs::path &folder, const char *what)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link fails the directory check with ENOTDIR.
    if (::lstat(folder.c_str(), &info) != 0)
        throwFolderError(what, folder, errno);
    if (!S_ISDIR(info.st_mode))
        throwFolderError(what, folder, ENOTDIR);
    // Any group or other permission bit, or an owner other than the real user, is refused.
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        throwFolderError(what, folder, EPERM);
}

} // namespace

fs::path runtimeDir()
{
    if (auto path = absoluteFromEnvironment("XDG_RUNTIME_DIR")) {
        requirePrivateFolder(*path, "the runtime folder is not the user's own with no access for others");
        return *path;
    }
    const char *what = "cannot use the runtime folder";
    fs::path folder = fs::path("/tmp") / ("zandrel-runtime-" + std::to_string(::getuid()));
    // EEXIST is accepted here because the checks below decide whether the existing entry can be
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throwFolderError(what, folder, errno);
    // Another user may have made the folder first in the shared /tmp: use it only when it is ours.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        throwFolderError(what, folder, errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throwFolderError(what, folder, EPERM);
    // Open permission bits are closed only on a folder already proven to be ours.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        throwFolderError(what, folder, errno);
    return folder;
}

void createPrivateDirectories(const fs::path &folder, const char *what)
{
    // lexically_normal drops "." and ".." parts but can keep a trailing separator, whose empty
    // filename the loop below skips.
    fs::path path = folder.lexically_normal();
    if (!path.has_relative_path() && path.has_root_path())
        return; // "/" exists
    // Walk down from the root, making each missing level.
    std::vector<fs::path> levels;
    // Collects the levels from deepest to shallowest. "/home/u/.local" yields "/home/u/.local",
    // "/home/u" and "/home"; a relative path stops when its parent becomes empty.
    for (fs::path level = path; !level.empty() && level != level.root_path(); level = level.parent_path()) {
        if (level.filename().empty())
            continue; // trailing separator
        levels.push_back(level);
        if (level.parent_path() == level)
            break;
    }
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        struct stat info {};
        // Existing folders are passed over untouched, so only missing levels get mode 0700.
        if (::stat(it->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        makeFolder(*it, what);
    }
}

fs::path dataFolder()
{
    return dataHome() / kApplicationFolderName;
}

fs::path ensureDataFolder()
{
    fs::path folder = dataFolder();
    createPrivateDirectories(folder, "cannot create the data folder");
    return folder;
}

fs::path logFolder()
{
    // The logs folder sits inside crashFolder(); no ensure call here creates it.
    return stateHome() / kApplicationFolderName / "logs";
}

fs::path crashFolder()
{
    return stateHome() / kApplicationFolderName;
}

fs::path ensureCrashFolder()
{
    fs::path folder = crashFolder();
    createPrivateDirectories(folder, "cannot create the crash report folder");
    return folder;
}

fs::path configFolder()
{
    return configHome() / kApplicationFolderName;
}

fs::path ensureConfigFolder()
{
    fs::path folder = configFolder();
    createPrivateDirectories(folder, "cannot create the configuration folder");
    return folder;
}

} // namespace zandrel::platform

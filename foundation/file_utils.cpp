#include "foundation/file_utils.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string_view folderPartOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isExistingFolder(const std::string &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The real subfolders of a folder whose names do not begin with "."; symbolic links are left alone, like
// files.
template <typename Visit> void forEachSubfolder(const std::string &folder, Visit visit)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.'))
            continue;
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            if (!visit(it->path().string()))
                return;
        }
    }
}

} // namespace

std::string addTrailingSlash(std::string path)
{
    if (path.empty())
        throw std::out_of_range("addTrailingSlash");
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string makeSiblingPath(std::string_view path, std::string_view name)
{
    std::string result(folderPartOf(path));
    result += name;
    return result;
}

std::string makeModulePath(std::string_view name)
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return makeSiblingPath(self.string(), name);
}

bool hasExtension(std::string_view path, std::string_view extension)
{
    const std::string_view file = path.substr(folderPartOf(path).size());
    const std::size_t dot = file.rfind('.');
    const std::string_view own = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    if (own.size() != extension.size())
        return false;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (asciiLower(own[i]) != asciiLower(extension[i]))
            return false;
    }
    return true;
}

std::string fileNameOf(std::string_view path)
{
    return std::string(path.substr(folderPartOf(path).size()));
}

int createDirectories(const std::string &path, bool isFolder, unsigned mode)
{
    const std::string_view folders = isFolder ? std::string_view(path) : folderPartOf(path);
    std::string current = folders.starts_with('/') ? "/" : "";
    std::size_t i = 0;
    while (i < folders.size()) {
        const std::size_t end = std::min(folders.find('/', i), folders.size());
        if (end > i) {
            if (!current.empty() && current.back() != '/')
                current += '/';
            current.append(folders.substr(i, end - i));
            // A folder that is there already, or made meanwhile by somebody else, is as good as a new one.
            if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) != 0 &&
                !(errno == EEXIST && isExistingFolder(current)))
                return -1;
        }
        i = end + 1;
    }
    return 0;
}

int removeFolderTree(const std::string &folder)
{
    int result = 0;
    forEachSubfolder(folder, [&](const std::string &subfolder) {
        result = removeFolderTree(subfolder);
        return result == 0;
    });
    if (result != 0)
        return -1;
    return ::rmdir(withoutTrailingSlash(folder).c_str()) == 0 ? 0 : -1;
}

int clearFolderTree(const std::string &folder, bool removeFolder)
{
    forEachSubfolder(folder, [&](const std::string &subfolder) {
        clearFolderTree(subfolder, removeFolder);
        return true;
    });
    const int result = removeFolderTree(folder);
    if (!removeFolder)
        return result;
    const std::string bare = withoutTrailingSlash(folder);
    ::rmdir(bare.c_str());
    std::error_code ec;
    return fs::exists(fs::symlink_status(bare, ec)) ? -1 : 0;
}

int prepareDirectory(const std::string &folder, int mode, bool removeFolder)
{
    if (!isExistingFolder(folder))
        return createDirectories(folder, true);
    if (mode == 0)
        return removeFolderTree(folder);
    clearFolderTree(folder, removeFolder);
    return createDirectories(folder, true);
}

std::optional<std::uint64_t> getFileSize(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::uint64_t> getFileSize(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

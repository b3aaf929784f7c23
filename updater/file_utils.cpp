/*
 * File helpers on plain paths, so symbolic links in the folders on the way are followed. They
 * cover whole-file reads with a size limit, atomic replacement and unique new files, a mode query,
 * and removal and preparation of folder trees. Replacement and unique files both go through
 * TemporaryFile, which removes its file on destruction unless keep() was called.
 */
#include "updater/file_utils.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

// Closes a descriptor and removes its file unless released.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pathTemplate) : path_(std::move(pathTemplate))
    {
        // mkostemp replaces the trailing XXXXXX of path_ in place and creates the file with mode
        // 0600, so path() names the real file afterwards; the template must end in six X
        // characters.
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!kept_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string &path() const { return path_; }

    // Writes everything, sets the mode, flushes and closes.
    std::error_code finish(std::string_view bytes, mode_t mode)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return lastError();
            }
            bytes.remove_prefix(std::size_t(n));
        }
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
            return lastError();
        const int fd = fd_;
        // fd_ is cleared before close, so the destructor never closes the descriptor a second
        // time, whatever close returns.
        fd_ = -1;
        if (::close(fd) != 0)
            return lastError();
        return {};
    }
    // Called once the file must stay, after a rename or when its name is handed out; without it
    // the destructor unlinks path_.
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

fs::path folderOf(const fs::path &path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Flushes a folder's entries, so that a rename in it survives a crash. Best effort.
void syncFolder(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::optional<std::string> readWholeFile(const fs::path &path, std::uintmax_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // The last, partial chunk makes read return false, but gcount still holds its size, so that
    // chunk is appended; the next read brings 0 and ends the loop. A 70000-byte file arrives as
    // 65536 bytes and then 4464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (bytes.size() + std::uintmax_t(in.gcount()) > maxBytes)
            return std::nullopt;
        bytes.append(buffer, std::size_t(in.gcount()));
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

WriteResult replaceFileAtomically(const fs::path &target, std::string_view bytes, mode_t mode)
{
    const fs::path folder = folderOf(target);
    TemporaryFile temp((folder / ("." + target.filename().string() + ".XXXXXX")).string());
    if (!temp.isOpen())
        return {lastError(), WriteStep::Create};
    if (auto error = temp.finish(bytes, mode))
        return {error, WriteStep::Write};
    // rename replaces the target name itself, so a link there is replaced, not written through; on
    // failure the destructor removes the temporary file.
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        return {lastError(), WriteStep::Create};
    temp.keep();
    syncFolder(folder);
    return {};
}

std::optional<fs::path> writeUniqueFile(const fs::path &folder, std::string_view prefix,
                                        std::string_view bytes, mode_t mode)
{
    TemporaryFile file((folder / (std::string(prefix) + "XXXXXX")).string());
    if (!file.isOpen() || file.finish(bytes, mode))
        return std::nullopt;
    file.keep();
    syncFolder(folder);
    return fs::path(file.path());
}

std::optional<mode_t> fileMode(const fs::path &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // 07777 keeps the permission bits together with setuid, setgid and sticky; stat follows a
    // link.
    return st.st_mode & 07777;
}

int removeFolderTree(const fs::path &folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        // Only real subfolders whose names do not start with a dot are descended into. Files are
        // never deleted, so any file, link or dot-named folder left inside makes the final rmdir
        // fail and the call return -1.
        if (it->is_directory(ec) && !it->is_symlink(ec) && !name.starts_with('.') &&
            removeFolderTree(it->path()) != 0)
            return -1;
    }
    return ::rmdir(folder.c_str()) == 0 ? 0 : -1;
}

namespace {

// Like removeFolderTree, but goes on past subfolders that cannot be removed.
void clearFolderTree(const fs::path &folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec) && !it->path().filename().string().starts_with('.'))
            clearFolderTree(it->path());
    }
    ::rmdir(folder.c_str());
}

} // namespace

bool prepareDirectory(const fs::path &folder)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        clearFolderTree(folder);
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool prepareWorkFolder(const fs::path &folder, bool empty)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    // A file or link with the folder's name is removed, not followed, because symlink_status does
    // not follow links.
    if (fs::exists(status) && !fs::is_directory(status))
        fs::remove(folder, ec);
    else if (fs::is_directory(status) && empty) {
        std::error_code removeError;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            fs::remove_all(it->path(), removeError);
    }
    fs::create_directories(folder, ec);
    return fs::is_directory(fs::symlink_status(folder, ec));
}

} // namespace updater

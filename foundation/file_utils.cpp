/*
 * Path helpers split at the last '/' with plain string work, and the folder and file helpers call
 * POSIX directly. The two write helpers share TemporaryFile, which is made from a mkostemp
 * template beside its destination. It is written, given its mode, fsynced and closed, then either
 * kept or unlinked when it goes, so a failed write leaves no file behind. Folder removal uses only
 * rmdir.
 */
#include "foundation/file_utils.h"

#include "platform/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string_view folderPartOf(std::string_view path)
{
    // Keeps the slash: "feeds/a.xml" gives "feeds/", and a name with no slash gives an empty view.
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
    // A listing error ends the walk quietly, and so does visit returning false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.'))
            continue;
        std::error_code typeError;
        // is_directory follows links, so is_symlink is what keeps links to folders out. An entry
        // whose type cannot be read counts as no folder.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            if (!visit(it->path().string()))
                return;
        }
    }
}

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

// A new file made from a name template (mkostemp), removed when the object goes unless kept.
class TemporaryFile {
public:
    // mkostemp replaces the trailing XXXXXX in path_ in place, so path() names the file actually
    // made. On failure isOpen is false.
    explicit TemporaryFile(std::string pathTemplate)
        : path_(std::move(pathTemplate)), fd_(::mkostemp(path_.data(), O_CLOEXEC))
    {
    }
    ~TemporaryFile()
    {
        fd_.reset();
        if (!kept_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return fd_.valid(); }
    const std::string &path() const { return path_; }

    // Writes everything, sets the mode, flushes and closes.
    std::error_code finish(std::string_view bytes, mode_t mode)
    {
        if (auto error = zandrel::platform::writeAll(fd_.get(), bytes))
            return error;
        // fsync before close makes the bytes durable before a caller renames the file over its
        // target.
        if (::fchmod(fd_.get(), mode) != 0 || ::fsync(fd_.get()) != 0)
            return lastError();
        return fd_.close();
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    zandrel::platform::UniqueFd fd_;
    bool kept_ = false;
};

fs::path folderOf(const fs::path &path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Flushes a folder's entries, so that a rename in it survives a crash. Best effort.
void syncFolder(const fs::path &folder)
{
    const zandrel::platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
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
    // The executable's own path, so a module is looked for beside the program; the result is empty
    // when the link cannot be read.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return makeSiblingPath(self.string(), name);
}

bool hasExtension(std::string_view path, std::string_view extension)
{
    // Only a dot in the last component counts, and the extension includes the dot. Letters are
    // compared as ASCII: ("a/Feed.OPML", ".opml") is true, while ("a.b/c", ".b") is false.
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
    // For a file path only the folders before its name are made. "a//b/c.txt" makes "a" and then
    // "a/b", skipping the empty piece between the slashes.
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
    // rmdir removes only empty folders, so a file, or a dot-named subfolder the walk skips, left
    // below makes this fail.
    return ::rmdir(withoutTrailingSlash(folder).c_str()) == 0 ? 0 : -1;
}

int clearFolderTree(const std::string &folder, bool removeFolder)
{
    forEachSubfolder(folder, [&](const std::string &subfolder) {
        clearFolderTree(subfolder, removeFolder);
        return true;
    });
    // Every subfolder is tried despite failures; removeFolderTree then also tries the folder
    // itself.
    const int result = removeFolderTree(folder);
    if (!removeFolder)
        return result;
    const std::string bare = withoutTrailingSlash(folder);
    ::rmdir(bare.c_str());
    std::error_code ec;
    // With removeFolder, success means nothing is left at the path. symlink_status does not follow
    // a link, so a link standing there counts as something.
    return fs::exists(fs::symlink_status(bare, ec)) ? -1 : 0;
}

int prepareDirectory(const std::string &folder, int mode, bool removeFolder)
{
    // A missing folder is made. With mode 0 an existing tree is removed rather than cleared and
    // remade.
    if (!isExistingFolder(folder))
        return createDirectories(folder, true);
    if (mode == 0)
        return removeFolderTree(folder);
    clearFolderTree(folder, removeFolder);
    return createDirectories(folder, true);
}

std::optional<std::uint64_t> getFileSize(const std::string &path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO; anything but a regular file gives nullopt.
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

std::optional<std::string> readWholeFile(const fs::path &path, std::uintmax_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // read fails on the last short chunk, but gcount still holds its bytes, so that chunk is
    // appended before the loop stops.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // Checked before appending, so a file over the limit gives nullopt rather than a truncated
        // text.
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
    // The temporary file sits in the target's folder, so rename stays within one file system and
    // swaps the target in one step. The new file carries mode, not the old target's mode.
    TemporaryFile temp((folder / ("." + target.filename().string() + ".XXXXXX")).string());
    if (!temp.isOpen())
        return {lastError(), WriteStep::Create};
    if (auto error = temp.finish(bytes, mode))
        return {error, WriteStep::Write};
    // A failed rename is reported as the Create step, and the destructor then unlinks the
    // temporary file.
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        return {lastError(), WriteStep::Create};
    temp.keep();
    syncFolder(folder);
    return {};
}

std::optional<fs::path> writeUniqueFile(const fs::path &folder, std::string_view prefix,
                                        std::string_view bytes, mode_t mode)
{
    // The six X's become a unique suffix after prefix. On any failure the destructor removes
    // whatever was made.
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
    // Permission bits plus setuid, setgid and sticky. stat follows links, so a link reports its
    // target's mode.
    return st.st_mode & 07777;
}

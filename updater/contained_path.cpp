/*
 * Implements ContainedPath by resolving through folder descriptors: openFolder walks down from the
 * root one folder at a time, and every other operation then works on the final name relative to
 * the descriptor it returns, using openat, fstatat, unlinkat or renameat. Each public operation
 * opens its own folder chain afresh, so no descriptor is kept between calls. Failures come back as
 * std::error_code values taken from errno, or as a WriteResult that also names the failed step.
 */
#include "updater/contained_path.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

std::error_code errorOf(std::errc code)
{
    return std::make_error_code(code);
}

// O_NOFOLLOW makes a folder that is a symbolic link fail to open, and O_DIRECTORY makes anything
// else fail, so the walk enters only real folders.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens one folder below another, making it first when asked.
UniqueFd openChildFolder(int parent, const std::string &name, bool create, std::error_code &ec)
{
    int fd = ::openat(parent, name.c_str(), kFolderFlags);
    // EEXIST from mkdirat is accepted because the name may have been made in between; the second
    // openat then decides whether it is a usable folder. The umask still reduces the 0755 mode.
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
            ec = lastError();
            return {};
        }
        fd = ::openat(parent, name.c_str(), kFolderFlags);
    }
    if (fd < 0)
        ec = lastError();
    return UniqueFd(fd);
}

std::string randomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(8, ' ');
    for (char &c : suffix)
        c = kLetters[pick(generator)];
    return suffix;
}

} // namespace

ContainedPath::ContainedPath(fs::path root, fs::path relative)
    : root_(std::move(root)), relative_(std::move(relative))
{
}

ContainedPath ContainedPath::inFolderOf(const fs::path &path)
{
    return ContainedPath(path.has_parent_path() ? path.parent_path() : fs::path("."), path.filename());
}

ContainedPath ContainedPath::withSuffix(std::string_view suffix) const
{
    fs::path relative = relative_;
    relative.replace_filename(relative_.filename().string() + std::string(suffix));
    return ContainedPath(root_, relative);
}

bool ContainedPath::isValid() const
{
    // has_root_path rejects absolute paths, and a ".." part is refused anywhere. The last part
    // must be a real name, so "dir/" (empty file name) and "dir/." both fail.
    if (relative_.empty() || relative_.has_root_path())
        return false;
    for (const auto &part : relative_) {
        if (part == "..")
            return false;
    }
    const fs::path name = relative_.filename();
    return !name.empty() && name != "." && name != "..";
}

UniqueFd ContainedPath::openFolder(std::error_code &ec, bool createFolders) const
{
    ec.clear();
    if (!isValid()) {
        ec = errorOf(std::errc::invalid_argument);
        return {};
    }
    // The root itself is opened without O_NOFOLLOW, so a link at the root is followed; only the
    // parts below it are held to no-follow. An empty root means the current folder.
    UniqueFd folder(::open(root_.empty() ? "." : root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        ec = lastError();
        return {};
    }
    for (const auto &part : relative_.parent_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        folder = openChildFolder(folder.get(), name, createFolders, ec);
        if (ec)
            return {};
    }
    return folder;
}

std::optional<struct stat> ContainedPath::status(std::error_code &ec) const
{
    const UniqueFd folder = openFolder(ec);
    if (ec)
        return std::nullopt;
    struct stat st {};
    if (::fstatat(folder.get(), relative_.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        ec = lastError();
        return std::nullopt;
    }
    return st;
}

std::optional<std::string> ContainedPath::read(std::error_code &ec, std::uintmax_t maxBytes) const
{
    const UniqueFd folder = openFolder(ec);
    if (ec)
        return std::nullopt;
    // Non-blocking, so that a pipe in place of the file cannot hold the updater up.
    const UniqueFd file(
        ::openat(folder.get(), relative_.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    // The type is checked on the open descriptor rather than the name, so the check covers exactly
    // the file that is read; a FIFO or a device gives EINVAL.
    if (!file.valid() || ::fstat(file.get(), &st) != 0) {
        ec = lastError();
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        ec = errorOf(std::errc::invalid_argument);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ec = lastError();
            return std::nullopt;
        }
        if (n == 0)
            return bytes;
        // The limit is checked before appending, so a file of exactly maxBytes is accepted. With
        // maxBytes 65536 and a 70000-byte file, the first read brings the total to 65536 and
        // passes, and the second brings it to 70000 and fails with file_too_large.
        if (bytes.size() + std::uintmax_t(n) > maxBytes) {
            ec = errorOf(std::errc::file_too_large);
            return std::nullopt;
        }
        bytes.append(buffer, std::size_t(n));
    }
}

UniqueFd ContainedPath::createNew(std::error_code &ec, mode_t mode, bool createFolders) const
{
    const UniqueFd folder = openFolder(ec, createFolders);
    if (ec)
        return {};
    UniqueFd file(::openat(folder.get(), relative_.filename().c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.valid())
        ec = lastError();
    return file;
}

std::error_code ContainedPath::writeNew(std::string_view bytes, mode_t mode) const
{
    std::error_code ec;
    UniqueFd file = createNew(ec, mode);
    if (ec)
        return ec;
    ec = writeAll(file.get(), bytes);
    // A close error is reported only when the write succeeded, so the first error is the one
    // returned.
    if (const auto closeError = file.close(); !ec)
        ec = closeError;
    // Only a file this call created is removed: if createNew failed, for example with EEXIST, the
    // function has already returned and the existing entry is untouched.
    if (ec)
        remove();
    return ec;
}

WriteResult ContainedPath::replace(std::string_view bytes, mode_t mode) const
{
    std::error_code ec;
    const UniqueFd folder = openFolder(ec);
    if (ec)
        return {ec, WriteStep::Create};
    const std::string name = relative_.filename().string();
    std::string temp;
    UniqueFd file;
    // The temporary name ".<name>.<8 letters>" lies in the target's own folder, so renameat stays
    // within one filesystem. O_EXCL makes a taken name fail with EEXIST, which is retried with a
    // new suffix up to 100 times; any other error stops the loop at once.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temp = "." + name + "." + randomSuffix();
        file = UniqueFd(::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 0600));
        if (!file.valid() && errno != EEXIST)
            break;
    }
    if (!file.valid())
        return {lastError(), WriteStep::Create};

    WriteResult result;
    if (auto writeError = writeAll(file.get(), bytes))
        result = {writeError, WriteStep::Write};
    else if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0)
        result = {lastError(), WriteStep::Write};
    else if (auto closeError = file.close())
        result = {closeError, WriteStep::Write};
    else if (::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) != 0)
        result = {lastError(), WriteStep::Create};
    if (!result) {
        file.close();
        ::unlinkat(folder.get(), temp.c_str(), 0);
        return result;
    }
    ::fsync(folder.get());
    return result;
}

std::error_code ContainedPath::remove() const
{
    std::error_code ec;
    const UniqueFd folder = openFolder(ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? std::error_code() : ec;
    if (::unlinkat(folder.get(), relative_.filename().c_str(), 0) != 0 && errno != ENOENT)
        return lastError();
    return {};
}

bool prepareWorkFolder(const fs::path &folder, bool empty)
{
    std::error_code ec;
    // symlink_status sees a link as a link, so a link with the folder's name is removed instead of
    // being followed.
    const fs::file_status status = fs::symlink_status(folder, ec);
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

#pragma once
#include "updater/file_utils.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>

namespace updater {

// An open file descriptor, closed when the object goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd &&other) noexcept : fd_(other.release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; the error of close(), if any.
    std::error_code close();

private:
    int fd_ = -1;
};

// Writes all of bytes to fd, going on after interruptions; the error of the write that failed, if any.
std::error_code writeAll(int fd, std::string_view bytes);

// A file named by a path relative to a trusted folder, its root. Every operation reaches the file without
// following a symbolic link below the root: each folder on the way is opened with O_NOFOLLOW from the one
// before, the file itself is never opened through a link, and a file is replaced by renaming a new file
// over its name, which replaces a link instead of writing through it. A link on the way fails the
// operation (ELOOP or ENOTDIR), so nothing is ever read or written outside the root.
class ContainedPath {
public:
    ContainedPath() = default;
    // relative must be relative, without a ".." part, and end in a file name; otherwise every operation
    // fails with EINVAL.
    ContainedPath(std::filesystem::path root, std::filesystem::path relative);
    // The path's own folder as the root (a link there is followed) and its file name.
    static ContainedPath inFolderOf(const std::filesystem::path &path);

    const std::filesystem::path &root() const { return root_; }
    const std::filesystem::path &relative() const { return relative_; }
    std::filesystem::path path() const { return root_ / relative_; }
    // The same folder, the file name followed by suffix.
    ContainedPath withSuffix(std::string_view suffix) const;

    // The folder that holds the file, open; with createFolders, missing folders on the way are made (0755).
    UniqueFd openFolder(std::error_code &ec, bool createFolders = false) const;
    // The entry itself, as lstat() gives it (a link is not followed); ENOENT when it does not exist.
    std::optional<struct stat> status(std::error_code &ec) const;
    // The bytes of the regular file; a link, a larger file or anything else fails.
    std::optional<std::string> read(std::error_code &ec,
                                    std::uintmax_t maxBytes = std::uintmax_t(1) << 32) const;
    // A new file open for writing (O_CREAT|O_EXCL|O_NOFOLLOW): EEXIST when anything, a link included, has
    // the name already.
    UniqueFd createNew(std::error_code &ec, mode_t mode, bool createFolders = false) const;
    // A new file as createNew makes it, holding bytes; a file that could not be written whole is removed.
    std::error_code writeNew(std::string_view bytes, mode_t mode) const;
    // Replaces the file by bytes with mode, atomically: a new temporary file in the same folder, written,
    // flushed and renamed over the name. A failure leaves the old file as it was.
    WriteResult replace(std::string_view bytes, mode_t mode) const;
    // Removes the entry (a link itself, never what it points to); a missing entry is no error.
    std::error_code remove() const;

private:
    bool isValid() const;

    std::filesystem::path root_;
    std::filesystem::path relative_;
};

} // namespace updater

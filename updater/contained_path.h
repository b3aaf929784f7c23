#pragma once
#include "foundation/file_utils.h"
#include "platform/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>

namespace updater {

using zandrel::platform::UniqueFd;
using zandrel::platform::writeAll;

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

// Makes one of the updater's working folders ("updater.tmp", "updater.bak") ready: a symbolic link or a file
// that has the folder's name is removed (never followed), the folder is made (with its parents) when
// missing, and, when empty is set, everything in it is deleted (links themselves, never what they point
// to). True when a real folder, not a link, exists afterwards.
bool prepareWorkFolder(const std::filesystem::path &folder, bool empty);

} // namespace updater

#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

// Path composition, folder trees, file sizes, whole-file reads and safe whole-file writes. Paths are UTF-8
// with "/" as the separator; no function here limits a path's length or cuts it.

// The path with "/" appended when it does not end with one. An empty path throws std::out_of_range: it
// would otherwise turn into the root folder.
std::string addTrailingSlash(std::string path);
// The folder part of path (up to and including its last "/") followed by name: a file beside the path's.
std::string makeSiblingPath(std::string_view path, std::string_view name);
// A file beside the running program; empty when the program's own path cannot be found.
std::string makeModulePath(std::string_view name);
// True when the extension of the path's file name (from its last ".") equals extension, which includes
// its dot (".exe"), ignoring ASCII case.
bool hasExtension(std::string_view path, std::string_view extension);
// The file name of the path with its extension: everything after the last "/".
std::string fileNameOf(std::string_view path);

// Creates every missing folder of path. When isFolder is false the last component is a file name and is
// left out. A folder that exists already counts as made. 0 on success, -1 at the first folder that cannot
// be made (folders made before it stay).
int createDirectories(const std::string &path, bool isFolder, unsigned mode = 0777);
// Removes the folder and every subfolder below it whose name does not begin with "." (symbolic links are
// not followed). Files are never deleted: a folder that still holds one stays. 0 when the folder itself
// was removed, -1 otherwise (at the first subfolder that could not be removed).
int removeFolderTree(const std::string &folder);
// Removes the empty subfolders below the folder, then the folder (removeFolderTree). Its result is that
// of removeFolderTree; with removeFolder set, 0 when the folder is gone afterwards and -1 when it stays.
int clearFolderTree(const std::string &folder, bool removeFolder);
// Makes sure the folder exists: a missing folder is created (createDirectories); an existing one is
// removed with its empty subfolders when mode is 0, otherwise cleared and created again. The result is
// that of the last step.
int prepareDirectory(const std::string &folder, int mode, bool removeFolder);

// The size of a regular file that can be opened for reading; nothing for anything else.
std::optional<std::uint64_t> getFileSize(const std::string &path);
// The size of the file open as fd.
std::optional<std::uint64_t> getFileSize(int fd);

// The whole file, or nothing when it cannot be read or is larger than maxBytes.
std::optional<std::string> readWholeFile(const std::filesystem::path &path,
                                         std::uintmax_t maxBytes = std::uintmax_t(1) << 32);

// Replaces target by a file holding bytes, with the given mode: the bytes go to a temporary file in the
// target's folder, are flushed to disk, and the temporary file is renamed over the target, so the target
// is always either the old file or the complete new one. The folder must exist. A failed step removes the
// temporary file and leaves the target as it was; failedStep tells whether the file could not be made
// (the temporary file or the rename) or could not be written (writing, setting the mode, flushing).
enum class WriteStep { None, Create, Write };
struct WriteResult {
    std::error_code error;
    WriteStep failedStep = WriteStep::None;
    explicit operator bool() const { return !error; }
};
WriteResult replaceFileAtomically(const std::filesystem::path &target, std::string_view bytes, mode_t mode);

// Writes bytes to a new file with a unique name (prefix + random suffix) in folder, flushed to disk; never
// touches an existing file. The new path, or nothing on failure (the partial file is removed).
std::optional<std::filesystem::path> writeUniqueFile(const std::filesystem::path &folder,
                                                     std::string_view prefix, std::string_view bytes,
                                                     mode_t mode);

// The permission bits of an existing file (symbolic links followed), or nothing.
std::optional<mode_t> fileMode(const std::filesystem::path &path);

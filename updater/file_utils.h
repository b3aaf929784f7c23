#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>

// The few file helpers the updater needs, kept here so that it shares no code with the main program.
namespace updater {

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

// Removes a folder and the empty folders below it; files are never deleted, so a folder that still holds
// files stays. 0 when the folder was removed, -1 otherwise.
int removeFolderTree(const std::filesystem::path &folder);

// Makes a working folder ready: removes its empty subfolders (and itself when empty), then creates the
// folder path as needed. Files left in it by an earlier run stay. True when the folder exists afterwards.
bool prepareDirectory(const std::filesystem::path &folder);

// Makes one of the updater's working folders ("updater.tmp", "updater.bak") ready: a symbolic link or a file
// that has the folder's name is removed (never followed), the folder is made (with its parents) when
// missing, and, when empty is set, everything in it is deleted (links themselves, never what they point
// to). True when a real folder, not a link, exists afterwards.
bool prepareWorkFolder(const std::filesystem::path &folder, bool empty);

} // namespace updater

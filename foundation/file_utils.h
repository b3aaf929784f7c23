#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Path composition, folder trees and file sizes. Paths are UTF-8 with "/" as the separator; no function
// here limits a path's length or cuts it.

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

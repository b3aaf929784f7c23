#pragma once
// Folder import without a window: the walk of a folder tree of channel files (".qel", ".qelx", any
// case) and their import into a new library folder that mirrors the tree.
//
// The scan lists the tree once; the import then works from that list, so the count the user was shown is
// the count that is imported. Entries whose name begins with "." are skipped; symbolic links to folders
// are not followed (a loop cannot trap the walk) and folders deeper than kMaxDepth are not entered; a
// folder that cannot be listed is skipped and reported. Each channel file is added and linked into its
// folder in one transaction: a file that cannot be read, whose address is refused or that the database
// does not take is logged, counted and skipped, and the rest go on. A stop (the program closes) ends the
// walk between two files: every file is imported whole or not at all.
#include "model/db/zdb_ids.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Zdb;

struct DirImportFolder {
    std::string name; // the folder's own name (UTF-8)
    std::filesystem::path path;
    std::vector<std::filesystem::path> files; // channel files, sorted by name
    std::vector<DirImportFolder> folders;     // subfolders, sorted by name
};

struct DirImportScan {
    DirImportFolder root;
    std::size_t fileCount = 0;
    bool stopped = false; // the walk was stopped before it had seen every folder
    // Folders that could not be listed, or were too deep to enter, with the reason.
    std::vector<std::string> skippedFolders;
};

struct DirImportResult {
    folder_id_t topFolder = invalid_id;
    std::size_t imported = 0;
    bool stopped = false;                 // the import was stopped before the last file
    std::vector<std::string> failedFiles; // full paths, in walk order
};

// The message after an import some of whose files failed: how many of how many, then the first `named`
// of them by their place below the imported folder, and how many more there are.
std::string folderImportFailureText(const DirImportScan &scan, const DirImportResult &result,
                                    std::size_t named = 5);

class DirImport {
public:
    static constexpr int kMaxDepth = 32;

    // Told after every channel file found (scan) or handled (import), with the count so far; the
    // window shows it and keeps itself alive.
    using FoundCallback = std::function<void(std::size_t found)>;
    using StepCallback = std::function<void(const std::filesystem::path &file, std::size_t done)>;
    // Asked before each entry or file; true ends the walk there.
    using StopCheck = std::function<bool()>;

    static bool isChannelFile(const std::filesystem::path &path);

    static DirImportScan scan(const std::filesystem::path &root, const FoundCallback &found = {},
                              const StopCheck &stopped = {});

    // Creates the top-level library folder `topName` and below it a folder for every scanned subfolder,
    // and imports each file into the folder of its place. Called only for a scan that found files.
    // Database failures of the folders themselves (ZdbException) and out of memory pass to the caller.
    static DirImportResult import(Zdb &db, const DirImportScan &scan, const std::string &topName,
                                  const StepCallback &step = {}, const StopCheck &stopped = {});
};

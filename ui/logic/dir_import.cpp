/*
 * Imports a folder tree of channel files in two passes. Scanner walks the disk once and builds a
 * DirImportScan of sorted files and subfolders. Importer then walks that stored tree and creates a
 * library folder for each subfolder, importing each file in its own transaction. Both passes latch
 * the caller's stop check into the stopped flag of their result and report progress through the
 * callbacks. folderImportFailureText turns the failures into the closing message.
 */
#include "ui/logic/dir_import.h"

#include "foundation/log_file.h"
#include "foundation/ustring.h"
#include "model/channel_file_record.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "ui/res/string_table.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// ASCII case-insensitive equality: ".QELX" equals ".qelx".
bool equalsNoCase(const std::string &a, const char *b)
{
    const std::string_view other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string displayPath(const fs::path &path)
{
    // Native path bytes are made valid UTF-8 for messages and the log.
    return makeValidUtf8(path.string());
}

void logSkippedFolder(DirImportScan &scan, const fs::path &path, const std::string &reason)
{
    // The line is kept for the user's report and also logged when a log exists.
    const std::string line = displayPath(path) + ": " + reason;
    scan.skippedFolders.push_back(line);
    if (LogFile *log = LogFile::instance())
        log->logError("Folder import: folder skipped: %s", line.c_str());
}

struct Scanner {
    DirImportScan &scan;
    const DirImport::FoundCallback &found;
    const DirImport::StopCheck &stopped;

    bool stopNow()
    {
        // Once the check answers true it is not asked again, and stopped stays set.
        if (!scan.stopped && stopped && stopped())
            scan.stopped = true;
        return scan.stopped;
    }

    // The root has depth 0. A subfolder is entered only while the current depth is below
    // kMaxDepth, so the deepest folder listed lies 32 levels down.
    void walk(DirImportFolder &folder, int depth)
    {
        std::error_code ec;
        fs::directory_iterator it(folder.path, ec);
        if (ec) {
            logSkippedFolder(scan, folder.path, ec.message());
            return;
        }
        // A failed increment turns the iterator into end, which ends the loop; the error is
        // reported after it.
        for (const fs::directory_iterator end; it != end && !stopNow(); it.increment(ec)) {
            const fs::directory_entry &entry = *it;
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.front() == '.')
                continue;
            std::error_code statusError;
            // A link is judged by itself: a link to a folder is never entered.
            const fs::file_status own = entry.symlink_status(statusError);
            // An entry whose own status cannot be read is skipped without a report.
            if (statusError)
                continue;
            if (fs::is_directory(own)) {
                if (depth >= DirImport::kMaxDepth) {
                    logSkippedFolder(scan, entry.path(), "too deep");
                    continue;
                }
                // The reference stays valid during the recursive walk, because only the child's
                // own vectors grow there.
                DirImportFolder &child = folder.folders.emplace_back();
                child.name = makeValidUtf8(name);
                child.path = entry.path();
                walk(child, depth + 1);
            } else if (DirImport::isChannelFile(entry.path())) {
                // A link to a channel file is read like the file itself; a link to anything else is not.
                const fs::file_status target = fs::is_symlink(own) ? entry.status(statusError) : own;
                if (statusError || !fs::is_regular_file(target))
                    continue;
                folder.files.push_back(entry.path());
                ++scan.fileCount;
                if (found)
                    found(scan.fileCount);
            }
        }
        if (ec)
            logSkippedFolder(scan, folder.path, ec.message());
        // Sorted after the loop, because the directory iterator gives no order.
        std::sort(folder.files.begin(), folder.files.end());
        std::sort(folder.folders.begin(), folder.folders.end(),
                  [](const DirImportFolder &a, const DirImportFolder &b) { return a.path < b.path; });
    }
};

struct Importer {
    Zdb &db;
    DirImportResult &result;
    const DirImport::StepCallback &step;
    const DirImport::StopCheck &stopped;
    // Counts every file handled, whether it failed or was imported.
    std::size_t done = 0;

    bool stopNow()
    {
        if (!result.stopped && stopped && stopped())
            result.stopped = true;
        return result.stopped;
    }

    void walk(const DirImportFolder &folder, folder_id_t fid)
    {
        // A folder's own files come before its subfolders. The stop is checked only between files
        // and before each subfolder.
        for (const fs::path &file : folder.files) {
            if (stopNow())
                return;
            importFile(file, fid);
        }
        for (const DirImportFolder &child : folder.folders) {
            if (stopNow())
                return;
            // Created outside any transaction; a ZdbException here is not caught and leaves the
            // whole import.
            const folder_id_t childId = db.add_folder(fid, child.name);
            walk(child, childId);
        }
    }

    void importFile(const fs::path &file, folder_id_t fid)
    {
        const std::string shown = displayPath(file);
        try {
            ZdbChannel channel;
            // The file is read before the transaction starts. The commit comes only after both the
            // channel and its folder link are added.
            load_from_file(channel, file.string());
            ZdbTransaction transaction(db);
            const channel_id_t cid = db.add_channel(channel);
            db.add_folder_channel(fid, cid);
            transaction.commit();
            ++result.imported;
        } catch (const ZdbException &e) {
            fail(shown, "Database error importing file '%s': %s", e.what());
        } catch (const std::bad_alloc &) {
            throw;
        } catch (const std::exception &e) {
            // A damaged file, a definition that does not load, an address that is refused.
            fail(shown, "Bad file format: '%s': %s", e.what());
        }
        // Failed files also advance the count and the callback.
        ++done;
        if (step)
            step(file, done);
    }

    void fail(const std::string &path, const char *format, const char *reason)
    {
        result.failedFiles.push_back(path);
        if (LogFile *log = LogFile::instance())
            log->logError(format, path.c_str(), reason);
    }
};

} // namespace

bool DirImport::isChannelFile(const fs::path &path)
{
    // A name that is only the extension (".qel") has no stem and is a hidden file, not a channel.
    if (!path.has_stem() || path.stem().string().empty() || path.filename().string().front() == '.')
        return false;
    const std::string extension = path.extension().string();
    return equalsNoCase(extension, ".qel") || equalsNoCase(extension, ".qelx");
}

DirImportScan DirImport::scan(const fs::path &root, const FoundCallback &found, const StopCheck &stopped)
{
    DirImportScan scan;
    scan.root.path = root;
    // The name is the root's last path component; import names the top folder from topName
    // instead.
    scan.root.name = makeValidUtf8(root.filename().string());
    Scanner{scan, found, stopped}.walk(scan.root, 0);
    return scan;
}

DirImportResult DirImport::import(Zdb &db, const DirImportScan &scan, const std::string &topName,
                                  const StepCallback &step, const StopCheck &stopped)
{
    DirImportResult result;
    // invalid_id as the parent makes a top-level folder.
    result.topFolder = db.add_folder(invalid_id, topName);
    Importer{db, result, step, stopped}.walk(scan.root, result.topFolder);
    return result;
}

std::string folderImportFailureText(const DirImportScan &scan, const DirImportResult &result,
                                    std::size_t named)
{
    const std::vector<std::string> &failed = result.failedFiles;
    // The format takes the failed count, then the count found by the scan.
    std::string text =
        fmt::sprintf(loadString(kStrFolderImportFailures), static_cast<unsigned>(failed.size()),
                     static_cast<unsigned>(scan.fileCount));
    // Below the folder the user chose, the place is short and still tells the file apart.
    const fs::path root(displayPath(scan.root.path));
    for (std::size_t i = 0; i < failed.size() && i < named; ++i) {
        const fs::path relative = fs::path(failed[i]).lexically_relative(root);
        // A path outside the root starts with ".."; one that cannot be made relative is empty.
        // Either way the full path is shown.
        const bool below = !relative.empty() && *relative.begin() != "..";
        text += "\n    " + (below ? relative.string() : failed[i]);
    }
    // With seven failures and named = 5, five paths are listed and then a line for the 2 more.
    if (failed.size() > named)
        text += "\n    " +
                fmt::sprintf(loadString(kStrFolderImportMore), static_cast<unsigned>(failed.size() - named));
    return text;
}

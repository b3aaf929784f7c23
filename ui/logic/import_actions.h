#pragma once
// What the main frame does with a confirmed page of the import dialog, as far as the library database is
// concerned: an address with its fetched document (a feed becomes one channel, an outline a folder tree),
// or a file (a channel file, else an outline). The frame then refreshes its views from the outcome.
//
// Failures are results: the outcome names the string-table message the frame shows. A channel and its
// link into the current folder are written in one transaction.
#include "model/db/zdb_ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Zdb;

struct ImportOutcome {
    enum class Kind {
        Channel, // one channel was added (channel)
        Outline, // an outline was imported (folder: the folder made for its title, or -1)
        Failed,  // nothing was added; message tells why
    };
    Kind kind = Kind::Failed;
    channel_id_t channel = invalid_id;
    folder_id_t folder = invalid_id;
    // String-table id of the message to show on failure (out of memory, unknown format, cannot add).
    int message = 0;
    bool messageIsError = false; // an error icon rather than an exclamation
    // Outline entries that were refused, one line each.
    std::vector<std::string> refused;
};

// The address page: url is the fetched, checked address and document what was fetched for it.
ImportOutcome importUrl(Zdb &db, folder_id_t currentFolder, const std::string &url,
                        const std::string &document);

// A file chosen on the file page, read whole: only a regular file (never a FIFO or a device, which would
// block or never end) of at most kMaxDocumentBytes, the cap of downloads (foundation/file_reader.h).
struct ImportFile {
    std::string path;
    std::optional<std::string> bytes; // nothing: the file could not be read, or is refused
};

// Reads the file; it may take a while (a large file, a slow disk), so the window runs it on a thread of
// its own.
ImportFile readImportFile(const std::string &path);
// Its size, when it is a regular file (without reading it); nothing otherwise.
std::optional<std::uint64_t> importFileSize(const std::string &path);

// The file page: ".qel" and ".qelx" (any case) are channel files, anything else is tried as an outline.
// A file that could not be read is an unknown format.
ImportOutcome importFile(Zdb &db, folder_id_t currentFolder, const ImportFile &file);
// The same, reading the file first.
ImportOutcome importFile(Zdb &db, folder_id_t currentFolder, const std::string &path);

#pragma once
// What the main frame does with a confirmed page of the import dialog, as far as the library database is
// concerned: an address with its fetched document (a feed becomes one channel, an outline a folder tree),
// or a file (a channel file, else an outline). The frame then refreshes its views from the outcome.
//
// Failures are results: the outcome names the string-table message the frame shows. A channel and its
// link into the current folder are written in one transaction.
#include "model/db/zdb_ids.h"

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

// The file page: ".qel" and ".qelx" (any case) are channel files, anything else is tried as an outline.
ImportOutcome importFile(Zdb &db, folder_id_t currentFolder, const std::string &path);

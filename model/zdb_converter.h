#pragma once
// Copies an older library, loaded into a ChannelLibrary, into the database "zandrel.db": channels with
// their cached items, folders with their channels, the item history, the selected folder and channel, and
// the folder of the schedule. The whole copy is one transaction: a failure leaves the database as it was
// before (empty), never half converted.

#include "model/channel_library.h"
#include "model/db/zdb_ids.h"
#include "model/i_prog_dlg.h"

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

class Zdb;

class ZdbConverter {
public:
    // The schedule is kept in the preferences, above this layer: the caller passes the step that rewrites
    // the schedule's folder through newFolderId. It runs after the database has been committed.
    using ScheduleStep = std::function<void(const ZdbConverter &)>;

    // None of the three is owned.
    ZdbConverter(ChannelLibrary *library, Zdb *db, IProgDlg *progress, ScheduleStep schedule = {});

    // The whole conversion. A ZdbException (or any other) leaves it with nothing stored.
    void convert();

    // The new id of the old folder whose id is the lower 32 bits of the value; -1 when it was not
    // converted.
    folder_id_t newFolderId(std::int64_t oldId) const;
    // The new id of an old channel; -1 when it was not converted.
    channel_id_t newChannelId(std::int32_t oldId) const;

private:
    void convert_channels();
    void convert_items();
    void convert_folders(const std::vector<LibFolder> &folders);
    void convert_folder_channels();
    void convert_history();
    void convert_selection();

    ChannelLibrary *library_;
    Zdb *db_;
    IProgDlg *progress_;
    ScheduleStep schedule_;
    std::map<std::int32_t, channel_id_t> channelMap_;
    std::map<std::int32_t, folder_id_t> folderMap_;
};

// Where the older library and the database lie.
struct OlderLibraryFiles {
    std::string library; // "ZandrelLibrary.xml"
    std::string content; // "ZandrelContent.xml"
    std::string history; // "ZandrelHistory.xml"

    // The three files in the data folder.
    static OlderLibraryFiles inDataFolder();
    // The three files in a folder.
    static OlderLibraryFiles inFolder(const std::string &folder);
};

// One of the older files stopped the conversion before the database was touched: which file, and why.
// what() carries the reader's detail for the log.
class OlderLibraryError : public std::runtime_error {
public:
    enum class Reason {
        CannotOpen,      // the file cannot be opened or read, or is too large to be a library file
        BrokenXml,       // its XML is not well formed (damaged, or cut short)
        EndsTooEarly,    // the document ends where more was expected
        UnexpectedShape, // well-formed XML, but not what this file holds
    };

    OlderLibraryError(std::string file, Reason reason, const std::string &detail);
    const std::string &file() const { return file_; }
    Reason reason() const { return reason_; }

private:
    std::string file_;
    Reason reason_;
};

// True when there is no database file yet but an older library file.
bool needsOlderLibraryConversion(const Zdb &db, const OlderLibraryFiles &files);

// Loads the three older files into the library, builds the database in a temporary file beside it
// (convertingDatabasePath), converts the library into it and renames it into place after the commit, then
// reopens db on it and runs the schedule step; progress shows "Loading library..." with a step per file,
// then "Upgrading data..." with the converter's steps. A content file whose XML breaks off gives the
// caches read before the break (ChannelLibrary::loadItems). Any other damaged file fails with
// OlderLibraryError before the database is touched; a failed conversion leaves no database file (its
// exception goes on). Either way the older files stay as they are and the next start tries again; a
// program killed during the conversion leaves no database or a whole one.
void convertOlderLibrary(ChannelLibrary &library, Zdb &db, IProgDlg &progress, const OlderLibraryFiles &files,
                         ZdbConverter::ScheduleStep schedule = {});

// The temporary file a conversion builds the database in: "<database>.converting".
std::string convertingDatabasePath(const std::string &databasePath);

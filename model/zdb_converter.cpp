/*
 * Converts an older library, already loaded into a ChannelLibrary, into a Zdb SQLite database, and
 * drives the whole upgrade from the older XML files. convertOlderLibrary first loads the three
 * files through loadOlderFile, which turns any loader failure into an OlderLibraryError. It then
 * builds the database in a temporary file, runs ZdbConverter::convert on it and renames the file
 * into place. convert holds the library lock and runs its steps in a fixed order inside one outer
 * transaction. convert_channels fills channelMap_, which items, folders, folder channels and the
 * selection read to translate old channel ids. convert_folders fills folderMap_, which folder
 * channels, the selection and the schedule step read.
 */
#include "model/zdb_converter.h"

#include "foundation/log_file.h"
#include "foundation/ustring.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "model/db/zdb_exception.h"
#include "model/db/zdb_transaction.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Holds the library lock for the conversion.
class LibraryLock {
public:
    // The constructor locks and the destructor unlocks, so an exception from any conversion step
    // still releases the library; copying is deleted so that no copy can unlock a second time.
    explicit LibraryLock(ChannelLibrary &library) : library_(library) { library_.lock(); }
    ~LibraryLock() { library_.unlock(); }
    LibraryLock(const LibraryLock &) = delete;
    LibraryLock &operator=(const LibraryLock &) = delete;

private:
    ChannelLibrary &library_;
};

std::time_t timeOf(std::int32_t seconds)
{
    return static_cast<std::time_t>(seconds); // sign-extended: -1 stays "not set"
}

void removeDatabaseFiles(const std::string &path)
{
    std::error_code ec;
    // The empty suffix stands for the database file itself, the others for SQLite's side files;
    // the error_code overload makes a missing file no error instead of a throw.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix, ec);
}

// The rename into place survives a power cut only once the folder itself is written.
void syncFolderOf(const std::string &path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // An empty parent path means a bare file name in the current folder; if the folder cannot be
    // opened, the sync is skipped without an error.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Runs one loader; its failure becomes an OlderLibraryError naming the file. Out of memory is no fault of
// the file and goes on as it is.
void loadOlderFile(const std::string &file, const std::function<void()> &load)
{
    using Reason = OlderLibraryError::Reason;
    try {
        load();
    } catch (const std::bad_alloc &) {
        // Handlers are tried in order, so the XML-specific ones below must stay ahead of the
        // std::exception catch-all.
        throw;
    } catch (const XmlException &error) {
        throw OlderLibraryError(file, Reason::BrokenXml, error.what());
    } catch (const XmlPersistException &error) {
        // cannotOpen maps to CannotOpen and unexpectedEnd to EndsTooEarly; any other reader code
        // counts as an unexpected shape.
        const Reason reason = error.code() == XmlPersistException::cannotOpen      ? Reason::CannotOpen
                              : error.code() == XmlPersistException::unexpectedEnd ? Reason::EndsTooEarly
                                                                                   : Reason::UnexpectedShape;
        throw OlderLibraryError(file, reason, error.what());
    } catch (const std::exception &error) {
        throw OlderLibraryError(file, Reason::UnexpectedShape, error.what());
    }
}

} // namespace

// The base class is built before the members, so the message reads file before it is moved into
// file_.
OlderLibraryError::OlderLibraryError(std::string file, Reason reason, const std::string &detail)
    : std::runtime_error("Cannot convert " + file + ": " + detail), file_(std::move(file)), reason_(reason)
{
}

ZdbConverter::ZdbConverter(ChannelLibrary *library, Zdb *db, IProgDlg *progress, ScheduleStep schedule)
    : library_(library), db_(db), progress_(progress), schedule_(std::move(schedule))
{
}

folder_id_t ZdbConverter::newFolderId(std::int64_t oldId) const
{
    // Only the low 32 bits are kept and read as a signed key: 0xFFFFFFFF becomes -1 and
    // 0x100000005 becomes 5.
    auto found = folderMap_.find(static_cast<std::int32_t>(static_cast<std::uint32_t>(oldId & 0xffffffff)));
    return found == folderMap_.end() ? invalid_id : found->second;
}

channel_id_t ZdbConverter::newChannelId(std::int32_t oldId) const
{
    auto found = channelMap_.find(oldId);
    return found == channelMap_.end() ? invalid_id : found->second;
}

void ZdbConverter::convert()
{
    LibraryLock libraryLock(*library_);
    ZdbLock dbLock(*db_);
    // Both maps are cleared so that a second run on the same converter cannot mix in ids from an
    // earlier one.
    channelMap_.clear();
    folderMap_.clear();

    const std::vector<LibFolder> folders = library_->getAllFolders();
    // The range allows two steps per channel, two per folder, one per history digest and one final
    // step; 10 channels, 3 folders and 50 digests give 20 + 6 + 50 + 1 = 77.
    const std::size_t total =
        2 * library_->getChannelCount() + 2 * folders.size() + library_->getHistory().size() + 1;
    progress_->SetRange(static_cast<unsigned>(total));

    // One transaction around all steps (theirs nest inside it): either everything is stored or nothing.
    ZdbTransaction transaction(*db_);
    // Channels come first because every later step translates old channel ids through channelMap_;
    // folders must come before folder channels and the selection, which read folderMap_.
    convert_channels();
    convert_items();
    convert_folders(folders);
    convert_folder_channels();
    convert_history();
    convert_selection();
    transaction.commit();

    // The schedule step runs only after the commit, when folderMap_ is complete.
    if (schedule_)
        schedule_(*this);
    progress_->Step();
}

void ZdbConverter::convert_channels()
{
    ZdbTransaction transaction(*db_);
    // The placeholder numbers have gaps, so each bind below must use the placeholder's number, not
    // the column's position.
    SQLiteStmt stmt(
        db_->get_handle(),
        "INSERT INTO channels (name, name_prot, descr, url, site_url, logo_url, data, type, rating, "
        "published, updated, interval, keep, etag, last_mod) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?8, "
        "?9, ?10, ?11, ?12, ?15, ?16, ?20, ?21)");
    for (std::size_t i = 0; i < library_->getChannelCount(); ++i) {
        const Channel &channel = *library_->getChannel(i);
        stmt.bind(1, channel.getName());
        stmt.bind_bool(2, channel.isNameProtected());
        stmt.bind(3, channel.getDescription());
        stmt.bind(4, channel.getUri());
        stmt.bind(5, channel.getSiteUri());
        stmt.bind(6, channel.getLogoUri());
        // The data column is filled only for a QelChannel of feed type 3 whose data is valid
        // UTF-8; every other channel stores NULL.
        const auto *qel = dynamic_cast<const QelChannel *>(&channel);
        if (qel != nullptr && channel.getFeedType() == 3 && isValidUtf8(qel->getData()))
            stmt.bind(8, qel->getData());
        else
            stmt.bind_null(8);
        stmt.bind(9, channel.getFeedType());
        stmt.bind(10, channel.getRating());
        stmt.bind_time(11, timeOf(channel.getLastPubDate()));
        stmt.bind_time(12, timeOf(channel.getLastUpdateTime()));
        stmt.bind(15, channel.getInterval());
        stmt.bind(16, channel.getHistoryTime());
        // ETag and Last-Modified come only from channels that are NetObjectBase; the others get
        // NULL in both columns.
        if (const auto *net = dynamic_cast<const NetObjectBase *>(&channel)) {
            stmt.bind(20, net->getETag());
            stmt.bind(21, net->getLastModified());
        } else {
            stmt.bind_null(20);
            stmt.bind_null(21);
        }
        // A channel whose row cannot be stored is left out with everything that refers to it.
        if (stmt.step() == SQLITE_DONE)
            channelMap_.emplace(channel.getId(), sqlite3_last_insert_rowid(db_->get_handle()));
        // The reset runs after both success and failure, so the statement can run again for the
        // next channel.
        stmt.reset();
        progress_->Step();
    }
    // A password an older library kept inside an address moves into the protected password column.
    db_->move_url_credentials();
    transaction.commit();
}

void ZdbConverter::convert_items()
{
    ZdbTransaction transaction(*db_);
    SQLiteStmt stmt(db_->get_handle(), "INSERT INTO items (cid, title, subtitle, url, time, visited, locked, "
                                       "new) VALUES (?1, ?2, ?3, ?7, ?10, ?11, ?13, 0)");
    for (std::size_t i = 0; i < library_->getChannelCount(); ++i) {
        const Channel &channel = *library_->getChannel(i);
        // Items of a channel that was left out are skipped, but its progress step still counts.
        // Unlike a channel, an item that cannot be stored throws, and the outer transaction then
        // stores nothing.
        const channel_id_t cid = newChannelId(channel.getId());
        if (is_valid_id(cid)) {
            for (std::size_t j = 0; j < channel.getItemCount(); ++j) {
                const FeedItem &item = channel.getItem(j);
                stmt.bind(1, cid);
                stmt.bind(2, item.getTitle());
                stmt.bind(3, item.getSubtitle());
                stmt.bind(7, item.getUri());
                stmt.bind_time(10, timeOf(item.getTime()));
                stmt.bind_bool(11, item.isVisited());
                stmt.bind_bool(13, item.isLocked());
                const int rc = stmt.step();
                if (rc != SQLITE_DONE)
                    throw ZdbException(rc, "Error adding items", "zdb_converter", __LINE__,
                                       "ZdbConverter::convert_items");
                stmt.reset();
            }
        }
        progress_->Step();
    }
    transaction.commit();
}

void ZdbConverter::convert_folders(const std::vector<LibFolder> &folders)
{
    SQLiteStmt stmt(db_->get_handle(), "INSERT INTO folders (name, exp, parent_fid, level, lineage, sel_cid) "
                                       "VALUES (?1, ?3, ?5, ?7, ?8, ?9)");
    // Each pass stores the folders whose parent is already stored, until a pass stores none. Take
    // folders A (top level), B (child of C) and C (child of A), listed in that order. Pass 1
    // stores A, skips B and stores C; pass 2 stores B; pass 3 stores nothing and the loop ends. A
    // folder whose parent never gets stored is left out.
    bool entered = true;
    while (entered) {
        entered = false;
        ZdbTransaction transaction(*db_);
        for (const LibFolder &folder : folders) {
            if (folder.getId() == -1 || folderMap_.count(folder.getId()) != 0)
                continue;
            // A parent id of 0 or -1 marks a top-level folder, stored with parent_fid -1.
            const bool topLevel = folder.getParentId() == 0 || folder.getParentId() == -1;
            if (!topLevel && folderMap_.count(folder.getParentId()) == 0)
                continue;
            stmt.bind(1, folder.getName());
            stmt.bind_bool(3, folder.isExpanded());
            int level = 0;
            std::string lineage = "/";
            if (topLevel) {
                stmt.bind(5, std::int64_t{-1});
            } else {
                const folder_id_t parent = folderMap_.at(folder.getParentId());
                stmt.bind(5, parent);
                ZdbFolder parentRow;
                // Level and lineage extend the parent's row. A top-level folder with new id 4 has
                // level 0 and lineage "/", its child has level 1 and "/4/", and a grandchild under
                // new id 7 has level 2 and "/4/7/". If the parent row cannot be read, the defaults
                // 0 and "/" stay.
                if (db_->get_folder(parent, parentRow)) {
                    level = parentRow.get_level() + 1;
                    lineage = parentRow.get_lineage() + std::to_string(parent) + "/";
                }
            }
            stmt.bind(7, level);
            stmt.bind(8, lineage);
            channel_id_t selected = invalid_id;
            const std::int32_t index = folder.getSelChannelIndex();
            // An index that is negative or past the folder's channel list leaves no selected
            // channel.
            if (index >= 0 && static_cast<std::size_t>(index) < folder.getChannelIds().size())
                selected = newChannelId(folder.getChannelIds()[static_cast<std::size_t>(index)]);
            stmt.bind(9, selected);
            if (stmt.step() == SQLITE_DONE) {
                folderMap_.emplace(folder.getId(), sqlite3_last_insert_rowid(db_->get_handle()));
                entered = true;
            }
            stmt.reset();
            progress_->Step();
        }
        transaction.commit();
    }
}

void ZdbConverter::convert_folder_channels()
{
    // The transaction is begun and ended by hand here; on a ZdbException it is rolled back before
    // the exception goes on.
    db_->transaction_begin();
    try {
        for (const auto &[oldId, newId] : folderMap_) {
            if (const LibFolder *folder = library_->getFolder(oldId)) {
                std::set<std::int32_t> ids;
                // Collecting into a std::set drops duplicate channel ids, so each link is added
                // once, and only for channels that were converted.
                folder->collectChannelIds(ids);
                for (std::int32_t oldChannel : ids) {
                    const channel_id_t cid = newChannelId(oldChannel);
                    if (is_valid_id(cid))
                        db_->add_folder_channel_impl(newId, cid);
                }
            }
            progress_->Step();
        }
        db_->transaction_commit();
    } catch (const ZdbException &) {
        db_->transaction_rollback();
        throw;
    }
}

void ZdbConverter::convert_history()
{
    ZdbTransaction transaction(*db_);
    SQLiteStmt stmt(db_->get_handle(), "INSERT INTO history (hash) VALUES (?1)");
    for (const ItemHash &hash : library_->getHistory()) {
        stmt.bind(1, hash.toHexString());
        stmt.step(); // a digest stored already is simply not stored twice
        stmt.reset();
        progress_->Step();
    }
    transaction.commit();
}

void ZdbConverter::convert_selection()
{
    const std::int32_t selFolder = library_->getSelFolderId();
    // -1 means no selected folder. Any other id goes through uint32 so that its low 32 bits match
    // the map key.
    db_->set_cur_fid(selFolder == -1 ? invalid_id : newFolderId(static_cast<std::uint32_t>(selFolder)));

    channel_id_t selected = invalid_id;
    const std::int32_t index = library_->getSelChannelIndex(-1);
    if (index != -1) {
        const Channel *channel = library_->getChannelInFolder(-1, index);
        // A channel id of 0 is treated as no selection.
        if (channel != nullptr && channel->getId() != 0)
            selected = newChannelId(channel->getId());
    }
    db_->set_lib_sel_cid(selected);
}

OlderLibraryFiles OlderLibraryFiles::inDataFolder()
{
    return {getLibraryFilePath(), getContentFilePath(), getHistoryFilePath()};
}

OlderLibraryFiles OlderLibraryFiles::inFolder(const std::string &folder)
{
    const std::filesystem::path base(folder);
    return {(base / ChannelLibrary::libraryFileName).string(),
            (base / ChannelLibrary::contentFileName).string(),
            (base / ChannelLibrary::historyFileName).string()};
}

bool needsOlderLibraryConversion(const Zdb &db, const OlderLibraryFiles &files)
{
    std::error_code ec;
    // Conversion is needed only when the database file is absent and the library file exists; the
    // error_code overload makes an unreadable path count as absent.
    return !db.exists() && std::filesystem::exists(files.library, ec);
}

void convertOlderLibrary(ChannelLibrary &library, Zdb &db, IProgDlg &progress, const OlderLibraryFiles &files,
                         ZdbConverter::ScheduleStep schedule)
{
    {
        // The loading phase has its own block, so its ProgressShown ends before the upgrading
        // phase shows the dialog again with text 1.
        progress.SetText(0);
        ProgressShown shown(progress);
        progress.SetRange(3);
        loadOlderFile(files.library, [&] { library.loadLibrary(files.library); });
        progress.SetPos(1);
        loadOlderFile(files.content, [&] { library.loadItems(files.content); });
        progress.SetPos(2);
        loadOlderFile(files.history, [&] { library.loadHistory(files.history); });
        progress.SetPos(3);
    }

    progress.SetText(1);
    progress.SetPos(0);
    ProgressShown shown(progress);
    // The database is built beside its place and renamed into it after the commit: a program killed at
    // any moment leaves either no database (and the next start converts again) or a whole one, never an
    // empty file that would pass for a converted library.
    const std::string target = db.get_path();
    const std::string building = convertingDatabasePath(target);
    // A temporary file left by an earlier run that was killed is removed before building starts.
    removeDatabaseFiles(building);
    try {
        Zdb temporary(building);
        temporary.recreate();
        // No schedule is passed to the converter, so the schedule runs only after the rename and
        // db.open.
        ZdbConverter converter(&library, &temporary, &progress);
        converter.convert();
        // Both databases are closed before any file is removed or renamed, so no open handle
        // refers to the files being replaced.
        temporary.close();
        db.close();
        // The target's side files are removed too, so none from an older database is left next to
        // the renamed file.
        removeDatabaseFiles(target);
        std::filesystem::rename(building, target);
        syncFolderOf(target);
        db.open();
        if (schedule)
            schedule(converter);
    } catch (...) {
        // Without a database file the next start finds the older library again and tries once more.
        removeDatabaseFiles(building);
        // If the rename has already happened, the target is the new database and is removed as
        // well, matching the rule that a failure leaves no database file.
        db.close();
        removeDatabaseFiles(target);
        if (LogFile *log = LogFile::instance())
            log->logError("Conversion of the older library failed; the database was removed");
        throw;
    }
}

std::string convertingDatabasePath(const std::string &databasePath)
{
    // For example, "/data/zandrel.db" gives "/data/zandrel.db.converting".
    return databasePath + ".converting";
}

#pragma once
// One connection to the library database "zandrel.db". Every thread that works with the library opens its
// own; every operation takes the connection's recursive lock for its whole run, and a connection that
// finds the file locked by another waits in 50 ms steps until it is free. Failures raise ZdbException.

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_channel_edit.h"
#include "model/db/zdb_exception.h"
#include "model/db/zdb_folder.h"
#include "model/db/zdb_ids.h"
#include "model/db/zdb_item.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

struct sqlite3;

class Zdb {
public:
    // Named values of the `props` table.
    enum class Prop : int {
        version = 0,     // schema version, written when the file is made
        cur_fid = 1,     // the library's current folder
        lib_sel_cid = 2, // channel selected at library level
        num_items = 3,   // cached total of undeleted items
    };

    // The full path of the database file (UTF-8); nothing is opened yet.
    explicit Zdb(std::string path);
    ~Zdb();
    Zdb(const Zdb &) = delete;
    Zdb &operator=(const Zdb &) = delete;

    static const char *file_name() { return "zandrel.db"; }
    std::string get_path() const { return path_; }
    // The file is present and not empty.
    bool exists() const;
    // The file's size in bytes, 0 when it cannot be read.
    std::uintmax_t file_size() const;

    // Opens (creating the file when missing), installs the busy handler and brings an older schema up to
    // date; throws ZdbException on failure.
    void open();
    void close();
    bool is_open() const { return handle_ != nullptr; }
    // Makes a new, empty database in place of the file, with the whole schema.
    void recreate();
    // Applies the schema patches an older file lacks; each in its own transaction; throws on failure.
    void upgrade();
    void create_unique_item_index();

    // The connection handle, for code that runs its own statements on it (schema creation, conversion).
    sqlite3 *get_handle() const { return handle_; }
    std::recursive_mutex &mutex() const { return lock_; }

    // Transactions nest by a depth count; only the outermost level begins and commits. A rollback at any
    // level undoes the whole transaction at once; the outer levels can then only be rolled back (their
    // commit throws), so that work lost underneath is never reported as committed. Use ZdbTransaction.
    void transaction_begin();
    void transaction_commit();
    void transaction_rollback();

    // props
    std::string get_prop(Prop key);
    void set_prop(Prop key, const std::string &value);
    std::int64_t get_prop_int64(Prop key);
    void set_prop_int64(Prop key, std::int64_t value);
    int get_prop_int_or_unset(Prop key);
    void set_prop_int(Prop key, int value);

    // channels
    int channel_count();
    int get_all_channels(channel_ids_t &ids);
    int get_all_channels(ZdbChannels &channels);
    bool get_channel(channel_id_t cid, ZdbChannel &channel);
    int get_channels(folder_id_t fid, channel_ids_t &ids);
    channel_id_t add_new_channel(const std::string &name, const std::string &url);
    channel_id_t add_channel(ZdbChannel &channel);
    void update(const ZdbChannel &channel);
    // Writes back what a refresh of the channel changed, and nothing else: the status always, and of the
    // columns a refresh owns (the feed's fields, the name while the row does not protect it, the interval,
    // validators, document, icon and logo, update time) those that differ from the record as the refresh
    // loaded it. An edit made meanwhile on another connection to any other column is kept.
    void update_refreshed(const ZdbChannel &loaded, const ZdbChannel &refreshed);
    // Writes what the user changed in the channel's properties, in one statement, and nothing else: a
    // refresh stored meanwhile keeps its columns. A name is written even when the row protects it. An
    // empty edit writes nothing.
    void update_properties(channel_id_t cid, const ZdbChannelEdit &edit);
    void delete_channel(channel_id_t cid);
    void delete_channels(const channel_ids_t &ids);

    // items
    int get_items(channel_id_t cid, ZdbItems &items);
    int get_items_sorted(channel_id_t cid, ZdbItems &items, int column, int order);
    bool get_item(item_id_t iid, ZdbItem &item);
    bool is_unique(const ZdbItem &item, channel_id_t cid);
    bool is_locked(item_id_t iid);
    // Stores a parsed item for channel cid (not the item's own cid), marked new, and returns its id.
    // Throws ZdbException "Error adding items" when the row cannot be stored; the transaction it is part
    // of is then rolled back as a whole.
    item_id_t insert(const ZdbItem &item, channel_id_t cid);
    void set_visited(item_id_t iid, bool visited);
    void set_locked(item_id_t iid, bool locked);
    // The counts follow the item's own channel; nothing changes when the flag already had that value.
    void set_deleted(channel_id_t cid, item_id_t iid, bool deleted);
    void retire_items(channel_id_t cid);
    void clear_channel(channel_id_t cid);
    void clear_folder_tree(folder_id_t fid);
    void set_all_deleted();
    void purge_channel(channel_id_t cid);
    // The same, sparing the deleted items whose titles the channel's feed still carries: purged, such an
    // item would pass the title test at the next refresh and come back as new.
    void purge_channel(channel_id_t cid, const std::set<std::string> &titles_in_feed);
    void vacuum();

    // counts of undeleted items, cached per channel, per folder and in total; -1 means not yet counted
    int item_total_impl();
    std::int64_t get_num_items();
    void set_num_items(std::int64_t n);
    int item_count();
    void refresh_item_total();
    int items_in_channel_impl(channel_id_t cid);
    int cache_get_items_in_channel(channel_id_t cid);
    void cache_set_items_in_channel(channel_id_t cid, int n);
    int refresh_items_in_channel(channel_id_t cid);
    int items_in_channel(channel_id_t cid);
    void refresh_channel_counts();
    int item_count_impl(folder_id_t fid);
    int cache_get_item_count(folder_id_t fid);
    void cache_set_item_count(folder_id_t fid, int n);
    void refresh_item_count(folder_id_t fid);
    int item_count(folder_id_t fid);
    int item_count(const folder_ids_t &fids);
    void inc_folder_counts(channel_id_t cid);
    void refresh_folder_counts(const folder_ids_t &fids);
    void refresh_channel_folder_counts(channel_id_t cid);
    void refresh_all_folder_counts();

    // folders
    bool get_folder(folder_id_t fid, ZdbFolder &folder);
    void get_folders_at_level(int level, ZdbFolders &folders);
    void get_folder_ids(folder_ids_t &fids);
    // The folder and every folder below it; throws ZdbException (code 1) when it does not exist.
    int get_folder_tree(folder_id_t fid, folder_ids_t &fids);
    static void get_lineage_ids(const ZdbFolder &folder, folder_ids_t &fids);
    int folder_channel_count(folder_id_t fid);
    int get_folders_with_channel(channel_id_t cid, folder_ids_t &fids);
    bool is_channel_in_folder(channel_id_t cid, folder_id_t fid);
    folder_id_t add_folder(const ZdbFolder &folder);
    folder_id_t add_folder(folder_id_t parent, const std::string &name);
    void set_expanded(folder_id_t fid, bool expanded);
    void rename_folder(folder_id_t fid, const std::string &name);
    void add_folder_channel_impl(folder_id_t fid, channel_id_t cid);
    void add_folder_channel(folder_id_t fid, channel_id_t cid);
    // Links many channels into one folder, after its channels in the order given, in one transaction
    // with one recount (a link that exists stays as it was).
    void add_folder_channels(folder_id_t fid, const std::vector<channel_id_t> &cids);
    void delete_folder(folder_id_t fid, bool delete_channels);
    void delete_folder_tree(folder_id_t fid, bool delete_channels);
    void delete_folder_channels(folder_id_t fid, const channel_ids_t &cids);

    // stored selection
    channel_id_t get_sel_cid(folder_id_t fid);
    void set_sel_cid(folder_id_t fid, channel_id_t cid);
    folder_id_t get_cur_fid();
    void set_cur_fid(folder_id_t fid);
    channel_id_t get_lib_sel_cid();
    void set_lib_sel_cid(channel_id_t cid);

private:
    static int busy_handler(void *, int tries);
    std::int64_t last_insert_rowid() const;
    int changes() const;
    void delete_channel_row(channel_id_t cid);
    void adjust_total(int delta);

    std::string path_;
    sqlite3 *handle_ = nullptr;
    SQLiteStmtCache stmts_;
    int depth_ = 0;
    // The database transaction was rolled back while outer levels are still open.
    bool doomed_ = false;
    mutable std::recursive_mutex lock_;
};

// Holds a connection's lock for its lifetime.
class ZdbLock {
public:
    explicit ZdbLock(const Zdb &db) : guard_(db.mutex()) {}

private:
    std::lock_guard<std::recursive_mutex> guard_;
};

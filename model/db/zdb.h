#pragma once
// One connection to the library database "zandrel.db". Every thread that works with the library opens its
// own; every operation takes the connection's recursive lock for its whole run. The file runs in WAL mode
// (readers never wait for a writer); a connection that finds the write lock taken waits in short steps,
// for a bounded time and only while its interrupt check (a job's cancel flag) allows. Failures raise
// ZdbException.

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_channel_edit.h"
#include "model/db/zdb_exception.h"
#include "model/db/zdb_folder.h"
#include "model/db/zdb_ids.h"
#include "model/db/zdb_item.h"
#include "model/db/zdb_write_gate.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

struct sqlite3;
struct ZdbCachedCount;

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
    // Process-wide SQLite settings (memory statistics off, so that ten workers do not queue on its
    // allocator's lock). Only possible before SQLite is first used by anything in the process: the
    // program calls it at start-up; open() calls it too, which suffices when nothing used SQLite before.
    static void configure_library();
    std::string get_path() const { return path_; }
    // The file is present and not empty.
    bool exists() const;
    // The bytes the library takes on disk: the file with its write-ahead log ("-wal"), which holds the
    // latest commits until a checkpoint copies them into the file. 0 when neither can be read.
    std::uintmax_t file_size() const;

    // Opens (creating the file when missing), switches it to WAL with synchronous=NORMAL, installs the
    // busy handler and brings an older schema up to date (checked once per process and file); throws
    // ZdbException on failure.
    void open();
    void close();
    bool is_open() const { return handle_ != nullptr; }
    // The file at the path is still the one this connection opened (not removed, not made anew).
    bool is_same_file() const;
    // Makes a new, empty database in place of the file, with the whole schema.
    void recreate();
    // Applies the schema patches an older file lacks; each in its own transaction; throws on failure.
    void upgrade();
    void create_unique_item_index();

    // The connection handle, for code that runs its own statements on it (schema creation, conversion).
    sqlite3 *get_handle() const { return handle_; }
    std::recursive_mutex &mutex() const { return lock_; }

    // Waiting for another connection's write lock: ends when `interrupted` answers true (a cancelled job)
    // or after `limit`; the statement then fails with SQLITE_BUSY. An empty check never interrupts.
    static constexpr std::chrono::milliseconds default_busy_limit{60000};
    void set_interrupt_check(std::function<bool()> interrupted) { interrupted_ = std::move(interrupted); }
    // A background connection (a pool job's) lets the foreground ones of this process (the window's) take
    // the write lock first, so that a click never queues behind a whole refresh.
    void set_background(bool background) { background_ = background; }
    void set_busy_limit(std::chrono::milliseconds limit) { busy_limit_ = limit; }
    // For a connection that writes all the time (the refreshes' writes): the copies of the pages a savepoint
    // or a statement changes stay in memory. SQLite otherwise moves them to a temporary file once they pass
    // 64 KiB, a file made and removed again for every transaction. Set before open().
    void set_journal_in_memory(bool in_memory) { journal_in_memory_ = in_memory; }
    // Limits the connection's page cache to about that many KiB (SQLite's default is 2,000), from the next
    // open on: for connections that read a little at a time while others write, whose cache every other
    // connection's commit empties anyway.
    void set_cache_kib(int kib) { cache_kib_ = kib; }
    // For a connection that never serves two threads at once (a pool worker's, a refresh's read-ahead):
    // from the next open on, SQLite takes no lock of its own around each call (this object's lock stays).
    // A row of 30 columns is then read without 60 lock turns.
    void set_one_thread_at_a_time(bool on) { one_thread_at_a_time_ = on; }

    // Copies the write-ahead log into the file. passive holds no one up and copies what it can; restart
    // also waits (in turn, within the busy limit) for the write lock and for readers to leave the log, so
    // that the next commit starts the log over; truncate then cuts the log file to nothing.
    enum class CheckpointMode { passive, restart, truncate };
    struct CheckpointResult {
        bool busy = false;  // a writer or reader kept it from finishing
        int log_frames = 0; // frames in the log
        int copied_frames = 0;
    };
    CheckpointResult checkpoint(CheckpointMode mode);

    // Transactions nest by a depth count; only the outermost level begins and commits. A rollback at any
    // level undoes the whole transaction at once; the outer levels can then only be rolled back (their
    // commit throws), so that work lost underneath is never reported as committed. Use ZdbTransaction.
    void transaction_begin();
    void transaction_commit();
    void transaction_rollback();
    // A part of the open write transaction that is undone alone (a savepoint): a rollback at a level begun
    // inside it undoes the part only, and the transaction goes on. One part at a time. Its counts get a
    // place of their own. Use ZdbPart.
    void part_begin();
    void part_commit();
    void part_rollback();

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
    // The same without the stored document (left empty): the record of a refresh or a view, which do not
    // need it.
    bool get_channel_without_raw(channel_id_t cid, ZdbChannel &channel);
    // The records of up to channel_batch_limit channels without their documents, read at one moment (one
    // statement): appended to `channels` in ascending id; an id without a row is left out.
    static constexpr std::size_t channel_batch_limit = 64;
    int get_channels_without_raw(const std::vector<channel_id_t> &cids, ZdbChannels &channels);
    // The stored document of a channel; empty when there is none.
    std::string get_channel_raw(channel_id_t cid);
    bool channel_exists(channel_id_t cid);
    // Every channel's count of undeleted items in one read (the cached count, or counted where there is
    // none); nothing is written.
    int get_channel_counts(std::map<channel_id_t, int> &counts);
    // The same as (channel, count) pairs in the order of the channels' ids, without a node per channel.
    int get_channel_counts(std::vector<std::pair<channel_id_t, int>> &counts);
    int get_channels(folder_id_t fid, channel_ids_t &ids);
    // Every write of a channel's address (these, update_properties and move_url_credentials) stores it
    // without user information: a user name and password typed into it ("http://u:p@h/f") go to the
    // login and (protected) password columns instead, replacing what they held.
    channel_id_t add_new_channel(const std::string &name, const std::string &url);
    // The caller's record receives the new cid and the address, login and password as stored.
    channel_id_t add_channel(ZdbChannel &channel);
    void update(const ZdbChannel &channel);
    // Moves the user information of every stored address into the login and password columns (libraries
    // of older releases, rows written by other programs); a row whose password cannot be protected (no
    // key can be made) keeps its address. Returns the number of rows changed.
    int move_url_credentials();
    // Writes back what a refresh of the channel changed, and nothing else: of the columns a refresh owns
    // (the status, the feed's fields, the name while the row does not protect it, the interval,
    // validators, document, icon and logo with the times they were asked for, update time) those that
    // differ from the record as the refresh loaded it; no statement at all when none does. An edit made
    // meanwhile on another connection to any other column is kept.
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
    // The ids and times of the channel's undeleted items, in no order: what a page sorts before it reads
    // its items one by one (a sort of whole rows would hold all of them at once).
    int get_item_times(channel_id_t cid, std::vector<std::pair<item_id_t, std::time_t>> &items);
    bool is_unique(const ZdbItem &item, channel_id_t cid);
    bool is_locked(item_id_t iid);
    // Stores a parsed item for channel cid (not the item's own cid), marked new, and returns its id.
    // Throws ZdbException "Error adding items" when the row cannot be stored; the transaction it is part
    // of is then rolled back as a whole.
    item_id_t insert(const ZdbItem &item, channel_id_t cid);
    // The update job's insertion: in one transaction, the items whose titles the channel does not hold
    // yet (a title twice in the list is stored once), marked new, then the counts of the channel, its
    // folders and the library moved once for all of them. Returns how many were stored.
    int add_new_items(channel_id_t cid, const ZdbItems &items);
    int add_new_items(channel_id_t cid, const std::vector<const ZdbItem *> &items);
    void set_visited(item_id_t iid, bool visited);
    void set_locked(item_id_t iid, bool locked);
    // The counts follow the item's own channel; nothing changes when the flag already had that value.
    void set_deleted(channel_id_t cid, item_id_t iid, bool deleted);
    // Ends the new mark of the channel's items; rows already retired are not written.
    void retire_items(channel_id_t cid);
    void clear_channel(channel_id_t cid);
    void clear_folder_tree(folder_id_t fid);
    void set_all_deleted();
    void purge_channel(channel_id_t cid);
    // The same, sparing the deleted items whose titles the channel's feed still carries: purged, such an
    // item would pass the title test at the next refresh and come back as new.
    void purge_channel(channel_id_t cid, const std::set<std::string> &titles_in_feed);
    // What that purge would remove (read only), so that a refresh can tell whether it needs to write.
    std::vector<item_id_t> expired_items(channel_id_t cid, const std::set<std::string> &titles_in_feed);
    // Where the rows of a channel still marked new lay when a refresh read them, so that its write finds
    // them by their ids instead of visiting every row of the channel: the lowest and highest id of those
    // rows (count 0: none), and the highest id the table had given out when they were read (-1: not
    // known, as for a channel without rows). Rows stored since have higher ids; nothing marks a stored row
    // new again.
    struct MarkedNew {
        item_id_t first = 0;
        item_id_t last = 0;
        int count = 0;
        item_id_t issued = -1;
    };
    // What a refresh must know of the channel's stored items before it writes, read in one pass over them.
    struct StoredItems {
        // The titles, deleted items included (what is_unique compares with).
        std::unordered_set<std::string> titles;
        // Some row that purge_channel(cid, titles_in_feed) would remove.
        bool expired = false;
        MarkedNew marked;
    };
    StoredItems stored_items(channel_id_t cid, const std::set<std::string> &titles_in_feed);
    // retire_items(cid) through what stored_items found: the same rows lose their mark.
    void retire_items(channel_id_t cid, const MarkedNew &marked);
    void vacuum();

    // counts of undeleted items, cached per channel, per folder and in total; -1 means not yet counted.
    // Reading a count that was never computed counts it, and stores it only when the write lock is free
    // at once: a reader never waits for, nor writes under, another connection's transaction.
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
    // The cached counts a change to one channel's items moves: the channel's, those of the folders that
    // hold it and the library's total. A refresh reads them in its transaction and hands them to the window
    // with its result; there a cache that was never counted is counted and stored first (once: it is kept
    // from then on), so the result carries whole counts. Outside a transaction nothing is counted (-1 where
    // a cache is not counted).
    // Inside a write transaction they carry the place of that transaction among the writes of this process
    // to the file (0 outside one): a window that keeps counts takes a value only when it is newer than what
    // it holds.
    struct ChannelCounts {
        int channel = -1;
        std::int64_t total = -1;
        std::vector<std::pair<folder_id_t, int>> folders;
        std::uint64_t sequence = 0;
    };
    ChannelCounts cached_counts_of_channel(channel_id_t cid);
    // The place of the last committed write transaction that read its counts: every transaction up to it
    // is in what a read begun after this call sees.
    std::uint64_t committed_counts_sequence() const;
    void refresh_folder_counts(const folder_ids_t &fids);
    void refresh_channel_folder_counts(channel_id_t cid);
    void refresh_all_folder_counts();

    // folders
    bool get_folder(folder_id_t fid, ZdbFolder &folder);
    void get_folders_at_level(int level, ZdbFolders &folders);
    // Every folder in one read: level by level, each level in the order get_folders_at_level gives.
    void get_all_folders(ZdbFolders &folders);
    // Every link of a channel to a folder, as (channel, folder) pairs in the order of the channels' ids.
    int get_folder_links(std::vector<std::pair<channel_id_t, folder_id_t>> &links);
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
    static int busy_handler(void *self, int tries);
    static int wal_committed(void *self, sqlite3 *handle, const char *name, int pages);
    static int on_commit(void *self);
    static void on_rollback(void *self);
    void apply_patches();
    // The cached counts of the folders that hold the channel (-1 where a folder was never counted).
    void read_folder_counts_of_channel(channel_id_t cid, std::vector<std::pair<folder_id_t, int>> &folders);
    bool read_channel(const std::string &sql, channel_id_t cid, ZdbChannel &channel);
    item_id_t insert_row(SQLiteStmt &stmt, const ZdbItem &item, channel_id_t cid);
    // Stores the items as new rows of the channel, in their order.
    void insert_rows(channel_id_t cid, const std::vector<const ZdbItem *> &rows);
    bool channel_has_items(channel_id_t cid);
    // How long the channel keeps its deleted items, in seconds (its own time, else the default).
    std::int64_t keep_seconds(channel_id_t cid);
    // Moves the counted caches of the channel, its folders and the total by `delta`.
    void add_to_counts(channel_id_t cid, int delta);
    void add_to_counts_of_folders(channel_id_t cid, int delta);
    // A channel's or a folder's cached count (zdb_counts.cpp): read (-1 when not counted), set, recounted
    // and stored, and read with a count of one never counted (stored when the write lock is free at once).
    int read_cached_count(const ZdbCachedCount &count, std::int64_t key);
    void set_cached_count(const ZdbCachedCount &count, std::int64_t key, int n, const char *function);
    void recount(const ZdbCachedCount &count, std::int64_t key, const char *function);
    int cached_or_counted(const ZdbCachedCount &count, std::int64_t key, const char *function,
                          int (Zdb::*count_directly)(std::int64_t));
    // Steps a statement that stores a computed count; outside a transaction of this connection it does not
    // wait for the write lock. False when the lock was taken by another connection (nothing stored).
    bool try_store(SQLiteStmt &stmt, const char *message, const char *function);
    // Runs an "UPDATE <table> SET <column> = ?1 WHERE <key> = ?2" that sets one value (an integer, a bool
    // as 0 or 1, or text) of one row (zdb_internal.h).
    template <class Value>
    void update_value(const char *sql, const Value &value, std::int64_t key, const char *message,
                      const char *function);
    std::int64_t last_insert_rowid() const;
    int changes() const;
    void delete_channel_row(channel_id_t cid);
    void adjust_total(int delta);

    std::string path_;
    sqlite3 *handle_ = nullptr;
    // The file the connection opened (device and inode), to tell it from one made in its place.
    std::uint64_t file_dev_ = 0;
    std::uint64_t file_ino_ = 0;
    std::function<bool()> interrupted_;
    std::chrono::milliseconds busy_limit_ = default_busy_limit;
    std::chrono::steady_clock::time_point busy_since_;
    bool no_wait_ = false;
    bool background_ = false;
    bool journal_in_memory_ = false;
    int cache_kib_ = 0;
    bool one_thread_at_a_time_ = false;
    // Shared by the connections of this process to the same file: they wait in line for each other's
    // commits on it instead of only polling, and report the log's length to its checkpoint policy.
    ZdbWriteGate *gate_ = nullptr;
    ZdbWriteGate::Waiter waiter_;
    // The log hook ran for the last commit (it wrote to the log).
    bool commit_reported_ = false;
    // A checkpoint is waiting for the write lock or for readers: it goes first.
    bool checkpointing_ = false;
    // The place given to the open write transaction's counts (0: none yet).
    std::uint64_t counts_sequence_ = 0;
    SQLiteStmtCache stmts_;
    int depth_ = 0;
    // The database transaction was rolled back while outer levels are still open (or, inside a part, the
    // part was rolled back while levels begun inside it are still open).
    bool doomed_ = false;
    // The depth at which the open part began (0: no part).
    int part_depth_ = 0;
    // The part reads its counts under a place of its own.
    bool part_counts_due_ = false;
    mutable std::recursive_mutex lock_;
};

// Holds a connection's lock for its lifetime.
class ZdbLock {
public:
    explicit ZdbLock(const Zdb &db) : guard_(db.mutex()) {}

private:
    std::lock_guard<std::recursive_mutex> guard_;
};

// Cached counts of undeleted items per channel (channels.num_items), per folder (folders.num_items, the
// items of the channels linked directly to the folder) and in total (props "num_items"). NULL or a
// negative value means not yet counted; such a cache is counted when first read. Every recount is one
// statement, so that no other connection's change can slip in between counting and storing.

#include "model/db/zdb.h"

#include "model/db/zdb_internal.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr const char *item_count_label = "Zdb::item_count";

constexpr const char *store_total = "INSERT OR REPLACE INTO props (name, value) "
                                    "VALUES ('num_items', (SELECT count() FROM items WHERE deleted = 0))";

constexpr const char *channel_count_expr =
    "(SELECT count() FROM items WHERE items.cid = channels.cid AND items.deleted = 0)";

// The folders holding channel ?1, found through the index of the links by channel.
constexpr const char *holds_channel = "fid IN (SELECT fid FROM folder_channels WHERE cid = ?1)";

constexpr const char *folder_count_expr = "(SELECT count() FROM items, channels, folder_channels"
                                          " WHERE items.cid = channels.cid"
                                          " AND folder_channels.cid = channels.cid"
                                          " AND folder_channels.fid = folders.fid"
                                          " AND items.deleted = 0)";

} // namespace

// The cached count of the items of one channel or one folder: the statements that read it, set it and
// recount it for the row whose key is bound, and the message of a failed store.
struct ZdbCachedCount {
    std::string read;
    std::string set;
    std::string recount;
    const char *message;
};

namespace {

const ZdbCachedCount &channel_cache()
{
    // Read from the index that holds the count: in the row it lies after the document.
    static const ZdbCachedCount count{
        std::string("SELECT num_items FROM channels INDEXED BY ") + channels_tail_index + " WHERE cid = ?",
        "UPDATE channels SET num_items = ? WHERE cid = ?",
        std::string("UPDATE channels SET num_items = ") + channel_count_expr + " WHERE cid = ?",
        "Unable to set cached no. of items in channel"};
    return count;
}

const ZdbCachedCount &folder_cache()
{
    static const ZdbCachedCount count{
        "SELECT num_items FROM folders WHERE fid = ?", "UPDATE folders SET num_items = ? WHERE fid = ?",
        std::string("UPDATE folders SET num_items = ") + folder_count_expr + " WHERE fid = ?",
        "Cannot set folder item count"};
    return count;
}

int to_int(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

int read_cached(SQLiteStmt &stmt)
{
    if (!stmt.next_row() || stmt.column_is_null(0)) {
        return -1;
    }
    return to_int(stmt.column_int64(0));
}

int count_of(SQLiteStmt &stmt)
{
    return stmt.next_row() ? to_int(stmt.column_int64(0)) : 0;
}

} // namespace

int Zdb::item_total_impl()
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT count() from items WHERE deleted = 0");
    return count_of(stmt);
}

std::int64_t Zdb::get_num_items()
{
    return get_prop_int64(Prop::num_items);
}

void Zdb::set_num_items(std::int64_t n)
{
    set_prop_int64(Prop::num_items, n);
}

int Zdb::item_count()
{
    ZdbLock lock(*this);
    ZDB_PROFILE(item_count_label);
    std::int64_t n = get_num_items();
    if (n >= 0) {
        return to_int(n);
    }
    SQLiteStmt stmt(stmts_, handle_, store_total);
    if (try_store(stmt, "Unable to set cached no. of items", "Zdb::item_count")) {
        stmt.finalize();
        n = get_num_items();
        if (n >= 0) {
            return to_int(n);
        }
    }
    return item_total_impl();
}

void Zdb::refresh_item_total()
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, store_total);
    ZDB_EXPECT_DONE(stmt, "Unable to set cached no. of items", "Zdb::refresh_item_total");
}

void Zdb::adjust_total(int delta)
{
    // Moves a counted total only; an uncounted one is counted when next read.
    SQLiteStmt stmt(stmts_, handle_,
                    "UPDATE props SET value = CAST(value AS INTEGER) + ? "
                    "WHERE name = 'num_items' AND value <> '' AND CAST(value AS INTEGER) >= 0");
    stmt.bind(1, delta);
    ZDB_EXPECT_DONE(stmt, "Unable to set cached no. of items", "Zdb::adjust_total");
}

int Zdb::items_in_channel_impl(channel_id_t cid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::items_in_channel_impl");
    SQLiteStmt stmt(stmts_, handle_,
                    "SELECT count() FROM items, channels WHERE channels.cid = ?"
                    " AND items.cid = channels.cid AND items.deleted = 0");
    stmt.bind(1, cid);
    return count_of(stmt);
}

int Zdb::cache_get_items_in_channel(channel_id_t cid)
{
    return read_cached_count(channel_cache(), cid);
}

void Zdb::cache_set_items_in_channel(channel_id_t cid, int n)
{
    set_cached_count(channel_cache(), cid, n, "Zdb::cache_set_items_in_channel");
}

int Zdb::refresh_items_in_channel(channel_id_t cid)
{
    ZdbLock lock(*this);
    recount(channel_cache(), cid, "Zdb::refresh_items_in_channel");
    int n = cache_get_items_in_channel(cid);
    return n < 0 ? 0 : n;
}

int Zdb::items_in_channel(channel_id_t cid)
{
    return cached_or_counted(channel_cache(), cid, "Zdb::items_in_channel", &Zdb::items_in_channel_impl);
}

void Zdb::refresh_channel_counts()
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, std::string("UPDATE channels SET num_items = ") + channel_count_expr);
    ZDB_EXPECT_DONE_OR_ROW(stmt, "Unable to set cached no. of items in channel",
                           "Zdb::refresh_channel_counts");
}

int Zdb::item_count_impl(folder_id_t fid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::item_count_impl");
    SQLiteStmt stmt(stmts_, handle_,
                    "SELECT count() FROM items, channels, folder_channels"
                    " WHERE items.cid = channels.cid"
                    " AND folder_channels.cid = channels.cid"
                    " AND folder_channels.fid = ?"
                    " AND items.deleted = 0");
    stmt.bind(1, fid);
    return count_of(stmt);
}

int Zdb::cache_get_item_count(folder_id_t fid)
{
    return read_cached_count(folder_cache(), fid);
}

void Zdb::cache_set_item_count(folder_id_t fid, int n)
{
    set_cached_count(folder_cache(), fid, n, "Zdb::cache_set_item_count");
}

void Zdb::refresh_item_count(folder_id_t fid)
{
    recount(folder_cache(), fid, "Zdb::refresh_item_count");
}

int Zdb::item_count(folder_id_t fid)
{
    return cached_or_counted(folder_cache(), fid, "Zdb::item_count", &Zdb::item_count_impl);
}

int Zdb::read_cached_count(const ZdbCachedCount &count, std::int64_t key)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, count.read);
    stmt.bind(1, key);
    return read_cached(stmt);
}

void Zdb::set_cached_count(const ZdbCachedCount &count, std::int64_t key, int n, const char *function)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, count.set);
    stmt.bind(1, n);
    stmt.bind(2, key);
    ZDB_EXPECT_DONE_OR_ROW(stmt, count.message, function);
}

void Zdb::recount(const ZdbCachedCount &count, std::int64_t key, const char *function)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, count.recount);
    stmt.bind(1, key);
    ZDB_EXPECT_DONE_OR_ROW(stmt, count.message, function);
}

int Zdb::cached_or_counted(const ZdbCachedCount &count, std::int64_t key, const char *function,
                           int (Zdb::*count_directly)(std::int64_t))
{
    ZdbLock lock(*this);
    int n = read_cached_count(count, key);
    if (n >= 0) {
        return n;
    }
    SQLiteStmt stmt(stmts_, handle_, count.recount);
    stmt.bind(1, key);
    if (try_store(stmt, count.message, function)) {
        stmt.finalize();
        n = read_cached_count(count, key);
    }
    // Not stored (another connection is writing), or no such row: count directly.
    return n >= 0 ? n : (this->*count_directly)(key);
}

int Zdb::item_count(const folder_ids_t &fids)
{
    ZdbLock lock(*this);
    ZDB_PROFILE(item_count_label);
    std::int64_t sum = 0;
    for (folder_id_t fid : fids) {
        sum += item_count(fid);
    }
    return to_int(sum);
}

void Zdb::inc_folder_counts(channel_id_t cid)
{
    ZdbLock lock(*this);
    add_to_counts_of_folders(cid, 1);
}

Zdb::ChannelCounts Zdb::cached_counts_of_channel(channel_id_t cid)
{
    ZdbLock lock(*this);
    ChannelCounts counts;
    // Write transactions hold the lock one after the other, so their places order them.
    if (depth_ > 0) {
        if (counts_sequence_ == 0 || part_counts_due_) {
            counts_sequence_ = gate_->next_counts_sequence();
            part_counts_due_ = false;
        }
        counts.sequence = counts_sequence_;
    }
    counts.channel = cache_get_items_in_channel(cid);
    counts.total = get_num_items();
    read_folder_counts_of_channel(cid, counts.folders);
    // Inside a write transaction a cache that was never counted (a channel or folder added since the file
    // was last counted) is counted and stored now, with the transaction's writes: the channel's own rows
    // and its folders' only. Left uncounted, every refresh of the channel would carry counts a window
    // cannot take, and the window would read the whole library's counts again for each result.
    if (depth_ > 0) {
        if (counts.channel < 0)
            counts.channel = refresh_items_in_channel(cid);
        if (counts.total < 0)
            counts.total = item_count();
        const bool folder_uncounted = std::any_of(counts.folders.begin(), counts.folders.end(),
                                                  [](const auto &folder) { return folder.second < 0; });
        if (folder_uncounted) {
            refresh_channel_folder_counts(cid);
            read_folder_counts_of_channel(cid, counts.folders);
        }
    }
    return counts;
}

void Zdb::read_folder_counts_of_channel(channel_id_t cid, std::vector<std::pair<folder_id_t, int>> &folders)
{
    ZdbLock lock(*this);
    folders.clear();
    SQLiteStmt stmt(stmts_, handle_,
                    std::string("SELECT fid, num_items FROM folders WHERE ") + holds_channel);
    stmt.bind(1, cid);
    while (stmt.next_row()) {
        const int n = stmt.column_is_null(1) ? -1 : to_int(stmt.column_int64(1));
        folders.emplace_back(stmt.column_int64(0), n < 0 ? -1 : n);
    }
}

std::uint64_t Zdb::committed_counts_sequence() const
{
    return gate_ != nullptr ? gate_->committed_counts_sequence() : 0;
}

void Zdb::add_to_counts(channel_id_t cid, int delta)
{
    ZdbLock lock(*this);
    SQLiteStmt channel(stmts_, handle_,
                       "UPDATE channels SET num_items = num_items + ? WHERE cid = ? AND num_items >= 0");
    channel.bind(1, delta);
    channel.bind(2, cid);
    ZDB_EXPECT_DONE(channel, "Unable to set cached no. of items in channel", "Zdb::add_to_counts");
    channel.finalize();
    adjust_total(delta);
    add_to_counts_of_folders(cid, delta);
}

void Zdb::add_to_counts_of_folders(channel_id_t cid, int delta)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_,
                    std::string("UPDATE folders SET num_items = num_items + ?2 WHERE num_items >= 0 AND ") +
                        holds_channel);
    stmt.bind(1, cid);
    stmt.bind(2, delta);
    ZDB_EXPECT_DONE_OR_ROW(stmt, "Cannot set folder item count", "Zdb::inc_folder_counts");
}

void Zdb::refresh_folder_counts(const folder_ids_t &fids)
{
    ZdbLock lock(*this);
    for (folder_id_t fid : fids) {
        refresh_item_count(fid);
    }
}

void Zdb::refresh_channel_folder_counts(channel_id_t cid)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_,
                    std::string("UPDATE folders SET num_items = ") + folder_count_expr + " WHERE " +
                        holds_channel);
    stmt.bind(1, cid);
    ZDB_EXPECT_DONE_OR_ROW(stmt, "Cannot set folder item count", "Zdb::refresh_channel_folder_counts");
}

void Zdb::refresh_all_folder_counts()
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, std::string("UPDATE folders SET num_items = ") + folder_count_expr);
    ZDB_EXPECT_DONE_OR_ROW(stmt, "Cannot set folder item count", "Zdb::refresh_all_folder_counts");
}

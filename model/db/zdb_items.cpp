// Item operations: reading a channel's headlines, the duplicate test and insertion of the update job, the
// visited, locked and deleted flags, clearing and purging.

#include "model/db/zdb.h"

#include "model/db/zdb_internal.h"
#include "model/db/zdb_transaction.h"

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

int Zdb::get_items(channel_id_t cid, ZdbItems &items)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_items");
    SQLiteStmt stmt(stmts_, handle_, record_query<ZdbItem>("items", "cid = ? AND deleted = 0"));
    stmt.bind(1, cid);
    return read_records(stmt, items);
}

int Zdb::get_items_sorted(channel_id_t cid, ZdbItems &items, int column, int order)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_items_sorted");
    // The column name comes from the fixed table of item columns, never from the caller's text.
    std::string sql = record_query<ZdbItem>("items", "cid = ? AND deleted = 0 ORDER BY ");
    sql += item_column_name(column);
    sql += order == 0 ? " ASC" : " DESC";
    SQLiteStmt stmt(stmts_, handle_, sql);
    stmt.bind(1, cid);
    return read_records(stmt, items);
}

bool Zdb::get_item(item_id_t iid, ZdbItem &item)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_item");
    SQLiteStmt stmt(stmts_, handle_, record_query<ZdbItem>("items", "iid = ?"));
    stmt.bind(1, iid);
    return read_record(stmt, item);
}

int Zdb::get_item_times(channel_id_t cid, std::vector<std::pair<item_id_t, std::time_t>> &items)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT iid, time FROM items WHERE cid = ? AND deleted = 0");
    stmt.bind(1, cid);
    int rows = 0;
    while (stmt.next_row()) {
        items.emplace_back(stmt.column_int64(0), stmt.column_time(1));
        ++rows;
    }
    return rows;
}

bool Zdb::is_unique(const ZdbItem &item, channel_id_t cid)
{
    // Called once per parsed item: no profiler scope (each takes a process-wide lock twice).
    ZdbLock lock(*this);
    // Deleted items count too: an entry the user deleted is not stored again until it is purged.
    SQLiteStmt stmt(stmts_, handle_, "SELECT iid FROM items WHERE title = ? AND cid = ?");
    stmt.bind(1, item.get_title());
    stmt.bind(2, cid);
    return !stmt.next_row();
}

bool Zdb::is_locked(item_id_t iid)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT locked FROM items WHERE iid = ?");
    stmt.bind(1, iid);
    return stmt.next_row() && stmt.column_bool(0);
}

item_id_t Zdb::insert(const ZdbItem &item, channel_id_t cid)
{
    // Called once per item: no profiler scope (each takes a process-wide lock twice).
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    SQLiteStmt stmt(stmts_, handle_, ZdbItem::insert_sql());
    item_id_t iid = insert_row(stmt, item, cid);
    if (!item.get_deleted()) {
        add_to_counts(cid, 1);
    }
    transaction.commit();
    return iid;
}

int Zdb::add_new_items(channel_id_t cid, const ZdbItems &items)
{
    std::vector<const ZdbItem *> list;
    list.reserve(items.size());
    for (const ZdbItem &item : items) {
        list.push_back(&item);
    }
    return add_new_items(cid, list);
}

int Zdb::add_new_items(channel_id_t cid, const std::vector<const ZdbItem *> &items)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::add_new_items");
    ZdbTransaction transaction(*this);
    // This runs while the refresh holds the write lock, which every other writer waits for. A title twice
    // in the list is stored once; a title the channel holds already is not stored. A channel without any
    // item yet (its first refresh) needs no look-up per item.
    const bool look_up = channel_has_items(cid);
    SQLiteStmt known(stmts_, handle_, "SELECT iid FROM items WHERE title = ? AND cid = ?");
    std::unordered_set<std::string_view> seen;
    std::vector<const ZdbItem *> rows;
    rows.reserve(items.size());
    int undeleted = 0;
    for (const ZdbItem *item : items) {
        if (!seen.insert(item->get_title()).second) {
            continue;
        }
        if (look_up) {
            known.bind_static(1, item->get_title());
            known.bind(2, cid);
            const bool stored = known.next_row();
            known.reset();
            if (stored) {
                continue;
            }
        }
        rows.push_back(item);
        if (!item->get_deleted()) {
            ++undeleted;
        }
    }
    insert_rows(cid, rows);
    if (undeleted != 0) {
        add_to_counts(cid, undeleted);
    }
    transaction.commit();
    return static_cast<int>(rows.size());
}

void Zdb::insert_rows(channel_id_t cid, const std::vector<const ZdbItem *> &rows)
{
    // Several rows per statement: the table's AUTOINCREMENT reads and writes its counter once per
    // statement, not once per row. In document order, so the rows' ids follow it.
    constexpr std::size_t rows_per_statement = 16;
    static const std::string many = ZdbItem::insert_sql(rows_per_statement);
    std::size_t next = 0;
    while (next < rows.size()) {
        const std::size_t count = rows.size() - next >= rows_per_statement ? rows_per_statement : 1;
        SQLiteStmt insert(stmts_, handle_, count == 1 ? std::string_view(ZdbItem::insert_sql()) : many);
        for (std::size_t row = 0; row < count; ++row) {
            rows[next + row]->bind_insert(insert, cid,
                                          1 + static_cast<int>(row) * ZdbItem::insert_parameters);
        }
        // A failed insertion ends the whole transaction it belongs to: the guard rolls back and the caller
        // learns of it, so the items stored before it in the same transaction are not taken as saved.
        ZDB_EXPECT_DONE(insert, "Error adding items", "Zdb::insert");
        next += count;
    }
}

bool Zdb::channel_has_items(channel_id_t cid)
{
    SQLiteStmt stmt(stmts_, handle_, "SELECT 1 FROM items WHERE cid = ? LIMIT 1");
    stmt.bind(1, cid);
    return stmt.next_row();
}

item_id_t Zdb::insert_row(SQLiteStmt &stmt, const ZdbItem &item, channel_id_t cid)
{
    // The texts are bound without copies: the item outlives the step.
    item.bind_insert(stmt, cid);
    // A failed insertion ends the whole transaction it belongs to: the guard rolls back and the caller
    // learns of it, so the items stored before it in the same transaction are not taken as saved.
    ZDB_EXPECT_DONE(stmt, "Error adding items", "Zdb::insert");
    return last_insert_rowid();
}

void Zdb::set_visited(item_id_t iid, bool visited)
{
    update_value("UPDATE items SET visited = ? WHERE iid = ?", visited, iid, "Zdb::set_item_visited()",
                 "Zdb::set_visited");
}

void Zdb::set_locked(item_id_t iid, bool locked)
{
    update_value("UPDATE items SET locked = ? WHERE iid = ?", locked, iid, "Zdb::set_locked()",
                 "Zdb::set_locked");
}

void Zdb::set_deleted(channel_id_t, item_id_t iid, bool deleted)
{
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    // Only a real change moves the counts: deleting a deleted item twice must not lower them twice.
    SQLiteStmt stmt(stmts_, handle_, "UPDATE items SET deleted = ?1 WHERE iid = ?2 AND (deleted <> 0) <> ?1");
    stmt.bind_bool(1, deleted);
    stmt.bind(2, iid);
    ZDB_EXPECT_DONE(stmt, "Zdb::set_deleted()", "Zdb::set_deleted");
    if (changes() > 0) {
        // The counts follow the item's own channel, whatever channel the caller named.
        SQLiteStmt owner(stmts_, handle_, "SELECT cid FROM items WHERE iid = ?");
        owner.bind(1, iid);
        if (owner.next_row()) {
            channel_id_t item_cid = owner.column_int64(0);
            owner.finalize();
            refresh_items_in_channel(item_cid);
            refresh_channel_folder_counts(item_cid);
        }
        adjust_total(deleted ? -1 : 1);
    }
    transaction.commit();
}

void Zdb::retire_items(channel_id_t cid)
{
    ZdbLock lock(*this);
    // Only rows still marked new: a refresh that brings nothing new writes nothing here.
    SQLiteStmt stmt(stmts_, handle_, "UPDATE items SET new = 0 WHERE cid = ? AND new <> 0");
    stmt.bind(1, cid);
    ZDB_EXPECT_DONE(stmt, "Zdb::retire_items()", "Zdb::retire_items");
}

void Zdb::retire_items(channel_id_t cid, const MarkedNew &marked)
{
    // Rows found by their ids, one stretch of the table, only where those marked new lay close together
    // (they came with one refresh, stored one after the other); otherwise every row of the channel is
    // visited as retire_items(cid) does.
    constexpr item_id_t spread_allowed = 64;
    if (marked.issued < 0 ||
        (marked.count > 0 && marked.last - marked.first >= 2 * marked.count + spread_allowed)) {
        retire_items(cid);
        return;
    }
    ZdbLock lock(*this);
    if (marked.count > 0) {
        // The channel's rows of that stretch: the id range is the table's own (+cid keeps the planner on it).
        SQLiteStmt stmt(stmts_, handle_,
                        "UPDATE items SET new = 0 WHERE iid BETWEEN ?2 AND ?3 AND +cid = ?1 AND new <> 0");
        stmt.bind(1, cid);
        stmt.bind(2, marked.first);
        stmt.bind(3, marked.last);
        ZDB_EXPECT_DONE(stmt, "Zdb::retire_items()", "Zdb::retire_items");
    }
    // Rows the channel got after the read: their ids are past the counter read before it. The channel's
    // index entries carry the ids, so rows stored before it are passed over without being read.
    SQLiteStmt later(stmts_, handle_, "UPDATE items SET new = 0 WHERE cid = ?1 AND +iid > ?2 AND new <> 0");
    later.bind(1, cid);
    later.bind(2, marked.issued);
    ZDB_EXPECT_DONE(later, "Zdb::retire_items()", "Zdb::retire_items");
}

void Zdb::clear_channel(channel_id_t cid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::clear_channel");
    ZdbTransaction transaction(*this);
    SQLiteStmt stmt(stmts_, handle_, "UPDATE items SET deleted = 1 WHERE cid = ? AND locked = 0");
    stmt.bind(1, cid);
    ZDB_EXPECT_DONE(stmt, "Zdb::clear_channel", "Zdb::clear_channel");
    refresh_items_in_channel(cid);
    refresh_item_total();
    refresh_channel_folder_counts(cid);
    transaction.commit();
}

void Zdb::clear_folder_tree(folder_id_t fid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::clear_folder_tree");
    ZdbFolder folder;
    if (!get_folder(fid, folder)) {
        throw ZdbException(1, "get_folder() in get_folder_tree()", "zdb", __LINE__, "Zdb::get_folder_tree");
    }
    // The channels of the folder and of every folder below it (the same lineage rule as
    // get_folder_tree), each once, cleared and recounted set-wise: one statement per step, not per
    // channel.
    const std::string channels_of_tree =
        "(SELECT cid FROM folder_channels WHERE fid IN "
        "(SELECT fid FROM folders WHERE fid = ?1 OR substr(lineage, 1, length(?2)) = ?2))";
    const std::string lineage_pattern = folder.get_lineage() + std::to_string(fid) + "/";
    ZdbTransaction transaction(*this);
    {
        SQLiteStmt clear(stmts_, handle_,
                         "UPDATE items SET deleted = 1 WHERE locked = 0 AND deleted = 0 AND cid IN " +
                             channels_of_tree);
        clear.bind(1, fid);
        clear.bind(2, lineage_pattern);
        ZDB_EXPECT_DONE(clear, "Zdb::clear_channel", "Zdb::clear_channel");
    }
    {
        SQLiteStmt channels(stmts_, handle_,
                            "UPDATE channels SET num_items = (SELECT count() FROM items WHERE items.cid = "
                            "channels.cid AND items.deleted = 0) WHERE cid IN " +
                                channels_of_tree);
        channels.bind(1, fid);
        channels.bind(2, lineage_pattern);
        ZDB_EXPECT_DONE_OR_ROW(channels, "Unable to set cached no. of items in channel",
                               "Zdb::clear_folder_tree");
    }
    {
        SQLiteStmt folders(
            stmts_, handle_,
            "UPDATE folders SET num_items = (SELECT count() FROM items, folder_channels "
            "WHERE items.cid = folder_channels.cid AND folder_channels.fid = folders.fid "
            "AND items.deleted = 0) WHERE fid IN (SELECT fid FROM folder_channels WHERE cid IN " +
                channels_of_tree + ")");
        folders.bind(1, fid);
        folders.bind(2, lineage_pattern);
        ZDB_EXPECT_DONE_OR_ROW(folders, "Cannot set folder item count", "Zdb::clear_folder_tree");
    }
    refresh_item_total();
    transaction.commit();
}

void Zdb::set_all_deleted()
{
    ZdbLock lock(*this);
    // One transaction, so that no other connection sees the items deleted and the counts not yet redone.
    ZdbTransaction transaction(*this);
    SQLiteStmt stmt(stmts_, handle_, "UPDATE items SET deleted = 1 WHERE locked = 0");
    ZDB_EXPECT_DONE(stmt, "Zdb::set_all_deleted", "Zdb::set_all_deleted");
    refresh_channel_counts();
    refresh_item_total();
    refresh_all_folder_counts();
    transaction.commit();
}

void Zdb::purge_channel(channel_id_t cid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::purge_channel");
    ZdbChannel channel;
    get_channel(cid, channel);
    // 0 and -1 (and any other value that is no time span) mean the default of 30 days.
    std::int64_t keep = channel.get_keep() > 0 ? channel.get_keep() : default_keep_seconds;
    // Only deleted rows go, so the counts of undeleted items stay as they are. An item without a time
    // has no age and stays.
    SQLiteStmt stmt(stmts_, handle_,
                    "DELETE FROM items WHERE deleted = 1 AND cid = ? "
                    "AND (julianday('now')*86400-julianday(time)*86400) > ?");
    stmt.bind(1, cid);
    stmt.bind(2, keep);
    ZDB_EXPECT_DONE_OR_ROW(stmt, "Cannot delete expired items", "Zdb::purge_channel");
}

void Zdb::vacuum()
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "VACUUM");
    ZDB_EXPECT_DONE_OR_ROW(stmt, "Zdb::vacuum", "Zdb::vacuum");
    // In WAL mode the compacted pages sit in the log until a checkpoint: copy them back and cut the file
    // now, so the database really shrinks. Readers of other connections may hold part of it back; the
    // next checkpoint finishes then.
    SQLiteStmt checkpoint(stmts_, handle_, "PRAGMA wal_checkpoint(TRUNCATE)");
    ZDB_EXPECT_DONE_OR_ROW(checkpoint, "Zdb::vacuum", "Zdb::vacuum");
}

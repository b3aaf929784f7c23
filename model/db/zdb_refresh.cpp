// What a channel refresh writes: the columns it owns, and the purge of deleted items that spares those
// the feed still carries.

#include "model/db/zdb.h"

#include "model/db/zdb_internal.h"
#include "model/db/zdb_transaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// An UPDATE of the columns whose values differ between two states of a record; the column names are
// fixed texts of this file, the values are bound.
class ChangedColumns {
public:
    void add(const char *assignment, int before, int after)
    {
        if (before == after)
            return;
        append(assignment);
        binders_.push_back([after](SQLiteStmt &stmt, int index) { stmt.bind(index, after); });
    }

    // Text and bytes are bound from the caller's record, which outlives the statement; no copy of a
    // stored document is made.
    template <class T> void add(const char *assignment, const T &before, const T &after)
    {
        if (before == after)
            return;
        append(assignment);
        binders_.push_back([&after](SQLiteStmt &stmt, int index) { stmt.bind(index, after); });
    }
    template <class T> void add(const char *, const T &, T &&) = delete;

    void add_time(const char *assignment, std::time_t before, std::time_t after)
    {
        if (before == after)
            return;
        append(assignment);
        binders_.push_back([after](SQLiteStmt &stmt, int index) { stmt.bind_time(index, after); });
    }

    bool empty() const { return assignments_.empty(); }

    std::string sql() const { return "UPDATE channels SET " + assignments_ + " WHERE cid = ?"; }

    // Binds the values and the channel id; returns nothing, the caller steps.
    void bind(SQLiteStmt &stmt, channel_id_t cid) const
    {
        int index = 1;
        for (const auto &binder : binders_)
            binder(stmt, index++);
        stmt.bind(index, cid);
    }

private:
    void append(const char *assignment)
    {
        if (!assignments_.empty())
            assignments_ += ", ";
        assignments_ += assignment;
    }

    std::string assignments_;
    std::vector<std::function<void(SQLiteStmt &, int)>> binders_;
};

// The publication time as it is stored: a feed without one counts as published when it was updated.
std::time_t stored_published(const ZdbChannel &channel)
{
    return channel.get_published() != -1 ? channel.get_published() : channel.get_updated();
}

} // namespace

void Zdb::update_refreshed(const ZdbChannel &loaded, const ZdbChannel &refreshed)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::update_refreshed");
    ChangedColumns columns;
    // Only what changed: a refresh that found nothing new (a 304, the same document) writes nothing.
    columns.add("status = ?", loaded.get_status(), refreshed.get_status());
    // The feed renames a channel only while the row does not protect its name: the user may have
    // protected it since the refresh read the record.
    columns.add("name = CASE WHEN name_prot <> 0 THEN name ELSE ? END", loaded.get_name(),
                refreshed.get_name());
    columns.add("descr = ?", loaded.get_descr(), refreshed.get_descr());
    columns.add("site_url = ?", loaded.get_site_url(), refreshed.get_site_url());
    columns.add("logo_url = ?", loaded.get_logo_url(), refreshed.get_logo_url());
    columns.add("logo = ?", loaded.logo(), refreshed.logo());
    columns.add("type = ?", loaded.get_type(), refreshed.get_type());
    columns.add_time("published = ?", stored_published(loaded), stored_published(refreshed));
    columns.add_time("updated = ?", loaded.get_updated(), refreshed.get_updated());
    columns.add("interval = ?", loaded.get_interval(), refreshed.get_interval());
    columns.add("icon_url = ?", loaded.get_icon_url(), refreshed.get_icon_url());
    columns.add("icon = ?", loaded.icon(), refreshed.icon());
    columns.add("icon_mime_type = ?", loaded.get_icon_mime_type(), refreshed.get_icon_mime_type());
    columns.add("etag = ?", loaded.get_etag(), refreshed.get_etag());
    columns.add("last_mod = ?", loaded.get_last_mod(), refreshed.get_last_mod());
    columns.add("raw = ?", loaded.get_raw(), refreshed.get_raw());
    columns.add_time("icon_checked = ?", loaded.get_icon_checked(), refreshed.get_icon_checked());
    columns.add_time("logo_checked = ?", loaded.get_logo_checked(), refreshed.get_logo_checked());
    if (columns.empty())
        return;

    // The same few sets of changed columns come back refresh after refresh: kept like any statement.
    SQLiteStmt stmt(stmts_, handle_, columns.sql());
    columns.bind(stmt, refreshed.get_cid());
    ZDB_EXPECT_DONE(stmt, "Zdb::update_refreshed()", "Zdb::update_refreshed");
}

std::vector<item_id_t> Zdb::expired_items(channel_id_t cid, const std::set<std::string> &titles_in_feed)
{
    ZdbLock lock(*this);
    const std::int64_t keep = keep_seconds(cid);
    std::vector<item_id_t> expired;
    SQLiteStmt stmt(stmts_, handle_,
                    "SELECT iid, title FROM items WHERE deleted = 1 AND cid = ? "
                    "AND (julianday('now')*86400-julianday(time)*86400) > ?");
    stmt.bind(1, cid);
    stmt.bind(2, keep);
    while (stmt.next_row()) {
        // A deleted item that the feed still carries stays, so that the title test keeps it from coming
        // back as new.
        if (titles_in_feed.count(stmt.column_string(1)) == 0)
            expired.push_back(stmt.column_int64(0));
    }
    return expired;
}

void Zdb::purge_channel(channel_id_t cid, const std::set<std::string> &titles_in_feed)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::purge_channel(titles)");
    ZdbTransaction transaction(*this);
    const std::vector<item_id_t> expired = expired_items(cid, titles_in_feed);
    SQLiteStmt remove(stmts_, handle_, "DELETE FROM items WHERE iid = ?");
    for (item_id_t iid : expired) {
        remove.bind(1, iid);
        ZDB_EXPECT_DONE(remove, "Cannot delete expired items", "Zdb::purge_channel");
        remove.reset();
    }
    transaction.commit();
}

std::int64_t Zdb::keep_seconds(channel_id_t cid)
{
    // Only the keep time: the record's stored document is not read.
    SQLiteStmt stmt(stmts_, handle_, "SELECT keep FROM channels WHERE cid = ?");
    stmt.bind(1, cid);
    const std::int64_t keep = stmt.next_row() ? stmt.column_int64(0) : -1;
    return keep > 0 ? keep : default_keep_seconds;
}

Zdb::StoredItems Zdb::stored_items(channel_id_t cid, const std::set<std::string> &titles_in_feed)
{
    ZdbLock lock(*this);
    StoredItems stored;
    // One visit of each row: its title, its new mark, and whether it is deleted and past the keep time
    // (the purge's own test; an item without a time has no age; the keep time is read once, and only when
    // a deleted row asks for it). Beside them, read in the same snapshot, the table's id counter: a row
    // stored after the read has a higher id. A table without one (no AUTOINCREMENT, or nothing stored
    // yet), or a channel without rows, leaves it unknown; a file without any such table has no counter
    // table at all.
    const std::string columns =
        "SELECT iid, title, new, deleted = 1 AND (julianday('now')*86400-julianday(time)*86400) > "
        "coalesce((SELECT CASE WHEN CAST(keep AS INTEGER) > 0 THEN CAST(keep AS INTEGER) ELSE ?2 END "
        "FROM channels WHERE channels.cid = ?1), ?2), ";
    const std::string rows = " FROM items WHERE cid = ?1";
    std::optional<SQLiteStmt> read;
    try {
        read.emplace(stmts_, handle_,
                     columns + "(SELECT seq FROM sqlite_sequence WHERE name = 'items')" + rows);
    } catch (const ZdbException &error) {
        if (error.get_code() != SQLITE_ERROR) {
            throw;
        }
        read.emplace(stmts_, handle_, columns + "NULL" + rows);
    }
    SQLiteStmt &stmt = *read;
    stmt.bind(1, cid);
    stmt.bind(2, default_keep_seconds);
    MarkedNew &marked = stored.marked;
    while (stmt.next_row()) {
        std::string title = stmt.column_string(1);
        // A deleted item that the feed still carries stays, so that the title test keeps it from coming
        // back as new.
        if (!stored.expired && stmt.column_bool(3) && titles_in_feed.count(title) == 0) {
            stored.expired = true;
        }
        if (stmt.column_bool(2)) {
            const item_id_t iid = stmt.column_int64(0);
            marked.first = marked.count == 0 ? iid : std::min(marked.first, iid);
            marked.last = marked.count == 0 ? iid : std::max(marked.last, iid);
            ++marked.count;
        }
        if (marked.issued < 0 && !stmt.column_is_null(4)) {
            marked.issued = stmt.column_int64(4);
        }
        stored.titles.insert(std::move(title));
    }
    return stored;
}

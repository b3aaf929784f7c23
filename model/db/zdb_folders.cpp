// Folder operations: the folder tree, the links between folders and channels, deleting folders, and the
// stored selection (current folder, channel last selected per folder and at library level).

#include "model/db/zdb.h"

#include "model/db/zdb_internal.h"
#include "model/db/zdb_transaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

// Returns true and fills folder when a row has this id; with no such row it returns false and
// leaves folder untouched.
bool Zdb::get_folder(folder_id_t fid, ZdbFolder &folder)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, record_query<ZdbFolder>("folders", "fid = ?"));
    stmt.bind(1, fid);
    return read_record(stmt, folder);
}

// Appends the level's folders without clearing the vector, so entries already in it stay ahead of
// them.
void Zdb::get_folders_at_level(int level, ZdbFolders &folders)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, record_query<ZdbFolder>("folders", "level = ?"));
    stmt.bind(1, level);
    read_records(stmt, folders);
}

// Appends every folder ordered by level, then by id, so the level 0 folders come first.
void Zdb::get_all_folders(ZdbFolders &folders)
{
    ZdbLock lock(*this);
    // Within a level get_folders_at_level reads in the order of the ids (the table's or the level's index).
    SQLiteStmt stmt(stmts_, handle_, record_query<ZdbFolder>("folders", "1 ORDER BY level, fid"));
    read_records(stmt, folders);
}

int Zdb::get_folder_links(std::vector<std::pair<channel_id_t, folder_id_t>> &links)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_folder_links");
    // Read from whichever index covers both and sorted here: cheaper than a sort in the statement.
    SQLiteStmt stmt(stmts_, handle_, "SELECT cid, fid FROM folder_channels");
    // Only the pairs this call appends are sorted, by channel and then folder; entries already in
    // links keep their place, and the return counts just the new rows.
    const std::size_t first = links.size();
    int rows = 0;
    while (stmt.next_row()) {
        links.emplace_back(stmt.column_int64(0), stmt.column_int64(1));
        ++rows;
    }
    std::sort(links.begin() + static_cast<std::ptrdiff_t>(first), links.end());
    return rows;
}

void Zdb::get_folder_ids(folder_ids_t &fids)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT fid FROM folders");
    while (stmt.next_row()) {
        fids.insert(stmt.column_int64(0));
    }
}

int Zdb::get_folder_tree(folder_id_t fid, folder_ids_t &fids)
{
    ZdbLock lock(*this);
    ZdbFolder folder;
    // A missing folder throws with code 1 before anything is added to fids.
    if (!get_folder(fid, folder)) {
        throw ZdbException(1, "get_folder() in get_folder_tree()", "zdb", __LINE__, "Zdb::get_folder_tree");
    }
    // Descendants at any depth are the folders whose lineage begins with this folder's own lineage, its
    // id and "/". A plain prefix comparison: the lineage is never read as a pattern.
    SQLiteStmt stmt(stmts_, handle_, "SELECT fid FROM folders WHERE substr(lineage, 1, length(?1)) = ?1");
    // For folder 7 with lineage "/3/" the prefix is "/3/7/": a child stored with "/3/7/" and a
    // grandchild with "/3/7/9/" both match, while a sibling with "/3/" does not.
    stmt.bind(1, folder.get_lineage() + std::to_string(fid) + "/");
    while (stmt.next_row()) {
        fids.insert(stmt.column_int64(0));
    }
    fids.insert(fid);
    // The set's full size, so ids the caller put in beforehand count too, and the folder itself is
    // always one of them.
    return static_cast<int>(fids.size());
}

// Parses ids from the lineage text alone, without the database, skipping empty pieces between
// slashes: "/3/7/" inserts 3 and 7, "/" inserts nothing, and the folder's own id is never among
// them.
void Zdb::get_lineage_ids(const ZdbFolder &folder, folder_ids_t &fids)
{
    const std::string &lineage = folder.get_lineage();
    std::string::size_type start = 0;
    while (start < lineage.size()) {
        std::string::size_type end = lineage.find('/', start);
        if (end == std::string::npos) {
            end = lineage.size();
        }
        if (end > start) {
            fids.insert(std::strtoll(lineage.substr(start, end - start).c_str(), nullptr, 10));
        }
        start = end + 1;
    }
}

int Zdb::folder_channel_count(folder_id_t fid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::folder_channel_count");
    SQLiteStmt stmt(stmts_, handle_, "SELECT COUNT(cid) FROM folder_channels WHERE fid = ?");
    stmt.bind(1, fid);
    // COUNT yields a row even for an unknown folder, so the result is then 0;
    // add_folder_channel_impl takes this count as the next channel_order.
    return stmt.next_row() ? stmt.column_int(0) : 0;
}

int Zdb::get_folders_with_channel(channel_id_t cid, folder_ids_t &fids)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_folders_with_channel");
    SQLiteStmt stmt(stmts_, handle_, "SELECT fid from folder_channels WHERE cid = ?");
    stmt.bind(1, cid);
    int rows = 0;
    while (stmt.next_row()) {
        fids.insert(stmt.column_int64(0));
        ++rows;
    }
    // Counts rows read, which can exceed how much fids grew when some ids were already in it.
    return rows;
}

bool Zdb::is_channel_in_folder(channel_id_t cid, folder_id_t fid)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::is_channel_in_folder");
    SQLiteStmt stmt(stmts_, handle_, "SELECT count() FROM folder_channels WHERE fid = ? AND cid = ?");
    stmt.bind(1, fid);
    stmt.bind(2, cid);
    return stmt.next_row() && stmt.column_int64(0) != 0;
}

// Stores only name, parent, level and lineage, and the table supplies the rest, the id included.
// Nothing here derives level or lineage, so the caller must pass values that fit the parent.
folder_id_t Zdb::add_folder(const ZdbFolder &folder)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_,
                    "INSERT INTO folders (name, parent_fid, level, lineage) VALUES (?, ?, ?, ?)");
    stmt.bind(1, folder.get_name());
    stmt.bind(2, folder.get_parent_fid());
    stmt.bind(3, folder.get_level());
    stmt.bind(4, folder.get_lineage());
    ZDB_EXPECT_DONE(stmt, "Zdb::add_folder()", "Zdb::add_folder");
    return last_insert_rowid();
}

folder_id_t Zdb::add_folder(folder_id_t parent, const std::string &name)
{
    ZdbLock lock(*this);
    std::string lineage = "/";
    int level = 0;
    ZdbFolder parent_folder;
    // A parent of -1 or one not found gives a top folder with level 0 and lineage "/", though
    // parent is still stored as given. For parent 7 at level 1 with lineage "/3/", the new folder
    // gets level 2 and lineage "/3/7/".
    if (is_valid_id(parent) && get_folder(parent, parent_folder)) {
        level = parent_folder.get_level() + 1;
        lineage = parent_folder.get_lineage() + std::to_string(parent) + "/";
    }
    SQLiteStmt stmt(stmts_, handle_,
                    "INSERT INTO folders (name, parent_fid, level, lineage) VALUES (?, ?, ?, ?)");
    stmt.bind(1, name);
    stmt.bind(2, parent);
    stmt.bind(3, level);
    stmt.bind(4, lineage);
    ZDB_EXPECT_DONE(stmt, "Zdb::add_folder(2)", "Zdb::add_folder");
    return last_insert_rowid();
}

void Zdb::set_expanded(folder_id_t fid, bool expanded)
{
    // An unknown fid changes no row and does not throw.
    update_value("UPDATE folders SET exp = ? WHERE fid = ?", expanded, fid, "Zdb::set_expanded()",
                 "Zdb::set_expanded");
}

void Zdb::rename_folder(folder_id_t fid, const std::string &name)
{
    update_value("UPDATE folders SET name = ? WHERE fid = ?", name, fid, "Zdb::rename_folder()",
                 "Zdb::rename_folder");
}

void Zdb::add_folder_channel_impl(folder_id_t fid, channel_id_t cid)
{
    ZdbLock lock(*this);
    // The current number of links becomes the new link's channel_order, placing it after the
    // others: a folder with 4 links gives it 4.
    int order = folder_channel_count(fid);
    SQLiteStmt stmt(stmts_, handle_,
                    "INSERT INTO folder_channels (fid, cid, channel_order) VALUES (?, ?, ?)");
    stmt.bind(1, fid);
    stmt.bind(2, cid);
    stmt.bind(3, order);
    // An existing link is success and stays as it was.
    int rc = stmt.step();
    if (rc != SQLITE_DONE && rc != SQLITE_CONSTRAINT) {
        throw ZdbException(rc, "Error adding channel to folder", "zdb", __LINE__,
                           "Zdb::add_folder_channel_impl");
    }
}

void Zdb::add_folder_channel(folder_id_t fid, channel_id_t cid)
{
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    // Checking first limits the count refresh to the case where a link is really added.
    if (!is_channel_in_folder(cid, fid)) {
        add_folder_channel_impl(fid, cid);
        refresh_item_count(fid);
    }
    transaction.commit();
}

void Zdb::add_folder_channels(folder_id_t fid, const std::vector<channel_id_t> &cids)
{
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    int order = folder_channel_count(fid);
    for (channel_id_t cid : cids) {
        SQLiteStmt stmt(stmts_, handle_,
                        "INSERT INTO folder_channels (fid, cid, channel_order) VALUES (?, ?, ?)");
        stmt.bind(1, fid);
        stmt.bind(2, cid);
        stmt.bind(3, order);
        const int rc = stmt.step();
        // order grows only when a row was stored, so skipped duplicates leave no gap: with 2 links
        // and cids 5, 6, 7 where 6 is already linked, 5 gets order 2 and 7 gets 3.
        if (rc == SQLITE_DONE)
            ++order;
        else if (rc != SQLITE_CONSTRAINT)
            throw ZdbException(rc, "Error adding channel to folder", "zdb", __LINE__,
                               "Zdb::add_folder_channels");
    }
    // Counts are redone once for the whole batch, even when every cid was already linked.
    refresh_item_count(fid);
    transaction.commit();
}

void Zdb::delete_folder(folder_id_t fid, bool delete_channels)
{
    ZdbLock lock(*this);
    // Everything in one transaction, the channel deletions included, so that a failure leaves the folder
    // and its channels as they were.
    ZdbTransaction transaction(*this);
    // Only channels linked directly to this folder go, and only this folder's row is deleted;
    // delete_folder_tree applies this to a whole subtree.
    if (delete_channels) {
        channel_ids_t cids;
        get_channels(fid, cids);
        for (channel_id_t cid : cids) {
            delete_channel_row(cid);
        }
    }
    // The trigger fk_fc_delfolder removes the folder's links.
    SQLiteStmt stmt(stmts_, handle_, "DELETE FROM folders WHERE fid = ?");
    stmt.bind(1, fid);
    int rc = stmt.step();
    if (rc != SQLITE_DONE) {
        // The short constructor records the exception type's own fixed location, not this one.
        throw ZdbException(rc, "Zdb::delete_folder()");
    }
    stmt.finalize();
    refresh_all_folder_counts();
    // The overall item total changes only when channel rows were deleted.
    if (delete_channels) {
        refresh_item_total();
    }
    transaction.commit();
}

void Zdb::delete_folder_tree(folder_id_t fid, bool delete_channels)
{
    ZdbLock lock(*this);
    folder_ids_t fids;
    // The tree, the folder itself included, is read before the transaction opens, so a missing
    // folder throws before anything is deleted.
    get_folder_tree(fid, fids);
    ZdbTransaction transaction(*this);
    // Folders go in ascending id order, each through delete_folder with its own counts refresh.
    for (folder_id_t folder : fids) {
        delete_folder(folder, delete_channels);
    }
    transaction.commit();
}

void Zdb::delete_folder_channels(folder_id_t fid, const channel_ids_t &cids)
{
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    for (channel_id_t cid : cids) {
        SQLiteStmt stmt(stmts_, handle_, "DELETE FROM folder_channels WHERE fid = ? AND cid = ?");
        stmt.bind(1, fid);
        stmt.bind(2, cid);
        // A pair that is not linked deletes nothing and still counts as done.
        ZDB_EXPECT_DONE(stmt, "Zdb::delete_folder_channels()", "Zdb::delete_folder_channels");
    }
    // All folder counts are recomputed once after the loop, not once per channel.
    refresh_all_folder_counts();
    transaction.commit();
}

channel_id_t Zdb::get_sel_cid(folder_id_t fid)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT sel_cid FROM folders WHERE fid = ?");
    stmt.bind(1, fid);
    // -1 both when the folder does not exist and when it has no selection stored.
    if (!stmt.next_row() || stmt.column_is_null(0)) {
        return -1;
    }
    return stmt.column_int64(0);
}

void Zdb::set_sel_cid(folder_id_t fid, channel_id_t cid)
{
    ZdbLock lock(*this);
    // The id -1 stands for the library top, whose selection is kept as a property rather than in a
    // folder row.
    if (!is_valid_id(fid)) {
        set_lib_sel_cid(cid);
        return;
    }
    update_value("UPDATE folders SET sel_cid = ? WHERE fid = ?", cid, fid, "set_sel_cid", "Zdb::set_sel_cid");
}

folder_id_t Zdb::get_cur_fid()
{
    return get_prop_int64(Prop::cur_fid);
}

void Zdb::set_cur_fid(folder_id_t fid)
{
    set_prop_int64(Prop::cur_fid, fid);
}

channel_id_t Zdb::get_lib_sel_cid()
{
    return get_prop_int64(Prop::lib_sel_cid);
}

void Zdb::set_lib_sel_cid(channel_id_t cid)
{
    set_prop_int64(Prop::lib_sel_cid, cid);
}

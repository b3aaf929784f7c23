// Channel operations: reading, adding, updating and deleting rows of `channels`.

#include "model/db/zdb.h"

#include "foundation/url_utils.h"
#include "model/db/zdb_internal.h"
#include "model/db/zdb_transaction.h"
#include "platform/secret_store.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A channel's address as it is stored, and the login and protected password it carried.
struct StoredAddress {
    std::string url;
    std::optional<std::string> login;
    std::optional<std::string> password;
};

// Throws SecretStoreError when the password cannot be protected (no key can be made): the address is
// then not stored at all rather than stored with its password in the clear.
StoredAddress storedAddress(std::string url)
{
    StoredAddress stored;
    std::optional<UrlCredentials> credentials = takeUrlCredentials(url);
    stored.url = std::move(url);
    if (credentials) {
        stored.login = std::move(credentials->user);
        stored.password = zandrel::platform::protectSecret(credentials->password);
    }
    return stored;
}

std::string storedPassword(const std::string &password)
{
    return password.empty() || zandrel::platform::isProtectedSecret(password)
               ? password
               : zandrel::platform::protectSecret(password);
}

} // namespace

int Zdb::channel_count()
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::channel_count");
    SQLiteStmt stmt(stmts_, handle_, "SELECT count() FROM channels");
    return stmt.next_row() ? stmt.column_int(0) : 0;
}

int Zdb::get_all_channels(channel_ids_t &ids)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_all_channels(channel_ids_t&)");
    // The ids come from the index that holds them, not from the rows: a scan of the table would read every
    // row's page, as large as its document (a refresh of the whole library starts with this read).
    static const std::string sql = std::string("SELECT cid FROM channels INDEXED BY ") + channels_tail_index;
    SQLiteStmt stmt(stmts_, handle_, sql);
    int rows = 0;
    while (stmt.next_row()) {
        ids.insert(stmt.column_int64(0));
        ++rows;
    }
    return rows;
}

int Zdb::get_all_channels(ZdbChannels &channels)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_all_channels(ZdbChannels&)");
    SQLiteStmt stmt(stmts_, handle_, std::string("SELECT ") + ZdbChannel::columns() + " FROM channels");
    return read_records(stmt, channels);
}

bool Zdb::read_channel(const std::string &sql, channel_id_t cid, ZdbChannel &channel)
{
    SQLiteStmt stmt(stmts_, handle_, sql);
    stmt.bind(1, cid);
    return read_record(stmt, channel);
}

bool Zdb::get_channel(channel_id_t cid, ZdbChannel &channel)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_channel");
    static const std::string sql =
        std::string("SELECT ") + ZdbChannel::columns() + " FROM channels WHERE cid = ?";
    return read_channel(sql, cid, channel);
}

bool Zdb::get_channel_without_raw(channel_id_t cid, ZdbChannel &channel)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_channel");
    // The columns stored after the document come from their index: a read of them in the row would walk
    // every overflow page of the document first.
    static const std::string sql = std::string("SELECT ") + ZdbChannel::columns_without_raw() +
                                   " FROM channels AS c, channels AS t INDEXED BY " + channels_tail_index +
                                   " WHERE c.cid = ?1 AND t.cid = ?1";
    return read_channel(sql, cid, channel);
}

int Zdb::get_channels_without_raw(const std::vector<channel_id_t> &cids, ZdbChannels &channels)
{
    ZdbLock lock(*this);
    if (cids.size() > channel_batch_limit) {
        throw std::invalid_argument("Zdb::get_channels_without_raw");
    }
    // One statement of a fixed shape (kept in the statement cache); the places not used are bound to an id
    // no row has.
    static const std::string sql = [] {
        std::string text = std::string("SELECT ") + ZdbChannel::columns_without_raw() +
                           " FROM channels AS c, channels AS t INDEXED BY " + channels_tail_index +
                           " WHERE c.cid IN (?";
        for (std::size_t i = 1; i < channel_batch_limit; ++i) {
            text += ", ?";
        }
        return text + ") AND t.cid = c.cid ORDER BY c.cid";
    }();
    SQLiteStmt stmt(stmts_, handle_, sql);
    for (std::size_t i = 0; i < channel_batch_limit; ++i) {
        stmt.bind(static_cast<int>(i + 1), i < cids.size() ? cids[i] : channel_id_t{-1});
    }
    return read_records(stmt, channels);
}

std::string Zdb::get_channel_raw(channel_id_t cid)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT raw FROM channels WHERE cid = ?");
    stmt.bind(1, cid);
    return stmt.next_row() ? stmt.column_string(0) : std::string();
}

bool Zdb::channel_exists(channel_id_t cid)
{
    ZdbLock lock(*this);
    SQLiteStmt stmt(stmts_, handle_, "SELECT 1 FROM channels WHERE cid = ?");
    stmt.bind(1, cid);
    return stmt.next_row();
}

namespace {

// A channel whose cache was never counted is counted in the same read; nothing is stored. The cached counts
// come from the index that holds them (in the order of the channels' ids), not from the rows with their
// documents.
const std::string &channel_counts_sql()
{
    static const std::string sql =
        std::string("SELECT cid, CASE WHEN num_items >= 0 THEN num_items ELSE (SELECT count() "
                    "FROM items WHERE items.cid = channels.cid AND items.deleted = 0) END "
                    "FROM channels INDEXED BY ") +
        channels_tail_index;
    return sql;
}

} // namespace

int Zdb::get_channel_counts(std::map<channel_id_t, int> &counts)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_channel_counts");
    SQLiteStmt stmt(stmts_, handle_, channel_counts_sql());
    int rows = 0;
    while (stmt.next_row()) {
        counts[stmt.column_int64(0)] = stmt.column_int(1);
        ++rows;
    }
    return rows;
}

int Zdb::get_channel_counts(std::vector<std::pair<channel_id_t, int>> &counts)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::get_channel_counts");
    SQLiteStmt stmt(stmts_, handle_, channel_counts_sql());
    int rows = 0;
    while (stmt.next_row()) {
        counts.emplace_back(stmt.column_int64(0), stmt.column_int(1));
        ++rows;
    }
    // The index gives them in order; sorted all the same should a plan ever read them otherwise.
    if (!std::is_sorted(counts.begin(), counts.end()))
        std::sort(counts.begin(), counts.end());
    return rows;
}

int Zdb::get_channels(folder_id_t fid, channel_ids_t &ids)
{
    ZdbLock lock(*this);
    if (!is_valid_id(fid)) {
        return get_all_channels(ids);
    }
    ZDB_PROFILE("Zdb::get_channels(folder_id_t, channel_ids_t&)");
    // The channel's presence is looked up in the index that holds its id, not in its row: a library's rows
    // are as large as their documents, and the tree reads every folder's channels when it is filled.
    static const std::string sql =
        std::string("SELECT channels.cid FROM folder_channels, channels INDEXED BY ") + channels_tail_index +
        " WHERE folder_channels.cid = channels.cid AND folder_channels.fid = ?";
    SQLiteStmt stmt(stmts_, handle_, sql);
    stmt.bind(1, fid);
    int rows = 0;
    while (stmt.next_row()) {
        ids.insert(stmt.column_int64(0));
        ++rows;
    }
    return rows;
}

channel_id_t Zdb::add_new_channel(const std::string &name, const std::string &url)
{
    ZdbLock lock(*this);
    // A new channel holds no items (channel ids are never used twice), so its count is stored as 0: its
    // first refresh moves it by the items it adds instead of counting them under the write lock.
    const StoredAddress address = storedAddress(url);
    if (address.login) {
        SQLiteStmt stmt(
            stmts_, handle_,
            "INSERT INTO channels (name, url, login, password, num_items) VALUES (?, ?, ?, ?, 0)");
        stmt.bind(1, name);
        stmt.bind(2, address.url);
        stmt.bind(3, *address.login);
        stmt.bind(4, *address.password);
        ZDB_EXPECT_DONE(stmt, "Unable to add new channel to database", "Zdb::add_new_channel");
        return last_insert_rowid();
    }
    SQLiteStmt stmt(stmts_, handle_, "INSERT INTO channels (name, url, num_items) VALUES (?, ?, 0)");
    stmt.bind(1, name);
    stmt.bind(2, address.url);
    ZDB_EXPECT_DONE(stmt, "Unable to add new channel to database", "Zdb::add_new_channel");
    return last_insert_rowid();
}

channel_id_t Zdb::add_channel(ZdbChannel &channel)
{
    if (channel.get_url().empty()) {
        throw std::invalid_argument("Attempt to add channel with no URL");
    }
    // The record itself takes the address as stored, so that no copy of it keeps the password in the clear.
    StoredAddress address = storedAddress(channel.get_url());
    channel.set_url(address.url);
    if (address.login) {
        channel.set_login(*address.login);
        channel.set_stored_password(*address.password);
    }
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    channel_id_t cid = add_new_channel(channel.get_name(), channel.get_url());
    channel.set_cid(cid);
    update(channel);
    transaction.commit();
    return cid;
}

void Zdb::update(const ZdbChannel &channel)
{
    ZdbLock lock(*this);
    ZDB_PROFILE("Zdb::update");
    SQLiteStmt stmt(stmts_, handle_,
                    "UPDATE channels SET name = ?, name_prot = ?, descr = ?, url = ?, site_url = ?, "
                    "logo_url = ?, logo = ?, data = ?, type = ?, rating = ?, published = ?, updated = ?, "
                    "accessed = ?, access_count = ?, interval = ?, ignore_interval = ?, keep = ?, "
                    "icon_url = ?, icon_index = ?, icon = ?, etag = ?, last_mod = ?, status = ?, raw = ?, "
                    "sortcol = ?, sortord = ?, login = ?, password = ?, charset = ?, icon_mime_type = ? "
                    "WHERE cid = ?");
    const StoredAddress address = storedAddress(channel.get_url());
    int p = 1;
    stmt.bind(p++, channel.get_name());
    stmt.bind_bool(p++, channel.get_name_prot());
    stmt.bind(p++, channel.get_descr());
    stmt.bind(p++, address.url);
    stmt.bind(p++, channel.get_site_url());
    stmt.bind(p++, channel.get_logo_url());
    stmt.bind(p++, channel.logo());
    stmt.bind(p++, channel.get_data());
    stmt.bind(p++, channel.get_type());
    stmt.bind(p++, channel.get_rating());
    // A feed without a publication time is taken as published when it was last updated.
    stmt.bind_time(p++, channel.get_published() != -1 ? channel.get_published() : channel.get_updated());
    stmt.bind_time(p++, channel.get_updated());
    stmt.bind_time(p++, channel.get_accessed());
    stmt.bind(p++, channel.get_access_count());
    stmt.bind(p++, channel.get_interval());
    stmt.bind_bool(p++, channel.get_ignore_interval());
    stmt.bind(p++, channel.get_keep());
    stmt.bind(p++, channel.get_icon_url());
    stmt.bind(p++, channel.get_icon_index());
    stmt.bind(p++, channel.icon());
    stmt.bind(p++, channel.get_etag());
    stmt.bind(p++, channel.get_last_mod());
    stmt.bind(p++, channel.get_status());
    stmt.bind(p++, channel.get_raw());
    stmt.bind(p++, channel.get_sortcol());
    stmt.bind(p++, channel.get_sortord());
    stmt.bind(p++, address.login.value_or(channel.get_login()));
    // The password never reaches the file in plain text (an empty one stays empty); one already protected
    // is stored as it is, without asking for the key.
    stmt.bind(p++, address.password ? *address.password : storedPassword(channel.get_stored_password()));
    stmt.bind(p++, channel.get_charset());
    stmt.bind(p++, channel.get_icon_mime_type());
    stmt.bind(p++, channel.get_cid());
    ZDB_EXPECT_DONE(stmt, "Zdb::update()", "Zdb::update");
}

void Zdb::delete_channel_row(channel_id_t cid)
{
    // The trigger fk_fc_delchannel removes the channel's items and folder links with it.
    SQLiteStmt stmt(stmts_, handle_, "DELETE FROM channels WHERE cid = ?");
    stmt.bind(1, cid);
    ZDB_EXPECT_DONE(stmt, "Zdb::delete_channel()", "Zdb::delete_channel");
}

void Zdb::delete_channel(channel_id_t cid)
{
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    delete_channel_row(cid);
    refresh_all_folder_counts();
    refresh_item_total();
    transaction.commit();
}

void Zdb::delete_channels(const channel_ids_t &ids)
{
    ZdbLock lock(*this);
    ZdbTransaction transaction(*this);
    for (channel_id_t cid : ids) {
        delete_channel_row(cid);
    }
    // One recount after all rows are gone; each is a single statement over every folder.
    refresh_all_folder_counts();
    refresh_item_total();
    transaction.commit();
}

int Zdb::move_url_credentials()
{
    ZdbLock lock(*this);
    std::vector<std::pair<channel_id_t, std::string>> found;
    {
        SQLiteStmt stmt(stmts_, handle_, "SELECT cid, url FROM channels WHERE instr(url, '@') > 0");
        while (stmt.next_row()) {
            std::string url = stmt.column_string(1);
            if (takeUrlCredentials(url))
                found.emplace_back(stmt.column_int64(0), stmt.column_string(1));
        }
    }
    if (found.empty())
        return 0;
    ZdbTransaction transaction(*this);
    int moved = 0;
    for (const auto &[cid, url] : found) {
        StoredAddress address;
        try {
            address = storedAddress(url);
        } catch (const zandrel::platform::SecretStoreError &) {
            continue;
        }
        SQLiteStmt stmt(stmts_, handle_,
                        "UPDATE channels SET url = ?, login = ?, password = ? WHERE cid = ?");
        stmt.bind(1, address.url);
        stmt.bind(2, *address.login);
        stmt.bind(3, *address.password);
        stmt.bind(4, cid);
        ZDB_EXPECT_DONE(stmt, "Zdb::move_url_credentials()", "Zdb::move_url_credentials");
        ++moved;
    }
    transaction.commit();
    return moved;
}

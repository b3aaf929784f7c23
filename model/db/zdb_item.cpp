/*
 * Maps the item record to the items table: a column list and row reader in the table's order,
 * INSERT text for one or many rows with the binding of one item's parameters, and a bounds-checked
 * lookup of column names. The insert leaves iid and new to the table, so it binds 17 values where
 * read takes 19.
 */
#include "model/db/zdb_item.h"

#include "foundation/time_stamp.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace {

// Same names and order as columns(), so an index picks the same field in both: index 10 is "time".
constexpr std::array<const char *, item_column_count> item_columns{
    "iid",    "cid",          "title",         "subtitle", "uid",     "author_name", "author_email",
    "url",    "comments_url", "comments_feed", "time",     "visited", "deleted",     "locked",
    "rating", "score",        "encl_url",      "encl_loc", "new"};

} // namespace

ZdbItem::ZdbItem(channel_id_t cid, std::string title, std::string subtitle, std::string url, std::time_t time)
    : cid_(cid), title_(std::move(title)), subtitle_(std::move(subtitle)), url_(std::move(url)), time_(time)
{
}

void ZdbItem::swap(ZdbItem &other) noexcept
{
    std::swap(*this, other);
}

const char *ZdbItem::columns()
{
    return "iid, cid, title, subtitle, uid, author_name, author_email, url, comments_url, comments_feed, "
           "time, visited, deleted, locked, rating, score, encl_url, encl_loc, new";
}

void ZdbItem::read(const SQLiteStmt &stmt)
{
    SQLiteRowReader(stmt) >> iid_ >> cid_ >> title_ >> subtitle_ >> uid_ >> author_name_ >> author_email_ >>
        url_ >> comments_url_ >> comments_feed_ >> SQLiteRowReader::time(time_) >> visited_ >> deleted_ >>
        locked_ >> rating_ >> score_ >> encl_url_ >> encl_loc_ >> new_;
}

namespace {

constexpr const char *insert_head =
    "INSERT INTO items (cid, title, subtitle, uid, author_name, author_email, url, "
    "comments_url, comments_feed, time, visited, deleted, locked, rating, score, "
    "encl_url, encl_loc) VALUES ";
constexpr const char *insert_row_parameters = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

const char *ZdbItem::insert_sql()
{
    // Built once on first use and kept, so the returned pointer stays valid for the rest of the
    // run.
    static const std::string sql = insert_sql(1);
    return sql.c_str();
}

std::string ZdbItem::insert_sql(int rows)
{
    std::string sql = insert_head;
    // For rows 2 the text is the head, one parameter group, ", " and a second group: 34 parameters
    // in all.
    for (int row = 0; row < rows; ++row) {
        sql += row == 0 ? "" : ", ";
        sql += insert_row_parameters;
    }
    return sql;
}

void ZdbItem::bind_insert(SQLiteStmt &stmt, channel_id_t cid, int first) const
{
    // Binds insert_parameters values from first on, in the column order of insert_head; the second
    // row of a multi-row statement therefore starts at 18.
    int p = first;
    stmt.bind(p++, cid);
    stmt.bind_static(p++, title_);
    stmt.bind_static(p++, subtitle_);
    stmt.bind_static(p++, uid_);
    stmt.bind_static(p++, author_name_);
    stmt.bind_static(p++, author_email_);
    stmt.bind_static(p++, url_);
    stmt.bind_static(p++, comments_url_);
    stmt.bind_static(p++, comments_feed_);
    stmt.bind_time(p++, time_);
    stmt.bind_bool(p++, visited_);
    stmt.bind_bool(p++, deleted_);
    stmt.bind_bool(p++, locked_);
    stmt.bind(p++, rating_);
    stmt.bind(p++, score_);
    stmt.bind_static(p++, encl_url_);
    stmt.bind_static(p++, encl_loc_);
}

std::string ZdbItem::get_time_text() const
{
    return TimeStamp(time_).dbString();
}

const char *item_column_name(int index)
{
    if (index < 0 || index >= item_column_count) {
        throw std::out_of_range("item_column_name");
    }
    return item_columns[static_cast<std::size_t>(index)];
}

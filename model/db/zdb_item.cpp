#include "model/db/zdb_item.h"

#include "foundation/time_stamp.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace {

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
    int c = 0;
    iid_ = stmt.column_int64(c++);
    cid_ = stmt.column_int64(c++);
    title_ = stmt.column_string(c++);
    subtitle_ = stmt.column_string(c++);
    uid_ = stmt.column_string(c++);
    author_name_ = stmt.column_string(c++);
    author_email_ = stmt.column_string(c++);
    url_ = stmt.column_string(c++);
    comments_url_ = stmt.column_string(c++);
    comments_feed_ = stmt.column_string(c++);
    time_ = stmt.column_time(c++);
    visited_ = stmt.column_bool(c++);
    deleted_ = stmt.column_bool(c++);
    locked_ = stmt.column_bool(c++);
    rating_ = stmt.column_int(c++);
    score_ = stmt.column_int(c++);
    encl_url_ = stmt.column_string(c++);
    encl_loc_ = stmt.column_string(c++);
    new_ = stmt.column_bool(c++);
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

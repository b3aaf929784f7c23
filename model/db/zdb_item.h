#pragma once
// One row of the `items` table: a headline of a channel.

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_ids.h"

#include <ctime>
#include <string>
#include <vector>

class ZdbItem {
public:
    ZdbItem() = default;
    ZdbItem(channel_id_t cid, std::string title, std::string subtitle, std::string url, std::time_t time);

    void swap(ZdbItem &other) noexcept;

    // The column list that `read` expects, in its order (the order of the table).
    static const char *columns();
    void read(const SQLiteStmt &stmt);
    // The statement that stores the item as a new row (every column but iid and new, which the table
    // gives), and the binding of its parameters: the channel, then the item's values. Texts are bound
    // without copies: the item must stay unchanged until the statement has stepped.
    // With `rows` items in one statement, each row's parameters follow the previous row's: the item's then
    // begin at `first`.
    static const char *insert_sql();
    static std::string insert_sql(int rows);
    static constexpr int insert_parameters = 17;
    void bind_insert(SQLiteStmt &stmt, channel_id_t cid, int first = 1) const;

    item_id_t get_iid() const { return iid_; }
    channel_id_t get_cid() const { return cid_; }
    const std::string &get_title() const { return title_; }
    const std::string &get_subtitle() const { return subtitle_; }
    void set_subtitle(const std::string &subtitle) { subtitle_ = subtitle; }
    const std::string &get_uid() const { return uid_; }
    void set_uid(const std::string &uid) { uid_ = uid; }
    const std::string &get_author_name() const { return author_name_; }
    void set_author_name(const std::string &name) { author_name_ = name; }
    const std::string &get_author_email() const { return author_email_; }
    void set_author_email(const std::string &email) { author_email_ = email; }
    const std::string &get_url() const { return url_; }
    void set_url(const std::string &url) { url_ = url; }
    const std::string &get_comments_url() const { return comments_url_; }
    void set_comments_url(const std::string &url) { comments_url_ = url; }
    const std::string &get_comments_feed() const { return comments_feed_; }
    void set_comments_feed(const std::string &url) { comments_feed_ = url; }
    std::time_t get_time() const { return time_; }
    void set_time(std::time_t time) { time_ = time; }
    // The time as the stored UTC text; empty for -1.
    std::string get_time_text() const;
    bool get_visited() const { return visited_; }
    void set_visited(bool visited) { visited_ = visited; }
    bool get_deleted() const { return deleted_; }
    void set_deleted(bool deleted) { deleted_ = deleted; }
    bool get_locked() const { return locked_; }
    void set_locked(bool locked) { locked_ = locked; }
    int get_rating() const { return rating_; }
    void set_rating(int rating) { rating_ = rating; }
    int get_score() const { return score_; }
    void set_score(int score) { score_ = score; }
    const std::string &get_encl_url() const { return encl_url_; }
    void set_encl_url(const std::string &url) { encl_url_ = url; }
    const std::string &get_encl_loc() const { return encl_loc_; }
    void set_encl_loc(const std::string &loc) { encl_loc_ = loc; }
    bool get_new() const { return new_; }
    void set_new(bool is_new) { new_ = is_new; }

    bool operator==(const ZdbItem &) const = default;

private:
    item_id_t iid_ = -1;
    channel_id_t cid_ = -1;
    std::string title_;
    std::string subtitle_;
    std::string uid_;
    std::string author_name_;
    std::string author_email_;
    std::string url_;
    std::string comments_url_;
    std::string comments_feed_;
    std::time_t time_ = -1;
    bool visited_ = false;
    bool deleted_ = false;
    bool locked_ = false;
    int rating_ = -1;
    int score_ = -1;
    std::string encl_url_;
    std::string encl_loc_;
    bool new_ = true;
};

inline void swap(ZdbItem &a, ZdbItem &b) noexcept
{
    a.swap(b);
}

using ZdbItems = std::vector<ZdbItem>;

// Column name of item field index 0 ("iid") to 18 ("new"), in the table's order; the sorted item query
// builds its ORDER BY from it. Throws std::out_of_range for any other index, so that nothing but these
// names can reach the SQL text.
const char *item_column_name(int index);
inline constexpr int item_column_count = 19;

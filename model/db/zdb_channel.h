#pragma once
// One row of the `channels` table: a channel as the database, the engine and the views pass it around.

#include "model/db/channel_type.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_ids.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

class ZdbChannel {
public:
    ZdbChannel() = default;
    ZdbChannel(std::string name, std::string descr, std::string url, std::string site_url);

    void swap(ZdbChannel &other) noexcept;

    // The column list that `read` expects, in its order; queries select exactly these columns.
    static const char *columns();
    // The same list with the stored document replaced by NULL (read as empty text), for a query over the
    // row as `c` joined to the index of the columns stored after the document as `t` (Zdb's reads that
    // never touch the document).
    static const char *columns_without_raw();
    // Fills every field from the current row of a statement that selects `columns()`.
    void read(const SQLiteStmt &stmt);

    // Seconds for a history of `days` days (0 for no days). 64-bit: the longest history the properties
    // take, 36,500 days, is more seconds than a 32-bit number holds.
    static std::int64_t keep_from_days(long long days);
    // The longest history a user or a channel file may ask for, in days (100 years).
    static constexpr int max_keep_days = 36500;
    // The history of a channel that names no keep time (a keep of 0 or less), in days.
    static constexpr int default_keep_days = 30;

    channel_id_t get_cid() const { return cid_; }
    void set_cid(channel_id_t cid) { cid_ = cid; }
    const std::string &get_name() const { return name_; }
    // Does nothing while the name is protected: the user fixed it and feeds may not change it.
    void set_name(const std::string &name);
    bool get_name_prot() const { return name_prot_; }
    void set_name_prot(bool prot) { name_prot_ = prot; }
    const std::string &get_descr() const { return descr_; }
    void set_descr(const std::string &descr) { descr_ = descr; }
    const std::string &get_url() const { return url_; }
    void set_url(const std::string &url) { url_ = url; }
    const std::string &get_site_url() const { return site_url_; }
    void set_site_url(const std::string &url) { site_url_ = url; }
    const std::string &get_logo_url() const { return logo_url_; }
    void set_logo_url(const std::string &url) { logo_url_ = url; }
    bool has_logo() const { return !logo_.empty(); }
    const ZdbBytes &logo() const { return logo_; }
    void get_logo(ZdbBytes &bytes) const { bytes = logo_; }
    void set_logo(const ZdbBytes &bytes) { logo_ = bytes; }
    const std::string &get_data() const { return data_; }
    void set_data(const std::string &data) { data_ = data; }
    int get_type() const { return type_; }
    void set_type(int type) { type_ = type; }
    void set_type(ChannelType type) { type_ = static_cast<int>(type); }
    int get_rating() const { return rating_; }
    void set_rating(int rating) { rating_ = rating; }
    std::time_t get_published() const { return published_; }
    void set_published(std::time_t t) { published_ = t; }
    // Feed date texts (RFC 822 style); an unreadable text stores -1.
    void set_published_from_text(const std::string &text);
    std::time_t get_updated() const { return updated_; }
    void set_updated(std::time_t t) { updated_ = t; }
    void set_updated_from_text(const std::string &text);
    std::time_t get_accessed() const { return accessed_; }
    void set_accessed(std::time_t t) { accessed_ = t; }
    int get_access_count() const { return access_count_; }
    void set_access_count(int count) { access_count_ = count; }
    int get_interval() const { return interval_; }
    void set_interval(int seconds) { interval_ = seconds; }
    bool get_ignore_interval() const { return ignore_interval_; }
    void set_ignore_interval(bool ignore) { ignore_interval_ = ignore; }
    std::int64_t get_keep() const { return keep_; }
    void set_keep(std::int64_t seconds) { keep_ = seconds; }
    const std::string &get_icon_url() const { return icon_url_; }
    void set_icon_url(const std::string &url) { icon_url_ = url; }
    int get_icon_index() const { return icon_index_; }
    void set_icon_index(int index) { icon_index_ = index; }
    bool has_icon() const { return !icon_.empty(); }
    const ZdbBytes &icon() const { return icon_; }
    void get_icon(ZdbBytes &bytes) const { bytes = icon_; }
    void set_icon(const ZdbBytes &bytes) { icon_ = bytes; }
    const std::string &get_icon_mime_type() const { return icon_mime_type_; }
    void set_icon_mime_type(const std::string &type) { icon_mime_type_ = type; }
    const std::string &get_etag() const { return etag_; }
    void set_etag(const std::string &etag) { etag_ = etag; }
    const std::string &get_last_mod() const { return last_mod_; }
    void set_last_mod(const std::string &last_mod) { last_mod_ = last_mod; }
    int get_status() const { return status_; }
    void set_status(int status) { status_ = status; }
    void set_status(ChannelStatus status) { status_ = static_cast<int>(status); }
    const std::string &get_raw() const { return raw_; }
    void set_raw(const std::string &raw) { raw_ = raw; }
    void set_raw(std::string &&raw) { raw_ = std::move(raw); }
    const std::string &get_sortcol() const { return sortcol_; }
    void set_sortcol(const std::string &col) { sortcol_ = col; }
    int get_sortord() const { return sortord_; }
    void set_sortord(int ord) { sortord_ = ord; }
    const std::string &get_login() const { return login_; }
    void set_login(const std::string &login) { login_ = login; }
    // The plain password, unprotected at each call: it may wait for the keyring's key (a bounded wait,
    // once per process), so only a transfer that sends it asks for it; rows read for display never do.
    // Empty when there is none or it cannot be read (another user's or a lost key).
    std::string get_password() const;
    // The password as the database holds it (protected, or plain text of an older release, or a password
    // set since and not yet stored); Zdb::update stores it protected.
    const std::string &get_stored_password() const { return password_; }
    void set_password(const std::string &password);
    void set_stored_password(const std::string &stored) { password_ = stored; }
    const std::string &get_charset() const { return charset_; }
    void set_charset(const std::string &charset) { charset_ = charset; }
    // When the favicon and the logo were last asked for (-1: never); a refresh asks again a day later.
    std::time_t get_icon_checked() const { return icon_checked_; }
    void set_icon_checked(std::time_t t) { icon_checked_ = t; }
    std::time_t get_logo_checked() const { return logo_checked_; }
    void set_logo_checked(std::time_t t) { logo_checked_ = t; }

    // The site's root address: scheme, host and one "/" (see the source for the exact rule).
    std::string get_site_root() const;
    // Whether the channel should be downloaded at `now`.
    bool is_due(std::time_t now) const;
    bool is_due() const;

    bool operator==(const ZdbChannel &) const = default;

private:
    channel_id_t cid_ = -1;
    std::string name_;
    bool name_prot_ = false;
    std::string descr_;
    std::string url_;
    std::string site_url_;
    std::string logo_url_;
    ZdbBytes logo_;
    std::string data_;
    int type_ = static_cast<int>(ChannelType::Rss);
    int rating_ = -1;
    std::time_t published_ = -1;
    std::time_t updated_ = -1;
    std::time_t accessed_ = -1;
    int access_count_ = 0;
    int interval_ = -1;
    bool ignore_interval_ = false;
    std::int64_t keep_ = -1;
    std::string icon_url_;
    int icon_index_ = 0;
    ZdbBytes icon_;
    std::string icon_mime_type_;
    std::string etag_;
    std::string last_mod_;
    int status_ = static_cast<int>(ChannelStatus::NotUpdated);
    std::string raw_;
    std::string sortcol_;
    int sortord_ = 1;
    std::string login_;
    std::string password_;
    std::string charset_;
    std::time_t icon_checked_ = -1;
    std::time_t logo_checked_ = -1;
};

inline void swap(ZdbChannel &a, ZdbChannel &b) noexcept
{
    a.swap(b);
}

using ZdbChannels = std::vector<ZdbChannel>;

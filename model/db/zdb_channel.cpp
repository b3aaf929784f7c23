#include "model/db/zdb_channel.h"

#include "foundation/feed_date.h"
#include "platform/secret_store.h"

#include <limits>
#include <utility>

ZdbChannel::ZdbChannel(std::string name, std::string descr, std::string url, std::string site_url)
    : name_(std::move(name)), descr_(std::move(descr)), url_(std::move(url)), site_url_(std::move(site_url))
{
}

void ZdbChannel::swap(ZdbChannel &other) noexcept
{
    std::swap(*this, other);
}

const char *ZdbChannel::columns()
{
    return "cid, name, name_prot, descr, url, site_url, logo_url, logo, data, type, rating, published, "
           "updated, accessed, access_count, interval, ignore_interval, keep, icon_url, icon_index, icon, "
           "icon_mime_type, etag, last_mod, status, raw, sortcol, sortord, login, password, charset, "
           "icon_checked, logo_checked";
}

const char *ZdbChannel::columns_without_raw()
{
    // c: the row, read only up to the document; t: the index of the columns stored after it.
    return "c.cid, c.name, c.name_prot, c.descr, c.url, c.site_url, c.logo_url, c.logo, c.data, c.type, "
           "c.rating, c.published, c.updated, c.accessed, c.access_count, c.interval, t.ignore_interval, "
           "c.keep, c.icon_url, c.icon_index, c.icon, t.icon_mime_type, c.etag, c.last_mod, c.status, NULL, "
           "t.sortcol, t.sortord, t.login, t.password, t.charset, t.icon_checked, t.logo_checked";
}

void ZdbChannel::read(const SQLiteStmt &stmt)
{
    SQLiteRowReader row(stmt);
    row >> cid_ >> name_ >> name_prot_ >> descr_ >> url_ >> site_url_ >> logo_url_ >> logo_ >> data_;
    type_ = static_cast<int>(toChannelType(row.next_int()));
    row >> rating_ >> SQLiteRowReader::time(published_) >> SQLiteRowReader::time(updated_) >>
        SQLiteRowReader::time(accessed_) >> access_count_ >> interval_ >> ignore_interval_ >> keep_ >>
        icon_url_ >> icon_index_ >> icon_ >> icon_mime_type_ >> etag_ >> last_mod_ >> status_ >> raw_ >>
        sortcol_ >> sortord_ >> login_;
    // Kept as stored: a row read for the tree, the list or the page never asks for the key.
    password_ = row.next_string();
    row >> charset_ >> SQLiteRowReader::time(icon_checked_) >> SQLiteRowReader::time(logo_checked_);
}

std::string ZdbChannel::get_password() const
{
    // Older releases stored the password as plain text; the secret layer reads both forms. A protected
    // value that cannot be decrypted (the user's key is lost) reads as no password, never as garbage.
    return zandrel::platform::unprotectSecret(password_).value_or(std::string());
}

void ZdbChannel::set_password(const std::string &password)
{
    // Plain text is protected when it is stored; a typed password that looks like a protected value is
    // protected at once, so that it is never read back as one.
    password_ = zandrel::platform::isProtectedSecret(password) ? zandrel::platform::protectSecret(password)
                                                               : password;
}

std::int64_t ZdbChannel::keep_from_days(long long days)
{
    constexpr std::int64_t seconds_per_day = 86400;
    if (days <= 0) {
        return 0;
    }
    if (days > std::numeric_limits<std::int64_t>::max() / seconds_per_day) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return days * seconds_per_day;
}

void ZdbChannel::set_name(const std::string &name)
{
    if (!name_prot_) {
        name_ = name;
    }
}

void ZdbChannel::set_published_from_text(const std::string &text)
{
    published_ = Rfc822Date(text).toTime();
}

void ZdbChannel::set_updated_from_text(const std::string &text)
{
    updated_ = Rfc822Date(text).toTime();
}

std::string ZdbChannel::get_site_root() const
{
    const std::string &address = site_url_.empty() ? url_ : site_url_;
    if (address.empty() || address.back() == '/') {
        return address;
    }
    std::string::size_type start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::string::size_type slash = address.find('/', start);
    if (slash == std::string::npos) {
        return address + "/";
    }
    return address.substr(0, slash + 1);
}

bool ZdbChannel::is_due(std::time_t now) const
{
    if (updated_ == -1 || interval_ == -1 || ignore_interval_) {
        return true;
    }
    // 64-bit times: updated + interval cannot overflow for any stored value.
    std::time_t next = updated_ + interval_;
    if (next < 0 || now < 0) {
        return false;
    }
    return next - now < 0;
}

bool ZdbChannel::is_due() const
{
    return is_due(std::time(nullptr));
}

#pragma once
// The headlines the mini ticker shows, and the text form in which they travel to and from the ticker
// window: one "Key: value" line per field, each ended by a line feed, and a line "%%" after each record.
//
//   CID: 12
//   IID: 4711
//   Title: Some headline
//   URL: https://example.org/4711
//   Visited: No
//   %%
//
// Reading skips empty lines, lines starting with "#", lines without ": " and unknown keys; a field given
// twice keeps its last value. Writing never lets a field's value spill onto a line of its own: line
// breaks in a title become blanks and are dropped from a URL, so feed text cannot add or end records.
#include "model/db/zdb_ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One headline: the channel that holds it, its id in the database (its identity), title, link and
// whether the user has opened it.
class ZdbItem;

class TickerItem {
public:
    TickerItem() = default;
    TickerItem(channel_id_t channelId, item_id_t itemId, std::string title, std::string url, bool visited)
        : channelId_(channelId), itemId_(itemId), title_(std::move(title)), url_(std::move(url)),
          visited_(visited)
    {
    }
    // The item's channel, id, title, link and visited flag.
    explicit TickerItem(const ZdbItem &item);

    channel_id_t channelId() const { return channelId_; }
    void setChannelId(channel_id_t channelId) { channelId_ = channelId; }
    item_id_t itemId() const { return itemId_; }
    void setItemId(item_id_t itemId) { itemId_ = itemId; }
    const std::string &title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string &url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    bool visited() const { return visited_; }
    void setVisited(bool visited) { visited_ = visited; }

    bool operator==(const TickerItem &) const = default;

private:
    channel_id_t channelId_ = invalid_id;
    item_id_t itemId_ = invalid_id;
    std::string title_;
    std::string url_;
    bool visited_ = false;
};

// The identity of a headline, for taking it off the ticker.
class TickerItemId {
public:
    TickerItemId() = default;
    explicit TickerItemId(item_id_t itemId) : itemId_(itemId) {}

    item_id_t itemId() const { return itemId_; }

    bool operator==(const TickerItemId &) const = default;

private:
    item_id_t itemId_ = invalid_id;
};

// Walks a text line by line, as the readers below consume it. A line ends at a line feed, which is not
// part of it; the text after the last line feed is a last line when it is not empty.
class TickerTextReader {
public:
    explicit TickerTextReader(std::string_view text) : text_(text) {}

    // False once every line has been taken.
    bool good() const { return pos_ < text_.size(); }
    // The next line; false when there is none.
    bool nextLine(std::string_view &line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Appends one record in the text form to out.
void writeTickerRecord(std::string &out, const TickerItem &item);
void writeTickerRecord(std::string &out, const TickerItemId &id);

// The whole list: its records one after the other; an empty list gives an empty text.
std::string writeTickerItems(const std::vector<TickerItem> &items);
std::string writeTickerItemIds(const std::vector<TickerItemId> &ids);
std::string writeTickerItem(const TickerItem &item);

// Reads one record from a default value on, up to and including its "%%" line or the end of the text.
// True when the record was ended by "%%"; otherwise item holds the fields seen up to the end.
bool readTickerRecord(TickerTextReader &reader, TickerItem &item);
bool readTickerRecord(TickerTextReader &reader, TickerItemId &id);

// One element per record that is ended by "%%"; an unfinished record at the end gives nothing.
std::vector<TickerItem> readTickerItems(std::string_view text);
std::vector<TickerItemId> readTickerItemIds(std::string_view text);
// The first record of the text, finished or not.
TickerItem readTickerItem(std::string_view text);

// Reads a signed decimal number as the text form writes it and as older writers may have: leading
// blanks and one sign allowed, reading stops at the first other character, no digits give 0, and a
// value beyond the 64-bit range gives the nearest limit.
std::int64_t parseTickerNumber(std::string_view text);

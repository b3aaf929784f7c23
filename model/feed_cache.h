#pragma once
// The older model's cached items and item history: each channel's FeedCache of FeedItems from the
// content file "ZandrelContent.xml", and the FeedHistory of item digests (ItemHash) from the history file
// "ZandrelHistory.xml". Read once, when an older library is converted into the database.

#include "model/xml_persist.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class FeedItem : public IXmlPersist {
public:
    const char *elementName() const override { return "FeedItem"; }
    void readAttributes(xmlTextReader *reader) override;
    // The children "title", "subtitle" and "uri", strictly in this order; the subtitle's relative links
    // are then made absolute against the site root of the uri.
    void readChildren(xmlTextReader *reader) override;

    std::int64_t getId() const { return id_; }
    const std::string &getName() const { return name_; }
    const std::string &getTitle() const { return title_; }
    // HTML text.
    const std::string &getSubtitle() const { return subtitle_; }
    const std::string &getUri() const { return uri_; }
    bool isVisited() const { return visited_; }
    // Seconds since 1970, 32-bit as stored.
    std::int32_t getTime() const { return time_; }
    bool isLocked() const { return locked_; }

private:
    std::int64_t id_ = 0;
    std::string name_;
    std::string title_;
    std::string subtitle_;
    std::string uri_;
    std::int32_t time_ = 0;
    bool visited_ = false;
    bool locked_ = false;
};

class FeedCache : public IXmlPersist {
public:
    const char *elementName() const override { return "FeedCache"; }
    void readAttributes(xmlTextReader *reader) override;
    // The "FeedItem" children up to the cache's own end tag; other elements are passed over.
    void readChildren(xmlTextReader *reader) override;

    std::int32_t getChannelId() const { return channelId_; }
    void setChannelId(std::int32_t id) { channelId_ = id; }
    std::size_t getItemCount() const { return items_.size(); }
    const FeedItem &getItem(std::size_t index) const { return items_.at(index); }

private:
    std::vector<FeedItem> items_;
    std::int32_t channelId_ = 0;
};

// A 20-byte item digest, stored as its Base64 text.
class ItemHash : public IXmlPersist {
public:
    using Digest = std::array<unsigned char, 20>;

    const char *elementName() const override { return "ItemHash"; }
    void readChildren(xmlTextReader *reader) override;

    // False when the element's text was empty or not a complete padded Base64 text; such a digest is
    // not kept in a history.
    bool isSet() const { return set_; }
    const Digest &digest() const { return digest_; }
    // 40 lower-case hexadecimal digits, high nibble first.
    std::string toHexString() const;

    friend bool operator<(const ItemHash &a, const ItemHash &b) { return a.digest_ < b.digest_; }

private:
    Digest digest_{};
    bool set_ = false;
};

// An ordered set of digests (no duplicates).
class FeedHistory : public IXmlPersist {
public:
    const char *elementName() const override { return "FeedHistory"; }
    // The "ItemHash" children up to the end tag "FeedHistory". Logs "%d history entries read.".
    void readChildren(xmlTextReader *reader) override;

    void clear() { hashes_.clear(); }
    std::size_t size() const { return hashes_.size(); }
    std::set<ItemHash>::const_iterator begin() const { return hashes_.begin(); }
    std::set<ItemHash>::const_iterator end() const { return hashes_.end(); }

private:
    std::set<ItemHash> hashes_;
};

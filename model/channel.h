#pragma once
// The older channel model: one object per channel element of the library file "ZandrelLibrary.xml".
// Read only to convert an older library into the database; nothing changes or writes these objects.
//
// Channel is the base; LocalChannel (a feed kept in a local file), NetChannel (a feed fetched over HTTP,
// with the validators of its last download) and QelChannel (a page scraped through a PARSEDEF, with its
// logo) derive from it.

#include "model/feed_cache.h"
#include "model/xml_persist.h"

#include <cstdint>
#include <string>
#include <vector>

class Channel : public IXmlPersist {
public:
    Channel() = default;
    const char *elementName() const override { return "Channel"; }
    void readAttributes(xmlTextReader *reader) override;
    // Reads the channel from its element; the reader stands on the start tag. The element's content is
    // left to the caller's loop, except where a subclass reads it.
    virtual void readEntry(xmlTextReader *reader);

    std::int32_t getId() const { return id_; }
    virtual std::string getUri() const { return uri_; }
    // siteuri, or uri when there is none.
    std::string getSiteUri() const { return siteuri_.empty() ? uri_ : siteuri_; }
    std::int32_t getRating() const { return rating_; }
    // Takes a copy of the cache; throws std::invalid_argument "Channel::setCache" when the cache belongs
    // to another channel id.
    void setCache(const FeedCache &cache);
    const FeedCache &getCache() const { return cache_; }
    const std::string &getLogoUri() const { return logouri_; }
    const std::string &getName() const { return name_; }
    const std::string &getDescription() const { return description_; }
    std::int32_t getLastPubDate() const { return lastpubdate_; }
    std::int32_t getLastUpdateTime() const { return lastUpdateTime_; }
    std::size_t getItemCount() const { return cache_.getItemCount(); }
    const FeedItem &getItem(std::size_t index) const { return cache_.getItem(index); }
    std::int32_t getFeedType() const { return feedtype_; }
    std::int32_t getInterval() const { return interval_; }
    std::int32_t getHistoryTime() const { return historyTime_; }
    bool isNameProtected() const { return nameProtected_; }

protected:
    std::int32_t feedtype_ = 4;

private:
    std::int32_t id_ = -1;
    std::int32_t rating_ = 0;
    std::string uri_;
    std::string siteuri_;
    std::string logouri_;
    FeedCache cache_;
    std::string name_;
    std::string description_;
    std::int32_t lastpubdate_ = -1;
    std::int32_t lastUpdateTime_ = -1;
    std::int32_t interval_ = -1;
    std::int32_t historyTime_ = -1;
    bool nameProtected_ = false;
};

class LocalChannel : public Channel {
public:
    const char *elementName() const override { return "LocalChannel"; }
    void readAttributes(xmlTextReader *reader) override;
    // The local file's name.
    std::string getUri() const override { return filename_; }

private:
    std::string filename_;
};

// An object fetched over the network, with the validators of its last download.
class INetObject {
public:
    virtual ~INetObject() = default;
    virtual void setLastModified(const std::string &value) = 0;
    virtual void setETag(const std::string &value) = 0;
    virtual const std::string &getLastModified() const = 0;
    virtual const std::string &getETag() const = 0;
    virtual std::string getUrl() const = 0;
};

class NetObjectBase : public INetObject {
public:
    void setLastModified(const std::string &value) override { lastModified_ = value; }
    void setETag(const std::string &value) override { etag_ = value; }
    const std::string &getLastModified() const override { return lastModified_; }
    const std::string &getETag() const override { return etag_; }

private:
    std::string lastModified_;
    std::string etag_;
};

class NetChannel : public Channel, public NetObjectBase {
public:
    const char *elementName() const override { return "NetChannel"; }
    void readAttributes(xmlTextReader *reader) override;
    std::string getUrl() const override { return Channel::getUri(); }
};

// A scraped page: its element holds its attributes, a CDATA section with the PARSEDEF document and a
// "logodata" element with the logo bitmap in Base64.
class QelChannel : public NetChannel {
public:
    QelChannel() { feedtype_ = 3; }
    const char *elementName() const override { return "QelChannel"; }
    void readAttributes(xmlTextReader *reader) override;
    void readEntry(xmlTextReader *reader) override;

    const std::string &getCharset() const { return charset_; }
    // The PARSEDEF document (UTF-8 text as stored).
    const std::string &getData() const { return data_; }
    const std::vector<unsigned char> &getLogo() const { return logo_; }

private:
    std::string charset_;
    std::string data_;
    std::vector<unsigned char> logo_;
};

#include "model/feed_cache.h"

#include "foundation/base64.h"
#include "foundation/log_file.h"
#include "foundation/ustring.h"
#include "model/relative_links.h"

#include <algorithm>

void FeedItem::readAttributes(xmlTextReader *reader)
{
    readInt64Attribute(reader, "id", id_, 0);
    readWideStringAttribute(reader, "name", name_);
    readIntAttribute(reader, "time", time_, 0);
    readBoolAttribute(reader, "visited", visited_, false);
    readBoolAttribute(reader, "locked", locked_, false);
}

void FeedItem::readChildren(xmlTextReader *reader)
{
    readWideTextElement(reader, "title", title_);
    readWideTextElement(reader, "subtitle", subtitle_);
    readTextElement(reader, "uri", uri_);
    // The shared link fixing: quoted href and src values inside tags, resolved against the site root,
    // with unsafe schemes removed.
    subtitle_ = fixRelativeLinks(subtitle_, uri_);
}

void FeedCache::readAttributes(xmlTextReader *reader)
{
    readIntAttribute(reader, "ChannelId", channelId_, 0);
}

void FeedCache::readChildren(xmlTextReader *reader)
{
    std::vector<FeedItem> items;
    if (!isEmptyElement(reader)) {
        // A failed read throws: a damaged content file must not pass for a shorter cache.
        while (readNode(reader) == 1 && !isEndElement(reader)) {
            if (nodeType(reader) != xmlNodeElement)
                continue;
            FeedItem item;
            if (item.isElement(reader)) {
                item.read(reader);
                items.push_back(std::move(item));
            }
        }
    }
    items_ = std::move(items);
}

void ItemHash::readChildren(xmlTextReader *reader)
{
    set_ = false;
    digest_.fill(0);
    if (isEmptyElement(reader))
        return;
    std::string text;
    readText(reader, elementName(), text);
    if (text.empty())
        return;
    std::string bytes;
    // Only a text that ends with its "=" padding carries a digest.
    if (base64Decode(text, bytes) != kBase64Ended)
        return;
    std::copy_n(bytes.begin(), std::min(bytes.size(), digest_.size()), digest_.begin());
    set_ = true;
}

std::string ItemHash::toHexString() const
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest_.size() * 2);
    for (unsigned char byte : digest_) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

void FeedHistory::readChildren(xmlTextReader *reader)
{
    hashes_.clear();
    // An empty <FeedHistory/> has no end tag: reading on would take the nodes that follow it.
    if (!isEmptyElement(reader)) {
        while (readNode(reader) == 1 && !isEndElement(reader)) {
            if (nodeType(reader) != xmlNodeElement)
                continue;
            ItemHash hash;
            if (hash.isElement(reader)) {
                hash.read(reader);
                if (hash.isSet())
                    hashes_.insert(hash);
            }
        }
    }
    if (LogFile *log = LogFile::instance())
        log->log("%d history entries read.", static_cast<int>(hashes_.size()));
}

/*
 * Reads the older library's channel elements through an xmlTextReader. Each readAttributes reads
 * its base class's attributes before its own, and readEntry reads the attributes. Only
 * QelChannel's readEntry goes into the element's content, taking the first CDATA section as its
 * PARSEDEF and the Base64 "logodata" element as its logo bytes.
 */
#include "model/channel.h"

#include "foundation/base64.h"

#include <stdexcept>

void Channel::readAttributes(xmlTextReader *reader)
{
    readIntAttribute(reader, "id", id_, 0);
    // The cache takes the id just read, so setCache afterwards accepts only a cache of this
    // channel.
    cache_.setChannelId(id_);
    readIntAttribute(reader, "rating", rating_, 0);
    readStringAttribute(reader, "uri", uri_);
    readStringAttribute(reader, "siteuri", siteuri_);
    readStringAttribute(reader, "logouri", logouri_);
    readWideStringAttribute(reader, "name", name_);
    readWideStringAttribute(reader, "description", description_);
    readIntAttribute(reader, "lastpubdate", lastpubdate_, 0);
    readIntAttribute(reader, "lastUpdateTime", lastUpdateTime_, 0);
    readIntAttribute(reader, "feedtype", feedtype_, 0);
    readIntAttribute(reader, "interval", interval_, 0);
    readIntAttribute(reader, "historyTime", historyTime_, 0);
    readBoolAttribute(reader, "nameProtected", nameProtected_, false);
}

void Channel::readEntry(xmlTextReader *reader)
{
    readAttributes(reader);
}

void Channel::setCache(const FeedCache &cache)
{
    if (cache.getChannelId() != id_)
        throw std::invalid_argument("Channel::setCache");
    cache_ = cache;
}

void LocalChannel::readAttributes(xmlTextReader *reader)
{
    Channel::readAttributes(reader);
    readWideStringAttribute(reader, "filename", filename_);
}

void NetChannel::readAttributes(xmlTextReader *reader)
{
    Channel::readAttributes(reader);
    std::string value;
    readStringAttribute(reader, "Last-Modified", value);
    setLastModified(value);
    readStringAttribute(reader, "ETag", value);
    setETag(value);
}

void QelChannel::readAttributes(xmlTextReader *reader)
{
    NetChannel::readAttributes(reader);
    readStringAttribute(reader, "charset", charset_);
}

void QelChannel::readEntry(xmlTextReader *reader)
{
    readAttributes(reader);
    // Cleared first, so a read that finds no content leaves both empty rather than keeping an
    // earlier read's content.
    data_.clear();
    logo_.clear();
    // <QelChannel .../> has no content: the nodes after it belong to the next element.
    if (isEmptyElement(reader))
        return;

    // The PARSEDEF is the first CDATA section before any end tag.
    for (;;) {
        int result = 0;
        try {
            result = readNode(reader);
        } catch (const XmlException &) {
            break; // the logodata read below reports the damage
        }
        // A failed read or an end tag before any CDATA leaves data_ empty.
        if (result != 1 || nodeType(reader) == xmlNodeEndElement)
            break;
        if (nodeType(reader) == xmlNodeCdata) {
            data_ = nodeValue(reader);
            break;
        }
    }

    std::string text;
    readTextElement(reader, "logodata", text);
    std::string bytes;
    // The decoded bytes become the logo; empty text gives an empty logo.
    base64Decode(text, bytes);
    logo_.assign(bytes.begin(), bytes.end());
}

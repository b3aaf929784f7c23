/*
 * Reads an RSS 0.9x or 2.0 document into a channel and its items. parse walks the children of
 * every "channel" element under the root once, keeping each field's first usable element and
 * appending an item built by readItem wherever mayTakeItem allows. The channel's texts, logo,
 * published time and interval are set only after the walk. An absent date falls back to the
 * clock's time, read once per parse.
 */
#include "engine/feed_parser_rss.h"

#include "foundation/feed_date.h"

#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Minutes of a "ttl" as seconds, read as C's atol does and kept within an int.
int ttlSeconds(const std::string &text)
{
    const long long minutes = std::atoll(text.c_str());
    // Clamping to INT_MIN / 60 .. INT_MAX / 60 keeps the multiplication by 60 inside an int. For
    // example, "90" gives 5400, and text that is not a number gives 0.
    return static_cast<int>(std::clamp<long long>(minutes, INT_MIN / 60, INT_MAX / 60) * 60);
}

} // namespace

// One item element's fields: its direct children by local name, a later child of a name replacing an
// earlier one.
ZdbItem FeedParserRss::readItem(const xmlNode *node, channel_id_t cid, std::time_t current)
{
    const auto [title, description, link, guid, pubDate] =
        lastChildren(node, {"title", "description", "link", "guid", "pubDate"});
    std::string url = content(link);
    // An item without link text takes its guid's text as its URL instead.
    if (url.empty())
        url = content(guid);
    // The time read once by parse stands in when pubDate yields no time.
    const std::time_t time = rfc822TimeOr(content(pubDate), current);
    return ZdbItem(cid, content(title), content(description), std::move(url), time);
}

int FeedParserRss::parse(ZdbChannel &channel, ZdbItems &items)
{
    channel.set_type(ChannelType::Rss);
    // Without a document or root element, 0 is returned, but the channel type is already set.
    const xmlNode *root = document() ? xmlDocGetRootElement(document()) : nullptr;
    if (root == nullptr)
        return 0;
    const std::time_t current = now();

    // One walk over the channel elements' children: the first of each field counts, items are taken in
    // document order.
    const xmlNode *title = nullptr;
    const xmlNode *description = nullptr;
    const xmlNode *link = nullptr;
    const xmlNode *logo = nullptr;
    const xmlNode *lastBuild = nullptr;
    const xmlNode *ttl = nullptr;
    // A field takes only an element that has child nodes, so an empty <title/> is passed over and
    // a later title can still fill it.
    const auto first = [](const xmlNode *&field, const xmlNode *child) {
        if (field == nullptr && child->children != nullptr)
            field = child;
    };
    int count = 0;
    for (const xmlNode *channelNode = root->children; channelNode; channelNode = channelNode->next) {
        if (!isElement(channelNode, "channel"))
            continue;
        for (const xmlNode *child = channelNode->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (isElement(child, "item")) {
                // A refused item is skipped without ending the walk, so channel fields after it
                // are still collected.
                if (!mayTakeItem(channel, count))
                    continue;
                items.push_back(readItem(child, channel.get_cid(), current));
                ++count;
            } else if (isElement(child, "title")) {
                first(title, child);
            } else if (isElement(child, "description")) {
                first(description, child);
            } else if (isElement(child, "link")) {
                first(link, child);
            } else if (isElement(child, "image")) {
                if (const xmlNode *url = firstChild(child, "url"))
                    first(logo, url);
            } else if (isElement(child, "lastBuildDate")) {
                first(lastBuild, child);
            } else if (isElement(child, "ttl")) {
                first(ttl, child);
            }
        }
    }

    setChannelTexts(channel, title, description, link);
    if (auto text = fieldText(logo))
        channel.set_logo_url(*text);
    const auto lastBuildText = fieldText(lastBuild);
    // With no lastBuildDate, the channel counts as published now.
    channel.set_published(lastBuildText ? Rfc822Date(*lastBuildText).toTime() : current);
    const auto ttlText = fieldText(ttl);
    // -1 marks a channel without a ttl.
    channel.set_interval(ttlText ? ttlSeconds(*ttlText) : -1);
    return count;
}

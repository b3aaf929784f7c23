/*
 * Reads an RSS 1.0 (RDF) document. The first channel element gives the channel's texts, logo, date
 * and refresh interval. Each item element below the root becomes an item, up to the item cap.
 */
#include "engine/feed_parser_rdf.h"

#include "foundation/feed_date.h"

#include <libxml/tree.h>

#include <cstdlib>


// An hour, 31 days and 365 days; "daily", any other text and no text all give one day.
int FeedParserRdf::updatePeriodSeconds(const std::string &period)
{
    if (period == "hourly")
        return 3600;
    if (period == "monthly")
        return 2678400;
    if (period == "yearly")
        return 31536000;
    return 86400;
}

int FeedParserRdf::parse(ZdbChannel &channel, ZdbItems &items)
{
    channel.set_type(ChannelType::Rdf);
    const xmlNode *root = document() ? xmlDocGetRootElement(document()) : nullptr;
    if (root == nullptr)
        return 0;
    const std::time_t current = now();

    // The channel is the first "channel" element anywhere; its fields are its direct children, the first
    // of each name.
    const std::vector<const xmlNode *> channels = descendants(root, "channel");
    const xmlNode *channelNode = channels.empty() ? nullptr : channels.front();
    // channelNode may be null; firstChildren then gives all nulls, and the channel keeps its old
    // texts.
    const auto [title, description, link, image, date, period, frequency] = firstChildren(
        channelNode, {"title", "description", "link", "image", "date", "updatePeriod", "updateFrequency"});

    setChannelTexts(channel, title, description, link);
    if (auto logo = attribute(image, "resource"))
        channel.set_logo_url(*logo);
    const auto dateText = fieldText(date);
    channel.set_published(dateText ? Iso8601Date(*dateText).toTime() : current);
    const int periodSeconds = updatePeriodSeconds(fieldText(period).value_or(""));
    const auto frequencyText = fieldText(frequency);
    // atol reads the leading digits, and a text without any gives 0. A value below 1 keeps the
    // plain period. Example: "hourly" with frequency 4 gives 3600 / 4 = 900 seconds.
    const long frequencyValue = frequencyText ? std::atol(frequencyText->c_str()) : 0;
    channel.set_interval(frequencyValue >= 1 ? static_cast<int>(periodSeconds / frequencyValue)
                                             : periodSeconds);

    int count = 0;
    for (const xmlNode *node : descendants(root, "item")) {
        if (!mayTakeItem(channel, count))
            break;
        const auto [itemTitle, itemDescription, itemLink, itemDate] =
            lastChildren(node, {"title", "description", "link", "date"});
        const std::time_t time = iso8601TimeOr(content(itemDate), current);
        items.emplace_back(channel.get_cid(), content(itemTitle), content(itemDescription), content(itemLink),
                           time);
        ++count;
    }
    return count;
}

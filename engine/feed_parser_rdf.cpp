#include "engine/feed_parser_rdf.h"

#include "foundation/feed_date.h"

#include <libxml/tree.h>

#include <cstdlib>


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
    const xmlNode *title = nullptr;
    const xmlNode *description = nullptr;
    const xmlNode *link = nullptr;
    const xmlNode *image = nullptr;
    const xmlNode *date = nullptr;
    const xmlNode *period = nullptr;
    const xmlNode *frequency = nullptr;
    const auto first = [](const xmlNode *&field, const xmlNode *child) {
        if (field == nullptr)
            field = child;
    };
    for (const xmlNode *child = channelNode ? channelNode->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(child, "title"))
            first(title, child);
        else if (isElement(child, "description"))
            first(description, child);
        else if (isElement(child, "link"))
            first(link, child);
        else if (isElement(child, "image"))
            first(image, child);
        else if (isElement(child, "date"))
            first(date, child);
        else if (isElement(child, "updatePeriod"))
            first(period, child);
        else if (isElement(child, "updateFrequency"))
            first(frequency, child);
    }

    if (auto text = fieldText(title))
        channel.set_name(*text);
    if (auto text = fieldText(description))
        channel.set_descr(*text);
    if (auto text = fieldText(link))
        channel.set_site_url(*text);
    if (auto logo = attribute(image, "resource"))
        channel.set_logo_url(*logo);
    const auto dateText = fieldText(date);
    channel.set_published(dateText ? Iso8601Date(*dateText).toTime() : current);
    const int periodSeconds = updatePeriodSeconds(fieldText(period).value_or(""));
    const auto frequencyText = fieldText(frequency);
    const long frequencyValue = frequencyText ? std::atol(frequencyText->c_str()) : 0;
    channel.set_interval(frequencyValue >= 1 ? static_cast<int>(periodSeconds / frequencyValue)
                                             : periodSeconds);

    int count = 0;
    for (const xmlNode *node : descendants(root, "item")) {
        if (!mayTakeItem(channel, count))
            break;
        const xmlNode *itemTitle = nullptr;
        const xmlNode *itemDescription = nullptr;
        const xmlNode *itemLink = nullptr;
        const xmlNode *itemDate = nullptr;
        for (const xmlNode *child = node->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (isElement(child, "title"))
                itemTitle = child;
            else if (isElement(child, "description"))
                itemDescription = child;
            else if (isElement(child, "link"))
                itemLink = child;
            else if (isElement(child, "date"))
                itemDate = child;
        }
        std::time_t time = current;
        if (const std::string text = content(itemDate); !text.empty()) {
            if (const std::time_t parsed = Iso8601Date(text).toTime(); parsed != -1)
                time = parsed;
        }
        items.emplace_back(channel.get_cid(), content(itemTitle), content(itemDescription), content(itemLink),
                           time);
        ++count;
    }
    return count;
}

#include "engine/feed_parser_rdf.h"

#include "foundation/feed_date.h"
#include "foundation/xpath.h"

#include <cstdlib>

namespace {
constexpr const char *kChannel = "//*[local-name()='channel']";
std::string channelChild(const char *name)
{
    return std::string(kChannel) + "/*[local-name()='" + name + "']";
}
} // namespace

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
    const XPathContext context = createXPathContext(document());
    if (!context)
        return 0;
    const std::time_t current = now();

    if (auto title = text(context.get(), channelChild("title").c_str()))
        channel.set_name(*title);
    if (auto descr = text(context.get(), channelChild("description").c_str()))
        channel.set_descr(*descr);
    if (auto link = text(context.get(), channelChild("link").c_str()))
        channel.set_site_url(*link);
    if (auto logo = attribute(context.get(), channelChild("image").c_str(), "resource"))
        channel.set_logo_url(*logo);
    const auto date = text(context.get(), channelChild("date").c_str());
    channel.set_published(date ? Iso8601Date(*date).toTime() : current);

    const auto period = text(context.get(), channelChild("updatePeriod").c_str());
    const int periodSeconds = updatePeriodSeconds(period.value_or(""));
    const auto frequency = text(context.get(), channelChild("updateFrequency").c_str());
    const long frequencyValue = frequency ? std::atol(frequency->c_str()) : 0;
    channel.set_interval(frequencyValue >= 1 ? static_cast<int>(periodSeconds / frequencyValue)
                                             : periodSeconds);

    int count = 0;
    for (const xmlNode *node : nodes(context.get(), "//*[local-name()='item']")) {
        auto fields = childContents(node);
        std::time_t time = current;
        if (const std::string &itemDate = fields["date"]; !itemDate.empty()) {
            if (const std::time_t parsed = Iso8601Date(itemDate).toTime(); parsed != -1)
                time = parsed;
        }
        items.emplace_back(channel.get_cid(), fields["title"], fields["description"], fields["link"], time);
        ++count;
    }
    return count;
}

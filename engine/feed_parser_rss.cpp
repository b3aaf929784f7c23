#include "engine/feed_parser_rss.h"

#include "foundation/feed_date.h"
#include "foundation/xpath.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Minutes of a "ttl" as seconds, read as C's atol does and kept within an int.
int ttlSeconds(const std::string &text)
{
    const long long minutes = std::atoll(text.c_str());
    return static_cast<int>(std::clamp<long long>(minutes, INT_MIN / 60, INT_MAX / 60) * 60);
}

} // namespace

int FeedParserRss::parse(ZdbChannel &channel, ZdbItems &items)
{
    channel.set_type(ChannelType::Rss);
    const XPathContext context = createXPathContext(document());
    if (!context)
        return 0;
    const std::time_t current = now();

    if (auto title = text(context.get(), "//rss/channel/title"))
        channel.set_name(*title);
    if (auto descr = text(context.get(), "//rss/channel/description"))
        channel.set_descr(*descr);
    if (auto link = text(context.get(), "//rss/channel/link"))
        channel.set_site_url(*link);
    if (auto logo = text(context.get(), "//rss/channel/image/url"))
        channel.set_logo_url(*logo);
    const auto lastBuild = text(context.get(), "//rss/channel/lastBuildDate");
    channel.set_published(lastBuild ? Rfc822Date(*lastBuild).toTime() : current);
    const auto ttl = text(context.get(), "//rss/channel/ttl");
    channel.set_interval(ttl ? ttlSeconds(*ttl) : -1);

    int count = 0;
    for (const xmlNode *node : nodes(context.get(), "//rss/channel/item")) {
        auto fields = childContents(node);
        std::string url = fields["link"];
        if (url.empty() && !fields["guid"].empty())
            url = fields["guid"];
        std::time_t time = current;
        if (const std::string &date = fields["pubDate"]; !date.empty()) {
            if (const std::time_t parsed = Rfc822Date(date).toTime(); parsed != -1)
                time = parsed;
        }
        items.emplace_back(channel.get_cid(), fields["title"], fields["description"], url, time);
        ++count;
    }
    return count;
}

// Downloaded bodies come from anywhere: every body, parsed as the channel type its size picks (a feed
// channel or a scraped one), must give items or nothing, never a crash or an overrun.
#include "engine/feed_parser.h"
#include "platform/clock.h"

#include <cstdint>
#include <string>

namespace {
const char *const kDefinition =
    "<?xml version=\"1.0\"?><parsedef url=\"http://site.example/news/\" charset=\"ISO-8859-1\">"
    "<rules match=\"substr\"><start><table class=\"headlines\"/></start><headline><td "
    "class=\"title\"/></headline>"
    "<subhead><td class=\"summary\"/></subhead><end><div id=\"footer\"/></end></rules></parsedef>";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const zandrel::platform::ManualClock clock(1200000000);
    const std::string body(reinterpret_cast<const char *>(data), size);
    ZdbChannel channel;
    channel.set_type(size % 2 ? 3 : 0);
    channel.set_data(kDefinition);
    channel.set_site_url("http://site.example/");
    if (auto parser = createFeedParser(body, channel, clock)) {
        ZdbItems items;
        parser->parse(channel, items);
    }
    return 0;
}

// Scraped pages come from anywhere: every page, read by one of three definitions that together use every
// kind of rule, must give headlines or nothing, never a crash, an overrun or an exception through
// libxml2.
#include "engine/headline_parser.h"
#include "model/db/zdb_channel.h"

#include <cstdint>
#include <string>

namespace {
const char *const kDefinitions[] = {
    "<?xml version=\"1.0\"?><parsedef url=\"http://site.example/news/\" charset=\"ISO-8859-1\">"
    "<rules match=\"substr\"><start><table class=\"headlines\"/></start><headline><td class=\"title\"/>"
    "</headline><subhead><td class=\"summary\"/></subhead><end><div id=\"footer\"/></end></rules></parsedef>",
    "<?xml version=\"1.0\"?><parsedef url=\"http://site.example/\"><rules match=\"regexp\" "
    "linksearch=\"first\">"
    "<start>News</start><start><div class=\"n*\"/></start><headline><h2/></headline><subhead>*</subhead>"
    "<skipto><hr/></skipto><subheadend><br/></subheadend><end><div id=\"f?\"/></end></rules></parsedef>",
    "<?xml version=\"1.0\"?><parsedef url=\"http://site.example/\" charset=\"windows-1251\"><rules>"
    "<start><channel/></start><headline><title/></headline><link><link/></link><subhead><description/>"
    "</subhead><end><x *=\"\"/></end></rules></parsedef>",
};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char *>(data), size);
    HeadlineParser parser([](const Headline &headline) {
        if (headline.title().empty() || headline.link().empty())
            __builtin_trap();
    });
    ZdbChannel channel;
    channel.set_data(kDefinitions[size % 3]);
    parser.loadFromChannel(channel);
    parser.setBaseUrl("http://site.example/news/index.html");
    parser.parse(page);
    return 0;
}

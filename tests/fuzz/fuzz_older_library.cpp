// The older library files are read once, at the first start of a new version: any bytes, read as the
// library, the content or the history file, must load or fail with an exception, never crash or overrun.
#include "foundation/xml_parser.h"
#include "model/channel_library.h"
#include "model/feed_cache.h"
#include "model/xml_persist.h"

#include <cstdint>
#include <exception>
#include <string>

namespace {

const std::string kChannels = "<ZandrelLibrary><NetChannel id=\"1\"/><QelChannel id=\"2\"><![CDATA[x]]>"
                              "<logodata/></QelChannel><LocalChannel id=\"3\"/></ZandrelLibrary>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    try {
        XmlTextReader reader(bytes);
        ChannelLibrary library;
        if (reader)
            library.load(reader.reader());
        (void)library.getAllFolders().size();
    } catch (const std::exception &) {
    }
    try {
        ChannelLibrary library;
        XmlTextReader channels(kChannels);
        library.load(channels.reader());
        XmlTextReader reader(bytes);
        if (reader)
            library.readContent(reader.reader());
    } catch (const std::exception &) {
    }
    try {
        XmlTextReader reader(bytes);
        FeedHistory history;
        if (reader)
            history.load(reader.reader());
    } catch (const std::exception &) {
    }
    return 0;
}

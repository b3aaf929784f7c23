#include "model/channel_file_record.h"

#include "foundation/url_utils.h"
#include "model/channel_file.h"
#include "model/db/zdb_channel.h"
#include "model/parsedef_loader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// How long deleted items stay when a definition asks for no time, or for a time that is no span: the
// definition's own default of 30 days, never "purge at once".
constexpr int defaultHistoryDays = 30;

// A history longer than the properties dialog takes is cut to that longest one.
std::int64_t keepSeconds(int historyDays)
{
    const int days = historyDays > 0 ? std::min(historyDays, ZdbChannel::max_keep_days) : defaultHistoryDays;
    return ZdbChannel::keep_from_days(days);
}

} // namespace

void load_from_reader(ZdbChannel &channel, const ChannelFileReader &reader)
{
    ParsedefLoader loader;
    if (loader.load(reader) != 0)
        throw std::logic_error("Unable to read QEL[X] file");

    // The page address goes to the downloader and into links: a web address, or no channel.
    const std::string url = loader.url();
    const std::optional<std::string> checked = checkedUrl(url);
    if (!checked)
        throw ChannelAddressRefused("Channel file '" + reader.getFileName() + "': address '" + url +
                                    "' refused: only http and https pages are scraped");

    // The definition's bytes are kept as they are: its XML declaration tells how to read them, and the
    // page scraper reads them back the same way.
    channel.set_type(ChannelType::Qel);
    channel.set_data(loader.xmlText());
    channel.set_url(*checked);
    channel.set_name(loader.name());
    channel.set_charset(loader.charset());
    channel.set_keep(keepSeconds(loader.history()));
    const std::vector<unsigned char> logo = loader.readLogo(reader);
    if (!logo.empty())
        channel.set_logo(logo);
}

void load_from_file(ZdbChannel &channel, const std::string &path)
{
    const std::unique_ptr<ChannelFileReader> reader = openChannelFile(path);
    load_from_reader(channel, *reader);
}

void load_from_bytes(ZdbChannel &channel, const std::string &path, std::string bytes)
{
    const std::unique_ptr<ChannelFileReader> reader = openChannelFile(path, std::move(bytes));
    load_from_reader(channel, *reader);
}

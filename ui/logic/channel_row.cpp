#include "ui/logic/channel_row.h"

#include "foundation/time_stamp.h"
#include "model/db/channel_type.h"
#include "ui/logic/display_text.h"
#include "ui/res/string_table.h"

#include <array>

std::string channelStateText(int status)
{
    static constexpr std::array<int, 4> kStateTexts{kStrStateIdle, kStrStateUpdating, kStrStateError,
                                                    kStrStateUpToDate};
    if (status < 0 || status >= static_cast<int>(kStateTexts.size()))
        status = 0;
    return loadString(kStateTexts[static_cast<std::size_t>(status)]);
}

std::time_t channelShownTime(const ZdbChannel &channel)
{
    return channel.get_published() != -1 ? channel.get_published() : channel.get_updated();
}

ChannelRowText channelRowText(const ZdbChannel &channel, int itemCount, bool updating)
{
    ChannelRowText row;
    row.name = displayText(channel.get_name());
    row.bold = itemCount != 0;
    if (itemCount != 0)
        row.count = "(" + std::to_string(itemCount) + ")";
    const int type = static_cast<int>(toChannelType(channel.get_type()));
    row.image = updating ? kChannelImageUpdating : type;
    row.secondLine = getChannelTypeName(channel.get_type()) + " \xC2\xB7 ";
    if (updating)
        row.secondLine += channelStateText(1);
    else
        row.secondLine += TimeStamp(channelShownTime(channel)).localText();
    return row;
}

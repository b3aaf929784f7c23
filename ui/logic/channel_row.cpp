/*
 * Builds the texts of a channel-list row from the stored channel plus what the caller knows of
 * this run: its item count, whether it is updating, and a failure reason. It also supplies the
 * state text and the shown time that the banner reuses. The second line is assembled piece by
 * piece: the format first, then either the updating state, or the failure mark and the time.
 */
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
    // Out-of-range codes such as -1 or 4 fall back to index 0, so the array is read only within
    // its four entries.
    if (status < 0 || status >= static_cast<int>(kStateTexts.size()))
        status = 0;
    return loadString(kStateTexts[static_cast<std::size_t>(status)]);
}

std::time_t channelShownTime(const ZdbChannel &channel)
{
    const std::time_t shown = channel.get_published() > 0 ? channel.get_published() : channel.get_updated();
    // Zero and negative times both become -1, so callers test a single value.
    return shown > 0 ? shown : -1;
}

ChannelRowText channelRowText(const ZdbChannel &channel, int itemCount, bool updating,
                              const std::string &failureReason)
{
    ChannelRowText row;
    row.name = displayText(channel.get_name());
    row.bold = itemCount != 0;
    if (itemCount != 0)
        row.count = "(" + std::to_string(itemCount) + ")";
    const int type = static_cast<int>(toChannelType(channel.get_type()));
    // Updating overrides the format's image; otherwise the image index is the channel type's
    // value.
    row.image = updating ? kChannelImageUpdating : type;
    static const std::string separator = " \xC2\xB7 ";
    row.secondLine = loadString(getChannelTypeStringId(channel.get_type()));
    // An updating row returns early. It shows neither failure nor time, and failed stays false
    // even when a reason is given.
    if (updating) {
        row.secondLine += separator + channelStateText(1);
        return row;
    }
    // A failure of this run counts whatever the record says: the record may not have been written.
    row.failed = channel.get_status() == static_cast<int>(ChannelStatus::Failed) || !failureReason.empty();
    if (row.failed) {
        row.secondLine += separator + channelStateText(2);
        row.tip = failureReason.empty() ? loadString(kStrFailEarlier) : failureReason;
    }
    // A channel never updated shows no time, and no separator for it.
    if (const std::time_t shown = channelShownTime(channel); shown != -1)
        row.secondLine += separator + TimeStamp(shown).localText();
    return row;
}

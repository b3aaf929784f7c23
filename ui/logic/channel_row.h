#pragma once
// The texts of one row of the channel list: the channel's name (bold when it has items), the number of
// its undeleted items, and a second line with its format and either "Updating" or the local time of its
// last update. Also the state texts the list and the banner share.
#include "model/db/zdb_channel.h"

#include <string>

// Image of a channel row: 0 RSS, 1 RDF, 2 Atom, 3 QEL, 4 refresh (updating, or a format not known).
inline constexpr int kChannelImageUpdating = 4;

struct ChannelRowText {
    std::string name;
    std::string count; // "(3)"; empty when the channel has no items
    std::string secondLine;
    bool bold = false;
    int image = 0;
};

// The state text of a status code: 0 "Idle", 1 "Updating", 2 "Error", 3 "Up to date"; a code outside
// the table reads "Idle".
std::string channelStateText(int status);

// The time a row and the banner show: the published time, or the updated time when that is not set.
std::time_t channelShownTime(const ZdbChannel &channel);

ChannelRowText channelRowText(const ZdbChannel &channel, int itemCount, bool updating);

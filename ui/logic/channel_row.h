#pragma once
// The texts of one row of the channel list: the channel's name (bold when it has items), the number of
// its undeleted items, and a second line with its format and either "Updating" or the local time of its
// last update, with "Error" before the time when its last refresh failed (the reason is the row's tip).
// Also the state texts the list and the banner share.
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
    // The last refresh failed: the second line is marked and the tip says why.
    bool failed = false;
    std::string tip;
};

// The state text of a status code: 0 "Idle", 1 "Updating", 2 "Error", 3 "Up to date"; a code outside
// the table reads "Idle".
std::string channelStateText(int status);

// The time a row and the banner show: the published time, or the updated time when that is not set; -1
// when neither is a time after the start of 1970 (a row converted from an older library may hold 0).
std::time_t channelShownTime(const ZdbChannel &channel);

// failureReason: why the channel's last refresh in this run failed (empty when it did not, or when the
// failure is older than the run: a stored failed status then reads "The last refresh failed"). A reason
// marks the row failed whatever the record's status says (a full disk kept the status from being stored).
ChannelRowText channelRowText(const ZdbChannel &channel, int itemCount, bool updating,
                              const std::string &failureReason = {});

#pragma once
// What a screen reader is told of a row of the channel list and of the library tree: the row's text as
// its name (a channel's name with its count of items, a folder's name with its count), what the row's
// second line and tip tell (format, "Updating", a failure and why) as its description, and its states
// (foundation/accessible_row_state.h).
#include "foundation/accessible_item.h"
#include "foundation/accessible_row_state.h"
#include "ui/logic/channel_row.h"

#include <string>

AccessibleItem channelRowItem(const ChannelRowText &row, const AccessibleRowState &state);

// A folder with folders below it can be expanded; Library and the folders show their count in text.
AccessibleItem libraryRowItem(const std::string &text, bool hasChildren, bool expanded,
                              const AccessibleRowState &state);
std::uint32_t libraryRowStates(bool hasChildren, bool expanded, const AccessibleRowState &state);

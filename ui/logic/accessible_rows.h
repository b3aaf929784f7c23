#pragma once
// What a screen reader is told of a row of the channel list and of the library tree: the row's text as
// its name (a channel's name with its count of items, a folder's name with its count), what the row's
// second line and tip tell (format, "Updating", a failure and why) as its description, and its states.
#include "foundation/accessible_item.h"
#include "ui/logic/channel_row.h"

#include <string>

// Where a row stands in its window.
struct AccessibleRowState {
    bool selected = false;
    bool current = false;       // the row the keyboard is on
    bool windowFocused = false; // the window has the keyboard focus
    bool shown = false;         // on the screen now
};

AccessibleItem channelRowItem(const ChannelRowText &row, const AccessibleRowState &state);
// The states alone (what a change of selection or focus tells), without reading the row's texts.
std::uint32_t channelRowStates(const AccessibleRowState &state);

// A folder with folders below it can be expanded; Library and the folders show their count in text.
AccessibleItem libraryRowItem(const std::string &text, bool hasChildren, bool expanded,
                              const AccessibleRowState &state);
std::uint32_t libraryRowStates(bool hasChildren, bool expanded, const AccessibleRowState &state);

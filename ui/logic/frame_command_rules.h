#pragma once
// When each command of the main window is enabled (and checked), over a plain picture of the window's
// state. The update-UI handler and the command handler use the same table, so a command that arrives as
// a posted event while its rule says no (a key pressed as a refresh begins) does nothing.

#include "model/db/zdb_ids.h"

#include <cstdint>
#include <optional>
#include <span>

// Which pane has the keyboard focus.
enum class FramePane { other, channelList, libraryTree };

struct FrameCommandState {
    bool loading = false;
    bool refreshing = false;
    bool scheduleRunning = false;
    bool stopping = false;
    // A close is on its way: the window takes no more commands.
    bool closing = false;
    // The channel list's current channel and the library tree's current folder (-1: none, Library).
    channel_id_t currentChannel = -1;
    folder_id_t currentFolder = -1;
    FramePane focus = FramePane::other;
    std::size_t selectedChannels = 0;
    // Undeleted items of the current channel and of the whole library.
    std::int64_t currentChannelItems = 0;
    std::int64_t libraryItems = 0;
    bool channelSelectionOnClipboard = false;
    bool updaterExists = false;
    bool tickerRunning = false;
    bool toolBarShown = true;
    bool statusBarShown = true;
};

struct FrameCommandRule {
    // The window carries the command out (or enables it for the view that does).
    bool handled = false;
    bool enabled = false;
    // Set for the commands shown with a check mark.
    std::optional<bool> checked;
};

// "Busy": loading, refreshing or a schedule running.
inline bool isFrameBusy(const FrameCommandState &state)
{
    return state.loading || state.refreshing || state.scheduleRunning;
}

FrameCommandRule frameCommandRule(int command, const FrameCommandState &state);

// Every command the window handles or enables.
std::span<const int> frameCommands();

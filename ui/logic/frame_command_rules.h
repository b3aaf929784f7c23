#pragma once
// When each command of the main window is enabled (and checked), over a plain picture of the window's
// state. The update-UI handler and the command handler use the same table, so a command that arrives as
// a posted event while its rule says no (a key pressed as a refresh begins) does nothing.

#include "model/db/zdb_ids.h"

#include <cstdint>
#include <optional>
#include <span>

// Which pane has the keyboard focus.
enum class FramePane { other, channelList, libraryTree, headlines };

struct FrameCommandState {
    bool loading = false;
    bool refreshing = false;
    bool scheduleRunning = false;
    bool stopping = false;
    // A close is on its way: the window takes no more commands.
    bool closing = false;
    // A modal dialog holds the window: a command that reaches it anyway (a screen reader's action on a
    // button, an event posted before the dialog opened) does nothing; only Exit and Show, which end or
    // raise the whole program, still answer.
    bool modalRunning = false;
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
    // The table knows the command: the window answers its update with `enabled`. An id it does not know
    // (a view's own command, a window's own update) is passed on untouched.
    bool known = false;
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

// The pane that F6 (or Shift+F6, backwards) moves the focus to: library tree, channel list, headline page
// and round again. From outside the three panes F6 starts at the tree and Shift+F6 at the page.
FramePane nextFramePane(FramePane focus, bool backwards);

// Every command the window handles or enables.
std::span<const int> frameCommands();

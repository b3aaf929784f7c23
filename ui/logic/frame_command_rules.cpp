#include "ui/logic/frame_command_rules.h"

#include "ui/res/command_ids.h"

#include <algorithm>
#include <array>

namespace {

constexpr auto kFrameCommands = std::to_array<int>({
    kCmdRefresh,      kCmdNoOp,         kCmdNewChannel,    kCmdPreferences,   kCmdNewFolder,
    kCmdStop,         kCmdClearLibrary, kCmdUpdate,        kCmdDeleteChannel, kCmdRefreshChannel,
    kCmdRenameFolder, kCmdShowApp,      kCmdFolderRefresh, kCmdFolderClear,   kCmdStartSchedule,
    kCmdEditSchedule, kCmdClearChannel, kCmdChannelMenu,   kCmdTicker,        kCmdEditDelete,
    kCmdEditCopy,     kCmdEditPaste,    kCmdAppAbout,      kCmdAppExit,       kCmdHomePage,
    kCmdNextPane,     kCmdPrevPane,     kCmdViewToolbar,   kCmdViewStatusBar,
});

// A road that queues channels: never while a refresh or schedule runs, nor while a Stop is winding down.
bool mayStartRefresh(const FrameCommandState &state)
{
    return !isFrameBusy(state) && !state.stopping;
}

FrameCommandRule enabledIf(bool enabled)
{
    return {true, enabled, std::nullopt};
}

FrameCommandRule checkedItem(bool checked)
{
    return {true, true, checked};
}

// What the window allows while it is open (not closing).
FrameCommandRule openWindowRule(int command, const FrameCommandState &state)
{
    const bool channelCurrent = state.currentChannel != -1;
    switch (command) {
    case kCmdRefresh:
        return enabledIf(!state.refreshing && !state.scheduleRunning && !state.stopping);
    case kCmdNewChannel:
    case kCmdNewFolder:
    case kCmdEditSchedule:
        return enabledIf(!isFrameBusy(state));
    case kCmdStartSchedule:
        return enabledIf(mayStartRefresh(state));
    case kCmdEditCopy:
        return enabledIf(state.focus == FramePane::channelList && state.selectedChannels != 0);
    case kCmdEditPaste:
        return enabledIf(state.focus != FramePane::other && state.currentFolder != -1 &&
                         state.channelSelectionOnClipboard);
    case kCmdEditDelete:
        return enabledIf(!state.loading &&
                         ((state.focus == FramePane::channelList && state.selectedChannels != 0) ||
                          (state.focus == FramePane::libraryTree && state.currentFolder != -1)));
    case kCmdStop:
        return enabledIf((state.refreshing || state.scheduleRunning) && !state.stopping);
    case kCmdClearLibrary:
        return enabledIf(!state.loading && state.libraryItems != 0);
    case kCmdUpdate:
        return enabledIf(state.updaterExists);
    case kCmdDeleteChannel:
    case kCmdChannelMenu:
        return enabledIf(!isFrameBusy(state) && channelCurrent);
    case kCmdRefreshChannel:
        return enabledIf(mayStartRefresh(state) && channelCurrent);
    case kCmdClearChannel:
        return enabledIf(channelCurrent && state.currentChannelItems != 0);
    // The library tree's folder menu, about its current folder.
    case kCmdRenameFolder:
        return enabledIf(!state.loading && state.currentFolder != -1);
    case kCmdFolderRefresh:
        return enabledIf(mayStartRefresh(state));
    case kCmdFolderClear:
        return enabledIf(!state.loading);
    case kCmdTicker:
        return checkedItem(state.tickerRunning);
    case kCmdViewToolbar:
        return checkedItem(state.toolBarShown);
    case kCmdViewStatusBar:
        return checkedItem(state.statusBarShown);
    case kCmdNoOp:
    case kCmdPreferences:
    case kCmdShowApp:
    case kCmdAppAbout:
    case kCmdAppExit:
    case kCmdHomePage:
    case kCmdNextPane:
    case kCmdPrevPane:
        return enabledIf(true);
    default:
        // Cut, Undo, Save library and the help commands: nothing here handles them.
        return {};
    }
}

} // namespace

FrameCommandRule frameCommandRule(int command, const FrameCommandState &state)
{
    FrameCommandRule rule = openWindowRule(command, state);
    if (state.closing)
        rule.enabled = false;
    return rule;
}

std::span<const int> frameCommands()
{
    return kFrameCommands;
}

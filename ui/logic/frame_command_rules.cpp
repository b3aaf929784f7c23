/*
 * Maps each main-window command to whether it is known, handled, enabled and checked, from a
 * snapshot of the window's state. openWindowRule decides for an open window. frameCommandRule then
 * disables every command while the window closes, and every command but Exit and Show while a
 * modal dialog runs. kFrameCommands lists the ids the window takes, and nextFramePane cycles the
 * focus through the three panes.
 */
#include "ui/logic/frame_command_rules.h"

#include "ui/res/command_ids.h"

#include <algorithm>
#include <array>

namespace {

// Holds exactly the ids whose rule below sets handled; Cut, Undo and Save Library are known but
// not handled, so they are left out.
constexpr auto kFrameCommands = std::to_array<int>({
    kCmdRefresh,      kCmdNoOp,         kCmdNewChannel,    kCmdPreferences,   kCmdNewFolder,
    kCmdStop,         kCmdClearLibrary, kCmdUpdate,        kCmdDeleteChannel, kCmdRefreshChannel,
    kCmdRenameFolder, kCmdShowApp,      kCmdFolderRefresh, kCmdFolderClear,   kCmdStartSchedule,
    kCmdEditSchedule, kCmdClearChannel, kCmdChannelMenu,   kCmdTicker,        kCmdEditDelete,
    kCmdEditCopy,     kCmdEditPaste,    kCmdAppAbout,      kCmdAppExit,       kCmdHomePage,
    kCmdNextPane,     kCmdPrevPane,     kCmdViewToolbar,   kCmdViewStatusBar, kCmdHelpIndex,
    kCmdHelpFinder,   kCmdContextHelp,  kCmdHelp,          kCmdDefaultHelp,
});

// A road that queues channels: never while a refresh or schedule runs, nor while a Stop is winding down.
bool mayStartRefresh(const FrameCommandState &state)
{
    return !isFrameBusy(state) && !state.stopping;
}

FrameCommandRule enabledIf(bool enabled)
{
    // Known and handled means the window owns the command; checked stays empty, so no check mark
    // is drawn.
    return {true, true, enabled, std::nullopt};
}

FrameCommandRule checkedItem(bool checked)
{
    return {true, true, true, checked};
}

// What the window allows while it is open (not closing).
FrameCommandRule openWindowRule(int command, const FrameCommandState &state)
{
    const bool channelCurrent = state.currentChannel != -1;
    switch (command) {
    case kCmdRefresh:
        // Unlike mayStartRefresh, this ignores loading, so Refresh is offered while the library
        // loads.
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
        // Paste needs a real folder, because the Library (-1) takes no links.
        return enabledIf((state.focus == FramePane::channelList || state.focus == FramePane::libraryTree) &&
                         state.currentFolder != -1 && state.channelSelectionOnClipboard);
    case kCmdEditDelete:
        // Delete acts on the focused pane: the selected channels in the list, or the current
        // folder in the tree, but never the Library.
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
        // Clearing is allowed during a refresh or a load; only a current channel with undeleted
        // items matters.
        return enabledIf(channelCurrent && state.currentChannelItems != 0);
    // The library tree's folder menu, about its current folder.
    case kCmdRenameFolder:
        return enabledIf(!state.loading && state.currentFolder != -1);
    case kCmdFolderRefresh:
        return enabledIf(mayStartRefresh(state));
    case kCmdFolderClear:
        // Unlike Rename, Folder Clear is enabled on the Library (-1) too.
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
    // The help document is always there to open.
    case kCmdHelpIndex:
    case kCmdHelpFinder:
    case kCmdContextHelp:
    case kCmdHelp:
    case kCmdDefaultHelp:
        return enabledIf(true);
    case kCmdEditCut:
    case kCmdEditUndo:
    case kCmdSaveLibrary:
        // The window's keys and menus name them, but nothing here handles them: shown disabled.
        return {true, false, false, std::nullopt};
    default:
        // An unknown id gets an all-false rule with no check; because known is false, the update
        // is passed on.
        return {};
    }
}

} // namespace

FrameCommandRule frameCommandRule(int command, const FrameCommandState &state)
{
    FrameCommandRule rule = openWindowRule(command, state);
    // Example: with modalRunning set, kCmdRefresh stays known and handled but its enabled becomes
    // false, while kCmdAppExit keeps its rule. With closing set, even Exit is disabled.
    const bool passesModal = command == kCmdAppExit || command == kCmdShowApp;
    if (state.closing || (state.modalRunning && !passesModal))
        rule.enabled = false;
    return rule;
}

FramePane nextFramePane(FramePane focus, bool backwards)
{
    constexpr std::array<FramePane, 3> cycle{FramePane::libraryTree, FramePane::channelList,
                                             FramePane::headlines};
    const auto at = std::find(cycle.begin(), cycle.end(), focus);
    if (at == cycle.end())
        return backwards ? cycle.back() : cycle.front();
    const auto index = static_cast<std::size_t>(at - cycle.begin());
    // Adding size-1 steps back without going below zero. From channelList (index 1), going
    // backwards gives (1+2)%3 = 0, the library tree; going forwards from headlines gives (2+1)%3 =
    // 0.
    return cycle[(index + (backwards ? cycle.size() - 1 : 1)) % cycle.size()];
}

std::span<const int> frameCommands()
{
    return kFrameCommands;
}

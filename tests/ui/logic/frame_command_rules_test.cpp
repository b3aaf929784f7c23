/*
 * Tests the window's command table through frameCommandRule, which maps a command id and a
 * FrameCommandState to a rule telling whether the window knows the id, handles it, enables it and,
 * for toggles, checks it. Most tests start from everythingPossible, change one part of the state
 * and compare every command of frameCommands before and after, so each rule's dependence on the
 * state is pinned down exactly. The pane cycle behind F6 and Shift+F6 is tested through
 * nextFramePane.
 */
#include "ui/logic/frame_command_rules.h"

#include "ui/res/command_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A state in which every command that can be enabled is: idle, a channel current with items, a folder
// current, the channel list focused with a selection, something on the clipboard, the updater present.
FrameCommandState everythingPossible()
{
    // Fields not set here keep their defaults, so every running-work flag stays off and Stop is
    // the only command of the table left disabled.
    FrameCommandState state;
    state.currentChannel = 7;
    state.currentFolder = 3;
    state.focus = FramePane::channelList;
    state.selectedChannels = 2;
    state.currentChannelItems = 4;
    state.libraryItems = 10;
    state.channelSelectionOnClipboard = true;
    state.updaterExists = true;
    return state;
}

// One state change per case: change edits a copy of everythingPossible, and name is streamed into
// every failure message.
struct Case {
    const char *name;
    std::function<void(FrameCommandState &)> change;
    // Commands enabled in everythingPossible() that the change disables.
    std::set<int> disabled;
    // Commands that only the change enables.
    std::set<int> enabled;
};

// Commands that start refreshing work; a running refresh or schedule disables all of them.
const std::set<int> kStartRoads = {kCmdRefresh, kCmdRefreshChannel, kCmdStartSchedule, kCmdFolderRefresh};
// Commands that a refresh, a schedule and also loading disable; loading leaves kCmdRefresh from
// kStartRoads enabled.
const std::set<int> kBusyOnly = {kCmdNewChannel, kCmdNewFolder, kCmdEditSchedule, kCmdDeleteChannel,
                                 kCmdChannelMenu};

// a is taken by value so the union is built in that copy and returned, leaving the caller's set
// untouched.
std::set<int> unite(std::set<int> a, const std::set<int> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

TEST(FrameCommandRules, EveryCommandHasItsRule)
{
    // In the idle state every listed command must be handled, and enabled unless it is Stop.
    const FrameCommandState idle = everythingPossible();
    for (int command : frameCommands()) {
        const FrameCommandRule rule = frameCommandRule(command, idle);
        EXPECT_TRUE(rule.handled) << command;
        // Stop alone needs something running.
        EXPECT_EQ(rule.enabled, command != kCmdStop) << command;
    }
}

TEST(FrameCommandRules, StateChangesDisableExactlyTheirCommands)
{
    // The cases cover running work, the current channel and its items, the library's items, the
    // updater, the selection, the current folder, the clipboard, the focus, and the closing and
    // modal states that disable all or nearly all commands.
    const std::vector<Case> cases = {
        {"a refresh runs",
         [](FrameCommandState &s) { s.refreshing = true; },
         unite(unite(kStartRoads, kBusyOnly), {}),
         {kCmdStop}},
        {"a schedule runs",
         [](FrameCommandState &s) { s.scheduleRunning = true; },
         unite(kStartRoads, kBusyOnly),
         {kCmdStop}},
        {"stopping a refresh",
         [](FrameCommandState &s) { s.refreshing = s.stopping = true; },
         unite(kStartRoads, kBusyOnly),
         {}},
        {"loading",
         [](FrameCommandState &s) { s.loading = true; },
         unite(kBusyOnly, {kCmdRefreshChannel, kCmdStartSchedule, kCmdFolderRefresh, kCmdEditDelete,
                           kCmdClearLibrary, kCmdRenameFolder, kCmdFolderClear}),
         {}},
        {"no current channel",
         [](FrameCommandState &s) { s.currentChannel = -1; },
         {kCmdRefreshChannel, kCmdClearChannel, kCmdDeleteChannel, kCmdChannelMenu},
         {}},
        {"current channel without items",
         [](FrameCommandState &s) { s.currentChannelItems = 0; },
         {kCmdClearChannel},
         {}},
        {"library without items", [](FrameCommandState &s) { s.libraryItems = 0; }, {kCmdClearLibrary}, {}},
        {"updater missing", [](FrameCommandState &s) { s.updaterExists = false; }, {kCmdUpdate}, {}},
        {"nothing selected in the list",
         [](FrameCommandState &s) { s.selectedChannels = 0; },
         {kCmdEditCopy, kCmdEditDelete},
         {}},
        {"Library current",
         [](FrameCommandState &s) { s.currentFolder = -1; },
         {kCmdEditPaste, kCmdRenameFolder},
         {}},
        {"clipboard without channels",
         [](FrameCommandState &s) { s.channelSelectionOnClipboard = false; },
         {kCmdEditPaste},
         {}},
        {"tree focused", [](FrameCommandState &s) { s.focus = FramePane::libraryTree; }, {kCmdEditCopy}, {}},
        {"tree focused on Library",
         [](FrameCommandState &s) {
             s.focus = FramePane::libraryTree;
             s.currentFolder = -1;
         },
         {kCmdEditCopy, kCmdEditPaste, kCmdEditDelete, kCmdRenameFolder},
         {}},
        {"page focused",
         [](FrameCommandState &s) { s.focus = FramePane::other; },
         {kCmdEditCopy, kCmdEditPaste, kCmdEditDelete},
         {}},
        {"closing: nothing more starts, not even Exit again",
         [](FrameCommandState &s) { s.closing = true; },
         std::set<int>(frameCommands().begin(), frameCommands().end()),
         {}},
        {"a modal dialog holds the window: only Exit and Show answer",
         [](FrameCommandState &s) { s.modalRunning = true; },
         [] {
             std::set<int> all(frameCommands().begin(), frameCommands().end());
             all.erase(kCmdAppExit);
             all.erase(kCmdShowApp);
             return all;
         }(),
         {}},
    };
    // base is never changed; each case works on its own copy, so no case influences another.
    const FrameCommandState base = everythingPossible();
    for (const Case &c : cases) {
        FrameCommandState state = base;
        c.change(state);
        for (int command : frameCommands()) {
            // The base rule is asked afresh for each command, so the expectation follows the table
            // rather than a hand-kept list of what starts enabled.
            const bool before = frameCommandRule(command, base).enabled;
            const bool after = frameCommandRule(command, state).enabled;
            // A command listed in disabled must be off; otherwise it must be on exactly when it is
            // listed in enabled or was on before, so each case also proves that nothing else
            // changed.
            const bool expected =
                c.disabled.contains(command) ? false : (c.enabled.contains(command) || before);
            EXPECT_EQ(after, expected) << c.name << ": command " << command;
        }
    }
}

TEST(FrameCommandRules, StopIsOfferedUntilChosen)
{
    // A default state has nothing running, so Stop starts disabled.
    FrameCommandState state;
    EXPECT_FALSE(frameCommandRule(kCmdStop, state).enabled) << "nothing runs";
    state.refreshing = true;
    EXPECT_TRUE(frameCommandRule(kCmdStop, state).enabled);
    // Once a stop is under way, Stop is disabled again so it cannot be chosen twice, and Refresh
    // stays disabled as well.
    state.stopping = true;
    EXPECT_FALSE(frameCommandRule(kCmdStop, state).enabled);
    EXPECT_FALSE(frameCommandRule(kCmdRefresh, state).enabled) << "nothing new while stopping";
}

TEST(FrameCommandRules, CheckMarksFollowTickerAndBars)
{
    FrameCommandState state;
    state.tickerRunning = true;
    state.toolBarShown = false;
    state.statusBarShown = true;
    EXPECT_EQ(frameCommandRule(kCmdTicker, state).checked, true);
    EXPECT_EQ(frameCommandRule(kCmdViewToolbar, state).checked, false);
    EXPECT_EQ(frameCommandRule(kCmdViewStatusBar, state).checked, true);
    // checked is an optional that carries a value only for toggles, so Refresh has none.
    EXPECT_FALSE(frameCommandRule(kCmdRefresh, state).checked.has_value());
    // The ticker's enabled state does not depend on loading or refreshing.
    state.loading = state.refreshing = true;
    EXPECT_TRUE(frameCommandRule(kCmdTicker, state).enabled) << "the ticker is always offered";
}

// These ids are known to the table but not handled, and stay disabled even when everything else is
// possible.
TEST(FrameCommandRules, CommandsWithoutHandlerStayDisabled)
{
    // Cut, Undo and Save library have no handler in the window.
    for (int command : {kCmdEditCut, kCmdEditUndo, kCmdSaveLibrary}) {
        const FrameCommandRule rule = frameCommandRule(command, everythingPossible());
        EXPECT_TRUE(rule.known) << command;
        EXPECT_FALSE(rule.handled) << command;
        EXPECT_FALSE(rule.enabled) << command;
    }
}

TEST(FrameCommandRules, HelpIsOfferedWhateverTheWindowDoesUntilItCloses)
{
    FrameCommandState busy = everythingPossible();
    // busy sets every running-work flag at once, stopping included, and help must still be enabled
    // there.
    busy.loading = busy.refreshing = busy.scheduleRunning = busy.stopping = true;
    for (int command : {kCmdHelpIndex, kCmdHelpFinder, kCmdContextHelp, kCmdHelp, kCmdDefaultHelp}) {
        for (const FrameCommandState &state : {everythingPossible(), FrameCommandState{}, busy}) {
            const FrameCommandRule rule = frameCommandRule(command, state);
            EXPECT_TRUE(rule.handled) << command;
            EXPECT_TRUE(rule.enabled) << command;
        }
        // Closing is the one state that turns help off.
        FrameCommandState closing = busy;
        closing.closing = true;
        EXPECT_FALSE(frameCommandRule(command, closing).enabled) << command;
    }
}

TEST(FrameCommandRules, IdsTheTableDoesNotKnowArePassedOn)
{
    // The views' own commands (the channel list's Open, Copy Link and Properties, an item's Copy Link),
    // a window's own update (a menu bar or tool bar asks under its own id) and ids of nothing at all:
    // the window neither enables nor disables them.
    for (int command : {kCmdOpenChannel, kCmdCopyChannelLink, kCmdChannelProperties, kCmdCopyItemLink,
                        kCmdCloseTicker, 0, -1, 28000, -31000}) {
        for (const FrameCommandState &state : {everythingPossible(), FrameCommandState{}}) {
            const FrameCommandRule rule = frameCommandRule(command, state);
            EXPECT_FALSE(rule.known) << command;
            EXPECT_FALSE(rule.handled) << command;
        }
    }
    // Conversely, every id of frameCommands is known even in a default state with nothing current.
    for (int command : frameCommands())
        EXPECT_TRUE(frameCommandRule(command, FrameCommandState{}).known) << command;
}

TEST(FrameCommandRules, F6CyclesThroughThePanesAndShiftF6Reverses)
{
    const FramePane tree = FramePane::libraryTree;
    const FramePane list = FramePane::channelList;
    const FramePane page = FramePane::headlines;
    EXPECT_EQ(nextFramePane(tree, false), list);
    EXPECT_EQ(nextFramePane(list, false), page);
    EXPECT_EQ(nextFramePane(page, false), tree);
    EXPECT_EQ(nextFramePane(tree, true), page);
    EXPECT_EQ(nextFramePane(page, true), list);
    EXPECT_EQ(nextFramePane(list, true), tree);
    // A pane outside the cycle enters it at the tree going forward and at the headlines page going
    // back.
    EXPECT_EQ(nextFramePane(FramePane::other, false), tree);
    EXPECT_EQ(nextFramePane(FramePane::other, true), page);
    // Stepping forward and then back must return to the start for each of the three cycling panes.
    for (FramePane start : {tree, list, page})
        EXPECT_EQ(nextFramePane(nextFramePane(start, false), true), start) << "Shift+F6 undoes F6";
}

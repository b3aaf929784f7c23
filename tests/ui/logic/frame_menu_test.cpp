#include "ui/res/frame_menu.h"

#include "ui/logic/frame_command_rules.h"
#include "ui/res/command_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

TEST(FrameMenu, TopLevelMenusInOrder)
{
    std::vector<std::string> titles;
    for (const MenuBarEntry &menu : mainMenuBar())
        titles.emplace_back(menu.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Controls", "&Help"}));
}

TEST(FrameMenu, EveryKeyCombinationLeadsToOneCommand)
{
    std::set<std::pair<int, int>> seen;
    for (const AcceleratorEntry &entry : mainAccelerators())
        EXPECT_TRUE(seen.insert({entry.modifiers, entry.key}).second) << entry.command;
    EXPECT_EQ(seen.size(), 25u);
}

TEST(FrameMenu, TheOlderLibraryImportIsReachableByNoMenuOrKey)
{
    // Importing an older library into an existing database would wipe it; it happens only at the first
    // start without a database.
    for (const MenuBarEntry &menu : mainMenuBar())
        for (const MenuEntry &entry : menu.items)
            EXPECT_NE(entry.command, kCmdImportXmlLibrary);
    for (const AcceleratorEntry &entry : mainAccelerators())
        EXPECT_NE(entry.command, kCmdImportXmlLibrary);
}

TEST(FrameMenu, MenuKeysMatchTheAcceleratorTable)
{
    // A key shown in a menu label ("\tF5") must be one the accelerator table (or the system) binds.
    const std::set<int> bound = [] {
        std::set<int> commands;
        for (const AcceleratorEntry &entry : mainAccelerators())
            commands.insert(entry.command);
        return commands;
    }();
    for (const MenuBarEntry &menu : mainMenuBar()) {
        for (const MenuEntry &entry : menu.items) {
            if (entry.label.find('\t') == std::string_view::npos || entry.command == kCmdEditDelete)
                continue;
            EXPECT_TRUE(bound.contains(entry.command)) << entry.label;
        }
    }
}

TEST(FrameMenu, EveryMenuItemAndKeyHasARuleInTheWindow)
{
    // What the window carries out; the keys of Cut, Undo and Save library stay for the views that may
    // handle them and are disabled in the window.
    const std::set<int> viewKeys = {kCmdEditCut, kCmdEditUndo, kCmdSaveLibrary};
    for (const MenuBarEntry &menu : mainMenuBar()) {
        for (const MenuEntry &entry : menu.items) {
            if (entry.isSeparator())
                continue;
            EXPECT_TRUE(frameCommandRule(entry.command, {}).handled) << entry.label;
        }
    }
    for (const AcceleratorEntry &entry : mainAccelerators())
        EXPECT_TRUE(frameCommandRule(entry.command, {}).handled || viewKeys.contains(entry.command))
            << entry.command;
}

TEST(FrameMenu, HelpTopicsLeadTheHelpMenuAndF1AndShiftF1AreTheHelpKeys)
{
    std::vector<std::string> helpMenu;
    for (const MenuBarEntry &menu : mainMenuBar())
        if (std::string_view(menu.title) == "&Help")
            for (const MenuEntry &entry : menu.items)
                helpMenu.emplace_back(entry.isSeparator() ? "-" : entry.label);
    EXPECT_EQ(helpMenu, (std::vector<std::string>{"&Help Topics", "-", "&Update", "-", "&About Zandrel...",
                                                  "&Home Page"}));
    std::map<std::pair<int, int>, int> keys;
    for (const AcceleratorEntry &entry : mainAccelerators())
        keys[{entry.modifiers, entry.key}] = entry.command;
    EXPECT_EQ((keys[{0, kKeyF1}]), kCmdHelp);
    EXPECT_EQ((keys[{kAccelShift, kKeyF1}]), kCmdContextHelp);
}

} // namespace

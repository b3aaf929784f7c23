// The menu bar, driven as a user drives it: every menu opened by a click on its title and by Alt with its
// mnemonic, and one command of each chosen from it.
#include "tests/ui/input/zandrel_window_test.h"

#include "platform/private_profile.h"

#include <map>

namespace zandrel::test {
namespace {

struct MenuCase {
    const char *title;
    const char *mnemonic; // the key after Alt
    const char *firstItem;
};

constexpr MenuCase kMenus[] = {
    {"File", "f", "New Channel..."}, {"Edit", "e", "Copy"},   {"View", "v", "Toolbar"},
    {"Controls", "c", "Refresh"},    {"Help", "h", "Update"},
};

class MenuBarInput : public ZandrelWindowTest {};

TEST_F(MenuBarInput, EveryMenuOpensByClickAndByItsMnemonic)
{
    startProgram();
    const WindowSnapshot s = snap();
    for (const SnapshotRecord *menu : s.all("menu"))
        EXPECT_TRUE(menu->flag("enabled")) << menu->describe();
    for (const MenuCase &menu : kMenus) {
        SCOPED_TRACE(menu.title);
        clickMenuTitle(menu.title);
        waitUntil([&](const WindowSnapshot &) { return menuItem(menu.firstItem).has_value(); },
                  std::string("the menu ") + menu.title + " open");
        screenshot(std::string("click-") + menu.title);
        x().key("Escape");
        waitUntil([&](const WindowSnapshot &) { return !menuItem(menu.firstItem).has_value(); },
                  "the menu closed");

        x().key(std::string("alt+") + menu.mnemonic);
        waitUntil([&](const WindowSnapshot &) { return menuItem(menu.firstItem).has_value(); },
                  std::string("the menu ") + menu.title + " open by its mnemonic");
        x().key("Escape");
        waitUntil([&](const WindowSnapshot &) { return !menuItem(menu.firstItem).has_value(); },
                  "the menu closed");
    }
}

// The item under the keyboard tells what it does in the status bar's first pane, in every menu with such
// items; Exit and some View, Controls and Help items once left it blank. The items the keyboard passes by
// here because they are disabled (Copy, Paste, Delete, and the commands for a shown channel) are held to
// their texts by the resource tests.
TEST_F(MenuBarInput, TheHighlightedItemsHelpShowsInTheStatusBar)
{
    startProgram();
    struct HelpCase {
        const char *mnemonic;
        int downs; // Down presses from the first item
        const char *help;
    };
    constexpr HelpCase kCases[] = {
        {"f", 0, "Add a new channel to the library"},
        {"f", 1, "Add a new folder to the library"},
        {"v", 0, "Show or hide the tool bar"},
        {"v", 1, "Show or hide the status bar"},
        {"v", 2, "Show or hide the ticker"},
        {"f", 2, "Close the program"},
        {"c", 0, "Refresh the channels of the library or of the selected folder"},
        {"c", 1, "Start refreshing the channels on the schedule"},
        {"c", 2, "Change the schedule"},
        {"h", 0, "Show the help topics"},
        {"h", 1, "Look for updates of the program"},
        {"h", 2, "Show information about the program"},
        {"h", 3, "Open the home page of the program"},
    };
    for (const HelpCase &item : kCases) {
        SCOPED_TRACE(item.help);
        x().key(std::string("alt+") + item.mnemonic);
        for (int i = 0; i < item.downs; ++i)
            x().key("Down");
        waitUntil([&](const WindowSnapshot &) { return statusPane(0) == item.help; },
                  std::string("the help \"") + item.help + "\" in the status bar");
        x().key("Escape");
        waitUntil([&](const WindowSnapshot &) { return statusPane(0) != item.help; }, "the menu closed");
    }
}

TEST_F(MenuBarInput, EditsItemsAreChosenByTheirMnemonics)
{
    startProgram();
    // Alt+E opens Edit; F chooses Preferences.
    x().key("alt+e");
    waitUntil([&](const WindowSnapshot &) { return menuItem("Preferences...").has_value(); },
              "the Edit menu");
    const WindowSnapshot s = snap();
    const SnapshotRecord *popup = s.find("gtkwindow", {{"type", "popup"}});
    ASSERT_NE(popup, nullptr);
    std::map<std::string, std::string> accels;
    for (const SnapshotRecord *item : s.of(*popup, "gtkitem", {{"kind", "menuitem"}}))
        accels[item->text("label")] = item->text("accel");
    screenshot("edit");
    // Each item marks its mnemonic and shows its shortcut beside it.
    const std::map<std::string, std::string> expected = {
        {"_Copy", "Ctrl+C"}, {"_Paste", "Ctrl+V"}, {"_Delete", "Delete"}, {"Pre_ferences...", "Ctrl+,"}};
    EXPECT_EQ(accels, expected);
    x().key("f");
    waitForWindow("Preferences");
    x().key("Escape");
    waitForWindowGone("Preferences");
}

TEST_F(MenuBarInput, F10OpensTheFirstMenu)
{
    startProgram();
    x().key("F10");
    waitUntil([&](const WindowSnapshot &) { return menuItem("New Channel...").has_value(); },
              "the File menu");
    x().key("Escape");
    waitUntil([&](const WindowSnapshot &) { return !menuItem("New Channel...").has_value(); },
              "the menu closed");
}

TEST_F(MenuBarInput, MenuItemsShowTheirShortcutKeys)
{
    startProgram();
    clickMenuTitle("Controls");
    waitUntil([&](const WindowSnapshot &) { return menuItem("Refresh").has_value(); }, "the Controls menu");
    screenshot("controls");
    // The shortcut is drawn beside the item's label (a label of its own in the menu item).
    const WindowSnapshot s = snap();
    const SnapshotRecord *popup = s.find("gtkwindow", {{"type", "popup"}});
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> labels;
    for (const SnapshotRecord *label : s.of(*popup, "gtkitem", {{"kind", "menuitem"}}))
        labels.push_back(label->text("accel"));
    EXPECT_NE(std::find(labels.begin(), labels.end(), "F5"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Escape"), labels.end());
    x().key("Escape");
}

TEST_F(MenuBarInput, OneCommandOfEachMenuDoesWhatItSays)
{
    startProgram();
    // File: New Folder makes a folder named in its dialog.
    clickMenuTitle("File");
    clickMenuItem("New Folder...");
    waitForWindow("Add Library Folder");
    x().type("Reading");
    x().key("Return");
    waitForWindowGone("Add Library Folder");
    waitUntil([&](const WindowSnapshot &) { return row("Reading").has_value(); },
              "the new folder in the tree");

    // Edit: Preferences opens, Esc closes it.
    clickMenuTitle("Edit");
    clickMenuItem("Preferences...");
    waitForWindow("Preferences");
    x().key("Escape");
    waitForWindowGone("Preferences");

    // View: Status Bar hides the status bar and the choice is kept.
    clickMenuTitle("View");
    clickMenuItem("Status Bar");
    waitUntil(
        [](const WindowSnapshot &s) {
            const SnapshotRecord *bar = s.find("control", {{"name", "status_line"}});
            return bar != nullptr && !bar->flag("shown");
        },
        "the status bar hidden");
    EXPECT_EQ(platform::getProfileInt("BarState", "StatusBar", 1, iniFile()), 0);

    // Controls: Edit Schedule opens the schedule; Esc closes it.
    clickMenuTitle("Controls");
    clickMenuItem("Edit Schedule...");
    waitForWindow("Schedule");
    x().key("Escape");
    waitForWindowGone("Schedule");

    // Help: About shows the program's box; Enter closes it.
    clickMenuTitle("Help");
    clickMenuItem("About Zandrel...");
    waitForWindow("About Zandrel");
    x().key("Return");
    waitForWindowGone("About Zandrel");

    // File: Exit ends the program.
    clickMenuTitle("File");
    clickMenuItem("Exit");
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
}

} // namespace
} // namespace zandrel::test

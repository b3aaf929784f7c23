// The context menus of the channel list, the library tree and the headline page, opened with the right
// mouse button on a row and chosen from with the mouse, as a user does.
#include "tests/ui/input/three_channel_window_test.h"

#include "model/db/zdb.h"
#include "ui/res/command_ids.h"

#include <algorithm>
#include <vector>

namespace zandrel::test {
namespace {

class ContextMenuInput : public ThreeChannelWindowTest {
protected:
    // Right-clicks a row and waits for the menu that shows the item.
    void openMenuOn(const std::string &rowText, const std::string &item)
    {
        clickRow(rowText, 3);
        waitForMenuWith(item);
    }

    // Waits (at most ten seconds) until the page has drawn something in the area and it stays the same
    // over two looks: the page shows before the web view has painted its items, and a click on the blank
    // page where a link is about to show reaches nothing. Drawn is a fair number of pixels unlike the
    // area's first one (the background).
    bool waitForDrawn(const ScreenRect &area)
    {
        std::vector<unsigned> last;
        for (const auto end = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < end;) {
            const ScreenImage image = x().grab(area);
            const std::size_t drawn =
                image.pixels.empty()
                    ? 0
                    : static_cast<std::size_t>(
                          std::count_if(image.pixels.begin(), image.pixels.end(),
                                        [&](unsigned pixel) { return !nearColour(pixel, image.pixels[0]); }));
            if (drawn >= 20 && image.pixels == last)
                return true;
            last = drawn >= 20 ? image.pixels : std::vector<unsigned>{};
            XSession::settle(150ms);
        }
        return false;
    }
};

TEST_F(ContextMenuInput, AChannelRowsMenuOffersAndDoesItsCommands)
{
    openMenuOn("Alpha", "Properties");
    screenshot("channel-menu");
    for (const char *item : {"Open", "Copy", "Copy Link", "Refresh", "Delete", "Properties"}) {
        const std::optional<SnapshotRecord> entry = menuItem(item);
        ASSERT_TRUE(entry.has_value()) << item;
        EXPECT_TRUE(entry->flag("enabled")) << item;
    }
    clickMenuItem("Properties");
    const SnapshotRecord properties = waitForWindow("Channel Properties");
    screenshot("properties");
    x().key("Escape");
    waitForWindowGone("Channel Properties");

    openMenuOn("Beta", "Copy Link");
    clickMenuItem("Copy Link");
    EXPECT_EQ(clipboardThroughNewChannel(), server_.url("/Beta.xml"));

    openMenuOn("Gamma", "Refresh");
    clickMenuItem("Refresh");
    waitUntil([&](const WindowSnapshot &) { return server_.hits("/Gamma.xml") == 1; }, "Gamma fetched");
    EXPECT_EQ(server_.hits("/Alpha.xml") + server_.hits("/Beta.xml"), 0);

    openMenuOn("Alpha", "Open");
    clickMenuItem("Open");
    waitUntil(
        [](const WindowSnapshot &s) {
            const SnapshotRecord *banner = s.find("control", {{"name", "Channel Banner"}});
            return banner != nullptr && banner->number("h") > 20;
        },
        "the channel shown in the headline pane");

    // Delete asks; No keeps the channel.
    openMenuOn("Beta", "Delete");
    clickMenuItem("Delete");
    waitForWindow("Confirm Channel Deletion");
    x().key("Escape");
    waitForWindowGone("Confirm Channel Deletion");
    XSession::settle(300ms);
    EXPECT_TRUE(row("Beta").has_value());
}

TEST_F(ContextMenuInput, BelowTheRowsTheListsOwnMenuShowsThoughARowIsSelected)
{
    clickRow("Alpha");
    const std::optional<SnapshotRecord> alpha = row("Alpha");
    ASSERT_TRUE(alpha.has_value());
    const WindowSnapshot shown = snap();
    const SnapshotRecord *list = shown.find("control", {{"class", "wxVListBox"}, {"shown", "1"}});
    ASSERT_NE(list, nullptr);
    const ScreenRect rect = list->rect();
    ASSERT_GT(rect.y + rect.height - 12, alpha->rect().y + alpha->rect().height * 4) << "room below the rows";
    x().click({rect.x + rect.width / 2, rect.y + rect.height - 12}, 3);
    waitUntil([&](const WindowSnapshot &) { return menuItem("Paste").has_value(); }, "the empty list's menu");
    screenshot("below-rows-menu");
    EXPECT_FALSE(menuItem("Properties").has_value());
    EXPECT_FALSE(menuItem("Delete").has_value());
    x().key("Escape");
}

TEST_F(ContextMenuInput, AFolderRowsMenuOffersAndDoesItsCommands)
{
    openMenuOn("News (6)", "Rename");
    screenshot("folder-menu");
    for (const char *item : {"New Folder...", "Rename", "Delete", "Refresh", "Clear"}) {
        const std::optional<SnapshotRecord> entry = menuItem(item);
        ASSERT_TRUE(entry.has_value()) << item;
        EXPECT_TRUE(entry->flag("enabled")) << item;
    }
    clickMenuItem("Refresh");
    waitUntil(
        [&](const WindowSnapshot &) { return server_.hits("/Alpha.xml") + server_.hits("/Beta.xml") == 2; },
        "the folder's channels fetched");
    EXPECT_EQ(server_.hits("/Gamma.xml"), 0);
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdRefresh); }, "the refresh over");

    const std::string newsRow = waitForRowStartingWith("News");
    openMenuOn(newsRow, "Clear");
    clickMenuItem("Clear");
    waitUntil([&](const WindowSnapshot &) { return row("News").has_value(); },
              "the folder without unread items");

    openMenuOn("News", "Rename");
    clickMenuItem("Rename");
    XSession::settle(300ms);
    x().key("ctrl+a");
    x().type("Papers");
    x().key("Return");
    waitUntil([&](const WindowSnapshot &) { return row("Papers").has_value(); }, "the folder renamed");

    openMenuOn("Papers", "New Folder...");
    clickMenuItem("New Folder...");
    waitForWindow("Add Library Folder");
    x().type("Daily");
    x().key("Return");
    waitForWindowGone("Add Library Folder");
    // The new folder sits in the (collapsed) selected folder: opened with the keyboard. The tree has the
    // focus back from the dialog; a click on the selected row's label would start renaming it.
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> papers = row("Papers");
            return papers.has_value() && papers->flag("selected") && focusedControlName() == "treeCtrl";
        },
        "Papers selected in the focused tree");
    x().key("Right");
    waitUntil([&](const WindowSnapshot &) { return row("Daily").has_value(); }, "the subfolder");

    openMenuOn("Daily", "Delete");
    clickMenuItem("Delete");
    waitForWindow("Confirm Folder Deletion");
    x().key("Return");
    waitForWindowGone("Confirm Folder Deletion");
    waitUntil([&](const WindowSnapshot &) { return !row("Daily").has_value(); }, "the subfolder deleted");
}

TEST_F(ContextMenuInput, AnItemsMenuLinkCopiesItsAddress)
{
    const SnapshotRecord page = showChannelPage("Alpha");
    // The first item's "Menu" link ends its first line at the page's right edge.
    const ScreenRect rect = page.rect();
    const ScreenPoint link{rect.x + rect.width - 22, rect.y + 12};
    ASSERT_TRUE(waitForDrawn({link.x - 20, link.y - 8, 40, 16})) << "the Menu link not drawn";
    x().click(link);
    waitForMenuWith("Copy Link");
    screenshot("item-menu");
    const std::optional<SnapshotRecord> copyLink = menuItem("Copy Link");
    ASSERT_TRUE(copyLink.has_value());
    EXPECT_TRUE(copyLink->flag("enabled"));
    clickMenuItem("Copy Link");
    EXPECT_EQ(clipboardThroughNewChannel(), server_.url("/Alpha/3"));
}

} // namespace
} // namespace zandrel::test

// The keyboard alone: the Menu key and Shift+F10 open the context menu of the focused list row, tree row
// and page item, and their commands are chosen with the arrow keys and Enter; Tab passes the tool bars by.
#include "tests/ui/input/three_channel_window_test.h"

#include <algorithm>
#include <set>

namespace zandrel::test {
namespace {

// The page's unvisited links.
constexpr unsigned kUnvisitedLink = 0x0000ff;

class ContextMenuKeysInput : public ThreeChannelWindowTest {
protected:
    // Chooses the open menu's item with the arrow keys: Down until the item is reached, then Enter.
    void chooseByKeys(const std::vector<std::string> &itemsAbove)
    {
        for (std::size_t i = 0; i <= itemsAbove.size(); ++i)
            x().key("Down");
        x().key("Return");
    }
};

TEST_F(ContextMenuKeysInput, TheMenuKeyOnAListRowCopiesItsLink)
{
    clickRow("Beta");
    x().key("Menu");
    waitForMenuWith("Copy Link");
    screenshot("list-menu");
    chooseByKeys({"Open", "Copy"});
    EXPECT_EQ(clipboardThroughNewChannel(), server_.url("/Beta.xml"));

    // Shift+F10 does the same, on the row the arrow keys moved to.
    clickRow("Alpha");
    x().key("Down");
    XSession::settle();
    x().key("shift+F10");
    waitForMenuWith("Copy Link");
    chooseByKeys({"Open", "Copy"});
    const std::string copied = clipboardThroughNewChannel();
    EXPECT_NE(copied, server_.url("/Alpha.xml")) << "the menu was the first row's, not the focused row's";
}

TEST_F(ContextMenuKeysInput, ShiftF10OnATreeRowClearsTheFolder)
{
    clickRow("News (6)");
    x().key("shift+F10");
    waitForMenuWith("Clear");
    screenshot("tree-menu");
    chooseByKeys({"New Folder...", "Rename", "Delete", "Refresh"});
    waitUntil([&](const WindowSnapshot &) { return row("News").has_value(); },
              "the folder without unread items");
}

TEST_F(ContextMenuKeysInput, TheMenuKeyInThePageOpensTheItemsMenu)
{
    const SnapshotRecord view = showChannelPage("Alpha");
    // The user presses the key on a page they see: its links drawn (the page has loaded; before that
    // the page has no items whose menu the key could open).
    waitUntil(
        [&](const WindowSnapshot &) {
            const ScreenImage image = x().grab(view.rect());
            for (int top = 0; top < image.height; ++top)
                for (int left = 0; left < std::min(image.width, 200); left += 2)
                    if (nearColour(image.at(left, top), kUnvisitedLink))
                        return true;
            return false;
        },
        "the page's links drawn", 20s);
    // The focus into the page with the keyboard, then the first item's menu.
    x().key("F6");
    waitUntil(
        [&](const WindowSnapshot &s) {
            for (const SnapshotRecord *c = s.find("control", {{"focus", "1"}}); c != nullptr;
                 c = s.parentOf(*c))
                if (c->text("name") == "wxWebView")
                    return true;
            return false;
        },
        "the page focused");
    x().key("Menu");
    waitForMenuWith("Copy Link");
    screenshot("item-menu");
    clickMenuItem("Copy Link");
    // The display's clipboard holds the link once the program has taken it (asked of the owner as a
    // pasting program asks, until a deadline: the program may get to the command late on a busy machine);
    // then the program's own paste into "Add New Channel" reads it back.
    std::optional<std::string> copied;
    waitUntil(
        [&](const WindowSnapshot &) {
            copied = x().clipboardText();
            return copied == server_.url("/Alpha/3");
        },
        "the item's link on the clipboard", 20s);
    EXPECT_EQ(copied.value_or("(no owner)"), server_.url("/Alpha/3"));
    EXPECT_EQ(clipboardThroughNewChannel(), server_.url("/Alpha/3"));
}

TEST_F(ContextMenuKeysInput, TabPassesTheToolBarsBy)
{
    clickRow("News (6)");
    std::set<std::string> reached;
    for (int i = 0; i < 8; ++i) {
        x().key("Tab");
        XSession::settle();
        const WindowSnapshot s = snap();
        // Inside the page the focus is the web engine's own (no control of the window reports it).
        const SnapshotRecord *focused = s.find("control", {{"focus", "1"}});
        if (focused == nullptr)
            continue;
        reached.insert(focused->text("class") + " " + focused->text("name"));
        // A tool bar is the control its buttons (parts) belong to.
        for (const SnapshotRecord *part : s.all("part")) {
            const SnapshotRecord *bar = s.parentOf(*part);
            EXPECT_FALSE(bar != nullptr && bar->fields == focused->fields)
                << "a tool bar took the focus it cannot show: " << focused->describe();
        }
    }
    EXPECT_GE(reached.size(), 2u) << "Tab moved nowhere";
}

} // namespace
} // namespace zandrel::test

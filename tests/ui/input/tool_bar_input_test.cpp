// The tool bars of the main window and its three panes, clicked as a user clicks them.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"
#include "ui/res/command_ids.h"

#include <httplib.h>

#include <algorithm>
#include <thread>

namespace zandrel::test {
namespace {

class ToolBarInput : public ZandrelWindowTest {
protected:
    void serveFeeds()
    {
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            server_.serve(std::string("/") + name + ".xml", rss(name, {std::string(name) + " news"}));
    }

    int channelHits() const
    {
        return server_.hits("/Alpha.xml") + server_.hits("/Beta.xml") + server_.hits("/Gamma.xml");
    }

    LocalHttpServer server_;
};

TEST_F(ToolBarInput, EveryButtonShowsItsTip)
{
    startProgram();
    const WindowSnapshot start = snap();
    for (const SnapshotRecord *part : start.all("part")) {
        SCOPED_TRACE(part->text("text"));
        x().hover(part->rect().centre());
        waitUntil(
            [&](const WindowSnapshot &s) {
                for (const SnapshotRecord *label : s.all("gtkitem", {{"kind", "label"}}))
                    if (label->text("label") == part->text("text"))
                        return true;
                return false;
            },
            "the tip " + part->text("text"));
        x().move({5, 1000});
        XSession::settle(200ms);
    }
}

// A pointer left resting over a button as a dialog opens (the button's own click, or a key) brings no tip
// up over the dialog; once the dialog is gone the button's tip shows again.
TEST_F(ToolBarInput, NoTipShowsOverADialogOpenedUnderTheRestingPointer)
{
    startProgram();
    const auto tipShown = [](const WindowSnapshot &s, const std::string &text) {
        for (const SnapshotRecord *label : s.all("gtkitem", {{"kind", "label"}}))
            if (label->text("label") == text)
                return true;
        return false;
    };
    // What shows with the pointer away from the buttons (the toolkit keeps a pop-up of its own).
    x().move({5, 1000});
    XSession::settle(1s);
    const int popupsWithoutTip = x().shownPopups();
    const std::optional<SnapshotRecord> button = tool(kCmdNewFolder);
    ASSERT_TRUE(button.has_value());
    const std::string tip = button->text("text");
    x().click(button->rect().centre());
    waitForWindow("Add Library Folder");
    // Longer than the toolkit's tip delay, the pointer still over the button.
    XSession::settle(2s);
    EXPECT_EQ(x().shownPopups(), popupsWithoutTip) << "a pop-up (the button's tip) shows over the dialog";
    EXPECT_FALSE(tipShown(snap(), tip));
    screenshot("dialog-without-tip");
    x().key("Escape");
    waitForWindowGone("Add Library Folder");

    // Opened by a key, the pointer resting over the button all along.
    const std::optional<SnapshotRecord> refresh = tool(kCmdRefresh);
    ASSERT_TRUE(refresh.has_value());
    x().hover(refresh->rect().centre());
    waitUntil([&](const WindowSnapshot &s) { return tipShown(s, refresh->text("text")); },
              "the tip of Refresh");
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    XSession::settle(2s);
    EXPECT_EQ(x().shownPopups(), popupsWithoutTip) << "a pop-up (the button's tip) shows over Preferences";
    EXPECT_FALSE(tipShown(snap(), refresh->text("text")));
    x().key("Escape");
    waitForWindowGone("Preferences");
    // The main window active again: its buttons' tips come back.
    x().hover({refresh->rect().centre().x + 2, refresh->rect().centre().y});
    waitUntil([&](const WindowSnapshot &s) { return tipShown(s, refresh->text("text")); },
              "the tip of Refresh once the dialog is gone");
}

TEST_F(ToolBarInput, PaneButtonsOpenTheirDialogs)
{
    startProgram();
    clickTool(kCmdNewFolder);
    waitForWindow("Add Library Folder");
    screenshot("new-folder");
    x().key("Escape");
    waitForWindowGone("Add Library Folder");

    clickTool(kCmdNewChannel);
    waitForWindow("Add New Channel");
    screenshot("new-channel");
    x().key("Escape");
    waitForWindowGone("Add New Channel");
}

TEST_F(ToolBarInput, RefreshButtonsFetchTheirChannels)
{
    serveFeeds();
    prepareLibrary(server_.url(""));
    startProgram();
    // The library pane's Refresh (the tree has the focus): the whole library.
    const std::vector<SnapshotRecord> refresh = tools(kCmdRefresh);
    ASSERT_EQ(refresh.size(), 2u);
    x().click(refresh[0].rect().centre());
    waitUntil([&](const WindowSnapshot &) { return channelHits() == 3; }, "every channel fetched");
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdRefresh); }, "the refresh over");

    // The headline pane's Refresh Channel: the channel shown.
    clickRow("Beta");
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdRefreshChannel); }, "a channel shown");
    clickTool(kCmdRefreshChannel);
    waitUntil([&](const WindowSnapshot &) { return server_.hits("/Beta.xml") == 2; }, "Beta fetched again");
    EXPECT_EQ(server_.hits("/Alpha.xml"), 1);
}

TEST_F(ToolBarInput, StopEndsARefreshAtOnce)
{
    // The feeds answer only after a long while: the refresh is still running when Stop is clicked.
    for (const char *name : {"/Alpha.xml", "/Beta.xml", "/Gamma.xml"})
        server_.server().Get(name, [](const httplib::Request &, httplib::Response &response) {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            response.set_content(rss("late", {"late"}), "text/xml");
        });
    prepareLibrary(server_.url(""));
    startProgram();
    EXPECT_FALSE(toolEnabled(kCmdStop));
    x().key("F5");
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdStop); },
              "Stop offered during the refresh");
    screenshot("refreshing");
    clickTool(kCmdStop);
    waitUntil([&](const WindowSnapshot &) { return !toolEnabled(kCmdStop) && toolEnabled(kCmdRefresh); },
              "the refresh stopped", 5s);
}

TEST_F(ToolBarInput, HeadlineButtonsActOnTheShownChannel)
{
    serveFeeds();
    const PreparedLibrary library = prepareLibrary(server_.url(""));
    startProgram();
    clickRow("Alpha");
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdClearChannel); }, "Alpha shown");

    // Channel Menu: its menu offers Copy Link and Properties.
    clickTool(kCmdChannelMenu);
    waitUntil([&](const WindowSnapshot &) { return menuItem("Properties").has_value(); }, "the channel menu");
    screenshot("channel-menu");
    for (const char *label : {"Copy Link", "Properties"}) {
        const std::optional<SnapshotRecord> item = menuItem(label);
        ASSERT_TRUE(item) << "no " << label << " in the channel menu";
        EXPECT_TRUE(item->flag("enabled")) << label;
    }
    clickMenuItem("Properties");
    waitForWindow("Channel Properties");
    x().key("Escape");
    waitForWindowGone("Channel Properties");

    // Clear Channel deletes the channel's items.
    clickTool(kCmdClearChannel);
    waitUntil([&](const WindowSnapshot &) { return !toolEnabled(kCmdClearChannel); }, "the channel cleared");
    {
        Zdb db(databaseFile().string());
        db.open();
        EXPECT_EQ(db.items_in_channel(library.alpha), 0);
    }

    // Delete Channel asks, then removes the channel.
    clickTool(kCmdDeleteChannel);
    waitForWindow("Confirm Channel Deletion");
    screenshot("delete-channel");
    x().key("Return");
    waitForWindowGone("Confirm Channel Deletion");
    waitUntil([&](const WindowSnapshot &) { return !row("Alpha").has_value(); }, "Alpha gone from the list");
}

TEST_F(ToolBarInput, UpdateStartsTheUpdater)
{
    startProgram();
    ASSERT_TRUE(toolEnabled(kCmdUpdate)) << "the updater is built beside the program";
    const auto before = x().windowTitles();
    clickTool(kCmdUpdate);
    bool appeared = false;
    for (int wait = 0; wait < 100 && !appeared; ++wait) {
        const auto titles = x().windowTitles();
        appeared = std::any_of(titles.begin(), titles.end(), [&](const std::string &title) {
            return title != "Zandrel" && std::find(before.begin(), before.end(), title) == before.end();
        });
        XSession::settle(100ms);
    }
    EXPECT_TRUE(appeared) << "a window of the updater";
    screenshot("updater");
    // The updater's own window: closed with its keys, it ends.
    x().key("Escape");
}

} // namespace
} // namespace zandrel::test

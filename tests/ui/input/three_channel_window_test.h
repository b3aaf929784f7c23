#pragma once
// The running program with a library of three channels, "Alpha", "Beta" and "Gamma", each served by a local
// server with one item ("<name> news"), for the tests of the context menus.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <string>

namespace zandrel::test {

class ThreeChannelWindowTest : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        serveThreeChannels();
        startProgram();
    }

    // The three feeds on the local server and the library that holds them.
    void serveThreeChannels()
    {
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            server_.serve(std::string("/") + name + ".xml", rss(name, {std::string(name) + " news"}));
        library_ = prepareLibrary(server_.url(""));
    }

    // Waits for an open menu that shows the item.
    void waitForMenuWith(const std::string &item)
    {
        if (!waitUntil([&](const WindowSnapshot &) { return menuItem(item).has_value(); },
                       "the menu with " + item))
            ADD_FAILURE() << "no menu: " << x().pointerState() << "\nprogram output:\n" << program_->output();
    }

    // Clicks the channel's row and waits until its banner and page show; the page's record. The banner
    // takes its height before the pane is laid out again, so a report may still show the page where the
    // banner now is: the page's place is the one it keeps below the banner.
    SnapshotRecord showChannelPage(const std::string &channel)
    {
        clickRow(channel);
        const WindowFinder laidOut = [](const WindowSnapshot &s) -> const SnapshotRecord * {
            const SnapshotRecord *banner = s.find("control", {{"name", "Channel Banner"}});
            const SnapshotRecord *view = s.find("control", {{"name", "wxWebView"}});
            if (banner == nullptr || view == nullptr || banner->number("h") <= 20)
                return nullptr;
            return view->rect().y >= banner->rect().y + banner->rect().height ? view : nullptr;
        };
        const SnapshotRecord page = waitForStillWindow(laidOut, channel + " shown below its banner", 10s);
        XSession::settle(500ms);
        return page;
    }

    // What the address field of "Add New Channel" shows when it opens with Ctrl+N (it takes the clipboard).
    std::string clipboardThroughNewChannel()
    {
        x().key("ctrl+n");
        waitForWindow("Add New Channel");
        std::string value;
        waitUntil(
            [&](const WindowSnapshot &s) {
                const SnapshotRecord *dialog = s.window("Add New Channel");
                const SnapshotRecord *field =
                    dialog != nullptr ? s.findIn(*dialog, "control", {{"class", "wxTextCtrl"}}) : nullptr;
                value = field != nullptr ? field->text("value") : "";
                return !value.empty();
            },
            "the address field filled");
        x().key("Escape");
        waitForWindowGone("Add New Channel");
        return value;
    }

    LocalHttpServer server_;
    PreparedLibrary library_;
};

} // namespace zandrel::test

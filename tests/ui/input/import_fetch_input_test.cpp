// What "Add New Channel" says of the address the user typed, as the user meets it: a feed whose XML is
// broken is not promised, a failed download says why, a server that never answers shows how long the wait
// has taken and the page's Stop ends it; and the window takes each page's height in steps.
#include "tests/ui/input/library_window_test.h"

#include "tests/support/local_http_server.h"
#include "ui/res/command_ids.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace zandrel::test {
namespace {

constexpr int kFetchAddButton = 1030;
constexpr int kFetchStatusLine = 1047;
constexpr int kFetchInformationLine = 1049;
constexpr int kFetchStopButton = 1050;
const std::string kFetchDialogTitle = "Add New Channel";

class ImportFetchInput : public LibraryWindowTest {
protected:
    std::string label(int id)
    {
        const std::optional<SnapshotRecord> control = controlWithId(kFetchDialogTitle, id);
        return control.has_value() ? control->text("label") : std::string();
    }
    bool enabled(int id)
    {
        const std::optional<SnapshotRecord> control = controlWithId(kFetchDialogTitle, id);
        return control.has_value() && control->flag("enabled");
    }
    void typeAddress(const std::string &address)
    {
        x().key("ctrl+n");
        waitForWindow(kFetchDialogTitle);
        x().type(address);
    }
};

TEST_F(ImportFetchInput, WhatCannotBeImportedIsNeverPromisedAndSaysWhy)
{
    LocalHttpServer server;
    server.serve("/broken.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Broken</title>"
                                "<item><title>One</channel></rss>");
    const struct {
        const char *path;
        const char *information;
    } cases[] = {
        {"/broken.xml", "The document is not a readable feed (broken XML, or no feed at all)"},
        {"/missing.xml", "The document could not be downloaded: The server answered 404 (Not Found)"},
    };
    startOnLibrary();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        typeAddress(server.url(c.path));
        waitUntil(
            [&](const WindowSnapshot &) {
                return label(kFetchStatusLine) == "Importing is not possible" &&
                       label(kFetchInformationLine) == c.information;
            },
            std::string("the reason: ") + c.information, 15s);
        EXPECT_FALSE(enabled(kFetchAddButton));
        screenshot(std::string("refused") + c.path);
        // Enter does not add it.
        x().key("Return");
        XSession::settle(500ms);
        EXPECT_EQ(channelCount(), 2);
        x().key("Escape");
        waitForWindowGone(kFetchDialogTitle);
        // The next address replaces this one.
        x().key("ctrl+n");
        waitForWindow(kFetchDialogTitle);
        x().key("ctrl+a");
        x().key("BackSpace");
        x().key("Escape");
        waitForWindowGone(kFetchDialogTitle);
    }
}

TEST_F(ImportFetchInput, AWaitShowsItsTimeAndThePagesStopEndsIt)
{
    // The address answers only when the test ends.
    std::atomic<bool> release = false;
    LocalHttpServer server;
    server.server().Get("/never.xml", [&release](const httplib::Request &, httplib::Response &response) {
        for (int i = 0; i < 1200 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        response.set_content("<rss/>", "text/xml");
    });
    startOnLibrary();
    typeAddress(server.url("/never.xml"));
    waitUntil(
        [&](const WindowSnapshot &) { return label(kFetchStatusLine).starts_with("Getting the document ("); },
        "the wait counted in seconds", 15s);
    EXPECT_TRUE(enabled(kFetchStopButton));
    screenshot("waiting");

    const std::optional<SnapshotRecord> stop = controlWithId(kFetchDialogTitle, kFetchStopButton);
    ASSERT_TRUE(stop.has_value());
    x().click(stop->rect().centre());
    waitUntil(
        [&](const WindowSnapshot &) {
            return label(kFetchStatusLine) == "Stopped" && !enabled(kFetchStopButton) &&
                   !toolEnabled(kCmdStop);
        },
        "the wait stopped and the main window free", 5s);
    EXPECT_FALSE(enabled(kFetchAddButton));
    screenshot("stopped");
    release = true;
}

TEST_F(ImportFetchInput, ThePagesSwitchInHeightStepByStep)
{
    startOnLibrary();
    x().key("ctrl+n");
    waitForWindow(kFetchDialogTitle);
    XSession::settle(300ms);
    const auto heightsWhile = [&](const std::function<void()> &input) {
        std::vector<int> heights;
        if (const auto rect = x().outerRect(kFetchDialogTitle))
            heights.push_back(rect->height);
        input();
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < until) {
            if (const auto rect = x().outerRect(kFetchDialogTitle); rect && rect->height != heights.back())
                heights.push_back(rect->height);
            std::this_thread::sleep_for(2ms);
        }
        return heights;
    };
    std::size_t changes = 0;
    // The most heights one switch went through: a machine under load may merge steps now and then, but
    // not on every switch.
    std::size_t longestWay = 0;
    for (const char *page : {"Add Folder", "Add URL", "Add File"}) {
        SCOPED_TRACE(page);
        const std::vector<int> heights = heightsWhile([&] { clickImportPage(page); });
        // The steps go one way (the window manager may show a pixel or two back on the way), and a change
        // of more than a few pixels takes several steps.
        const int direction = heights.size() > 1 && heights[1] < heights[0] ? -1 : 1;
        for (std::size_t i = 2; i < heights.size(); ++i)
            EXPECT_GE((heights[i] - heights[i - 1]) * direction, -2) << testing::PrintToString(heights);
        longestWay = std::max(longestWay, heights.size());
        changes += heights.size() - 1;
        expectWholeLayout(kFetchDialogTitle, std::string("page-") + page);
    }
    // The pages are not all of one height: the window did change.
    EXPECT_GT(changes, 0u);
    EXPECT_GE(longestWay, 4u) << "no switch was seen in steps";
}

} // namespace
} // namespace zandrel::test

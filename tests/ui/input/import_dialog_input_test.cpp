// "Add New Channel" driven as a user drives it: an address typed and, once recognised, added with Enter;
// the folder page whole at the dialog's size and its import started with Enter, showing its progress bar;
// the main window's Stop ends a fetch the server keeps waiting.
#include "tests/ui/input/import_dialog_ids.h"
#include "tests/ui/input/library_window_test.h"
#include "tests/ui/input/theme_params.h"

#include "tests/support/layout_check.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"
#include "ui/res/command_ids.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace zandrel::test {
namespace {

constexpr int kIdUrl = 1005;
constexpr int kIdAdd = 1030;
constexpr int kIdStatus = 1047;
constexpr int kIdInformation = 1049;
constexpr int kIdProgressText = 1007;
constexpr int kIdProgressBar = 1019;
constexpr int kIdFilePath = 1028;

class ImportDialogInput : public LibraryWindowTest {
protected:
    bool enabled(int id)
    {
        const std::optional<SnapshotRecord> control = controlWithId("Add New Channel", id);
        return control.has_value() && control->flag("enabled");
    }
    std::string status()
    {
        const std::optional<SnapshotRecord> control = controlWithId("Add New Channel", kIdStatus);
        return control.has_value() ? control->text("label") : std::string();
    }
};

TEST_F(ImportDialogInput, EnterInTheAddressFieldAddsTheRecognisedFeed)
{
    LocalHttpServer server;
    server.serve("/news.xml",
                 "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Evening</title>"
                 "<link>http://127.0.0.1/</link><description>d</description>"
                 "<item><title>One</title><link>http://127.0.0.1/1</link></item></channel></rss>");
    startOnLibrary();
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    const std::optional<SnapshotRecord> field = controlWithId("Add New Channel", kIdUrl);
    ASSERT_TRUE(field.has_value());
    EXPECT_TRUE(field->flag("focus"));
    x().type(server.url("/news.xml"));
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> status = controlWithId("Add New Channel", kIdStatus);
            return status.has_value() && status->text("label") == "Ready to import" && enabled(kIdAdd);
        },
        "the address recognised", 15s);
    expectWholeLayout("Add New Channel", "recognised");
    x().key("Return");
    waitForWindowGone("Add New Channel");
    waitUntil([&](const WindowSnapshot &) { return channelCount() == 3; }, "the channel added");
}

// Why an address cannot be imported is read whole: the reason wraps at the dialog's width (the dialog grows
// by the lines it takes) instead of ending in an ellipsis; in a light and a dark theme.
class ImportRefusalInput : public ImportDialogInput, public testing::WithParamInterface<const char *> {};

TEST_P(ImportRefusalInput, TheRefusalsReasonWrapsAndIsShownWhole)
{
    LocalHttpServer server;
    server.serve("/broken.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Cut");
    startOnLibrary({{"GTK_THEME", GetParam()}});
    x().key("ctrl+n");
    const SnapshotRecord before = waitForWindow("Add New Channel");
    const std::string reason = "The document is not a readable feed (broken XML, or no feed at all)";
    x().type(server.url("/broken.xml"));
    std::optional<SnapshotRecord> information;
    waitUntil(
        [&](const WindowSnapshot &) {
            information = controlWithId("Add New Channel", kIdInformation);
            return status() == "Importing is not possible" && information.has_value() &&
                   information->text("label").find("broken XML") != std::string::npos;
        },
        "the refusal told", 15s);
    waitForQuiet();
    information = controlWithId("Add New Channel", kIdInformation);
    ASSERT_TRUE(information.has_value());
    // The whole reason, in lines (the label's text is what the screen and a screen reader get).
    std::string label = information->text("label");
    EXPECT_EQ(label.find("..."), std::string::npos) << label;
    EXPECT_EQ(label.find("\u2026"), std::string::npos) << label;
    std::replace(label.begin(), label.end(), '\n', ' ');
    EXPECT_EQ(label, reason);
    // In two lines (at this width one does not hold it), whole inside the dialog, which grew for them.
    const std::optional<SnapshotRecord> oneLine = control("Add New Channel", "Link information:");
    ASSERT_TRUE(oneLine.has_value());
    EXPECT_GE(information->number("h"), 2 * oneLine->number("h") - 2) << "room for two lines";
    EXPECT_GT(snap().window("Add New Channel")->number("h"), before.number("h"));
    expectWholeLayout("Add New Channel", "refused");
    x().key("Escape");
    waitForWindowGone("Add New Channel");
}

INSTANTIATE_TEST_SUITE_P(Themes, ImportRefusalInput, testing::Values("Adwaita", "Adwaita:dark"),
                         themeParamName);

TEST_F(ImportDialogInput, CtrlNOpensOnTheAddressPageWhateverPageWasUsedLast)
{
    startOnLibrary();
    openFolderPage();
    x().key("Escape");
    waitForWindowGone("Add New Channel");

    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> field = controlWithId("Add New Channel", kIdUrl);
            return field.has_value() && field->flag("shown") && field->flag("focus");
        },
        "the address field shown and focused");
    x().type("http://127.0.0.1:9/typed.xml");
    waitUntil(
        [&](const WindowSnapshot &) {
            return controlWithId("Add New Channel", kIdUrl)->text("value") == "http://127.0.0.1:9/typed.xml";
        },
        "the typed address in the address field");
    screenshot("address-page");
    EXPECT_EQ(controlWithId("Add New Channel", kIdNewFolderName)->text("value"), "");
    EXPECT_EQ(controlWithId("Add New Channel", kIdFolderPath)->text("value"), "");
}

// The page buttons take no focus: the keyboard alone turns the pages (Ctrl+Page Down and Up, Ctrl+Tab and
// Ctrl+Shift+Tab, round from the last to the first), each page showing with its first field focused, and
// a channel file is added from the file page without the mouse.
TEST_F(ImportDialogInput, TheKeyboardTurnsThePagesAndAddsAFileFromTheFilePage)
{
    LocalHttpServer server;
    server.serve("/late.xml", rss("Late edition", {"Late news"}));
    const std::filesystem::path file = home_.home() / "late.opml";
    writeFile(file, "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Late</title></head><body>"
                    "<outline text=\"Late edition\" type=\"rss\" xmlUrl=\"" +
                        server.url("/late.xml") + "\"/></body></opml>");
    startOnLibrary();
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    const auto expectPage = [&](const std::string &keys, const std::string &page, int field) {
        x().key(keys);
        waitUntil(
            [&](const WindowSnapshot &s) {
                const std::optional<SnapshotRecord> focused = controlWithId("Add New Channel", field);
                return s.find("part", {{"text", page}, {"checked", "1"}}) != nullptr && focused &&
                       focused->flag("shown") && focused->flag("focus");
            },
            keys + " shows the page " + page + " with its first field focused");
    };
    expectPage("ctrl+Next", "Add File", kIdFilePath);
    expectPage("ctrl+Next", "Add Folder", kIdFolderPath);
    expectPage("ctrl+Next", "Add URL", kIdUrl);
    expectPage("ctrl+shift+Tab", "Add Folder", kIdFolderPath);
    expectPage("ctrl+Prior", "Add File", kIdFilePath);
    expectPage("ctrl+Tab", "Add Folder", kIdFolderPath);
    expectPage("ctrl+Prior", "Add File", kIdFilePath);
    screenshot("file-page-by-keys");

    x().type(file.string());
    x().key("Return");
    waitUntil([&](const WindowSnapshot &) { return channelCount() == 3; }, "the file's channel added", 15s);
}

TEST_F(ImportDialogInput, StopInTheMainWindowEndsAFetchTheServerKeepsWaiting)
{
    // The address answers only when the test ends: the fetch is still running when Stop is clicked.
    // The flag outlives the server, whose handler may still be running while it stops.
    std::atomic<bool> release = false;
    LocalHttpServer server;
    server.server().Get("/slow.xml", [&release](const httplib::Request &, httplib::Response &response) {
        for (int i = 0; i < 600 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        response.set_content("<rss/>", "text/xml");
    });
    startOnLibrary();
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    x().type(server.url("/slow.xml"));
    waitUntil(
        [&](const WindowSnapshot &) {
            return status().starts_with("Getting the document") && toolEnabled(kCmdStop);
        },
        "the fetch running, Stop offered", 15s);
    screenshot("fetching");

    clickTool(kCmdStop);
    waitUntil(
        [&](const WindowSnapshot &) {
            return status() == "Importing is not possible" && !toolEnabled(kCmdStop) &&
                   toolEnabled(kCmdRefresh) && toolEnabled(kCmdNewChannel);
        },
        "the fetch ended and the window free again", 5s);
    screenshot("stopped");
    EXPECT_FALSE(enabled(kIdAdd));
    EXPECT_EQ(statusPane(1), "") << "nothing queued any more";
    release = true;
}

TEST_F(ImportDialogInput, TheFolderPageImportsWithEnterAndShowsItsProgress)
{
    // Enough channel files in a tree of folders for the import to take a moment.
    const std::filesystem::path folder = home_.home() / "Channels";
    for (int i = 0; i < 4000; ++i) {
        const std::filesystem::path sub = folder / ("part" + std::to_string(i % 8));
        std::filesystem::create_directories(sub);
        std::filesystem::copy_file(ZANDREL_TEST_DATA "/channel_packed.qelx",
                                   sub / ("channel" + std::to_string(i) + ".qelx"));
    }
    startOnLibrary();
    openFolderPage();
    expectWholeLayout("Add New Channel", "folder-page");
    x().type(folder.string());
    clickId("Add New Channel", kIdNewFolderName);
    x().type("Imported");
    waitUntil([&](const WindowSnapshot &) { return enabled(kIdImportFolder); }, "Import enabled");
    x().key("Return");

    // Every look at the import's window while its bar shows: the bar whole, like every control.
    int seen = 0;
    bool screenshotTaken = false;
    waitUntil(
        [&](const WindowSnapshot &s) {
            if (const SnapshotRecord *wait = s.window("Please Wait")) {
                const SnapshotRecord *bar =
                    s.findIn(*wait, "control", {{"id", std::to_string(kIdProgressBar)}});
                if (bar != nullptr && bar->flag("shown")) {
                    ++seen;
                    EXPECT_TRUE(layoutProblems(s, *wait).empty())
                        << testing::PrintToString(layoutProblems(s, *wait)) << "\n"
                        << s.source();
                    EXPECT_GT(bar->number("range"), 0);
                    EXPECT_NE(s.findIn(*wait, "control", {{"id", std::to_string(kIdProgressText)}}), nullptr);
                    if (!screenshotTaken)
                        screenshotTaken = x().screenshot(screenshotPath("progress"), wait->rect());
                }
            }
            return row("Imported").has_value();
        },
        "the imported folder in the tree", 60s);
    EXPECT_GT(seen, 0) << "the progress bar never showed";
    EXPECT_EQ(channelCount(), 2 + 4000);
}

} // namespace
} // namespace zandrel::test

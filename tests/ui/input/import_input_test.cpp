// Importing through "Add New Channel" as a user does: an outline file handed over on the command line,
// "Make visible" ticked and Import clicked.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

namespace zandrel::test {
namespace {

class ImportInput : public ZandrelWindowTest {};

TEST_F(ImportInput, AnOutlineMadeVisibleOpensItsFolderAtTheTop)
{
    LocalHttpServer server;
    std::string outline =
        "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Morning papers</title></head><body>"
        "<outline text=\"Morning papers\">";
    for (int n = 1; n <= 40; ++n) {
        const std::string name = "Paper " + std::to_string(n);
        server.serve("/" + std::to_string(n) + ".xml", rss(name, {name + " news"}));
        outline += "<outline text=\"" + name + "\" type=\"rss\" xmlUrl=\"" +
                   server.url("/" + std::to_string(n) + ".xml") + "\"/>";
    }
    outline += "</outline></body></opml>";
    const std::filesystem::path file = home_.home() / "papers.opml";
    writeFile(file, outline);

    startProgram({file.string()});
    waitForWindow("Add New Channel");
    waitForQuiet();
    screenshot("file-page");
    clickControl("Add New Channel", "Make visible");
    clickControl("Add New Channel", "Import");
    waitUntil([&](const WindowSnapshot &) { return row("Paper 1").has_value(); }, "the first channel listed");
    waitForQuiet();
    screenshot("imported");
    const WindowSnapshot s = snap();
    const SnapshotRecord *first = s.find("row", {{"text", "Paper 1"}});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number("index"), 0) << "the list starts at its first row";
    const SnapshotRecord *list = s.find("control", {{"class", "wxVListBox"}});
    ASSERT_NE(list, nullptr);
    EXPECT_GE(first->number("y"), list->number("y")) << "the first row is on the screen";
}

// An outline of nested folders links each channel into every folder that encloses it; after a refresh each
// folder's row counts the items of its channels once, so no folder shows more than the library.
TEST_F(ImportInput, NestedFoldersCountEachChannelOnceAfterARefresh)
{
    LocalHttpServer server;
    server.serve("/walk.xml", rss("Walker", {"w1"}));
    server.serve("/news.xml", rss("Newsy", {"n1", "n2"}));
    server.serve("/local.xml", rss("Locally", {"l1", "l2", "l3"}));
    const auto feed = [&](const std::string &name, const std::string &path) {
        return "<outline text=\"" + name + "\" type=\"rss\" xmlUrl=\"" + server.url(path) + "\"/>";
    };
    const std::string outline =
        "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Walk</title></head>"
        "<body><outline text=\"Walk\">" +
        feed("Walker", "/walk.xml") + "<outline text=\"News\">" + feed("Newsy", "/news.xml") +
        "<outline text=\"Local\">" + feed("Locally", "/local.xml") +
        "</outline></outline></outline></body></opml>";
    const std::filesystem::path file = home_.home() / "walk.opml";
    writeFile(file, outline);

    startProgram({file.string()});
    waitForWindow("Add New Channel");
    waitForQuiet();
    clickControl("Add New Channel", "Import");
    waitUntil([&](const WindowSnapshot &) { return row("Walk").has_value(); }, "the imported folder");
    clickRow("Library");
    x().key("F5");
    waitUntil([&](const WindowSnapshot &) { return row("Library (6)").has_value(); }, "the library refreshed",
              30s);
    // Every folder opened by a double click on it, until the innermost one shows.
    for (int pass = 0; pass < 6 && !row("Local (3)").has_value(); ++pass) {
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *r : s.all("row")) {
            if (r->fields.contains("expanded") && !r->flag("expanded") &&
                r->text("text").rfind("Library", 0) != 0) {
                x().doubleClick(r->rect().centre());
                break;
            }
        }
        waitForQuiet();
    }
    waitUntil([&](const WindowSnapshot &) { return row("Local (3)").has_value(); },
              "the innermost folder shown");
    screenshot("counted");
    // The outline's title became the outer folder "Walk" around the outline "Walk".
    const WindowSnapshot s = snap();
    std::vector<std::string> folders;
    for (const SnapshotRecord *r : s.all("row"))
        if (r->fields.contains("expanded"))
            folders.push_back(r->text("text"));
    EXPECT_EQ(folders,
              (std::vector<std::string>{"Library (6)", "Walk (6)", "Walk (6)", "News (5)", "Local (3)"}));
}

} // namespace
} // namespace zandrel::test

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

} // namespace
} // namespace zandrel::test

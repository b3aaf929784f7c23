// A channel of a few thousand items shown at start: its first items show at once, the rest of the page is
// built behind them a slice at a time, and the keyboard reaches the page's last item with End. Every item
// but the first and the last is visited, so that an unvisited (blue) "More..." link on the screen is one
// of those two.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/shown_channel_library.h"

#include <cstdlib>
#include <optional>

namespace zandrel::test {
namespace {

constexpr int kItems = 3000;
// The colour of an unvisited item's "More..." link.
constexpr unsigned kUnvisitedLink = 0x0000ff;

class LongPageInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        std::vector<ShownItem> items;
        for (int n = 0; n < kItems; ++n)
            items.push_back({"Busy story " + std::to_string(n),
                             "<p>What happened, part " + std::to_string(n) + ".</p>",
                             "http://127.0.0.1:9/story/" + std::to_string(n), 1170000000 + n * 60,
                             n != 0 && n != kItems - 1});
        makeShownChannelLibrary(databaseFile(), "Busy", "http://127.0.0.1:9/feed", items);
    }

    // The rows of the page where an unvisited "More..." link shows (in the page's left part).
    std::vector<int> blueRows()
    {
        std::vector<int> rows;
        const WindowSnapshot s = snap();
        const SnapshotRecord *page = s.find("control", {{"class", "wxWebViewWebKit"}});
        if (page == nullptr)
            return rows;
        const ScreenRect area = page->rect();
        const ScreenImage image = x().grab(area);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < std::min(image.width, 80); x += 2)
                if (nearColour(image.at(x, y), kUnvisitedLink)) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }

    int pageHeight()
    {
        const WindowSnapshot s = snap();
        const SnapshotRecord *page = s.find("control", {{"class", "wxWebViewWebKit"}});
        return page != nullptr ? page->rect().height : 0;
    }
};

TEST_F(LongPageInput, TheFirstItemsShowAtOnceAndEndReachesTheLastItem)
{
    startProgram();
    // The first item, at the page's top, as soon as the page is there.
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::vector<int> rows = blueRows();
            return !rows.empty() && rows.front() < 200;
        },
        "the first item's unvisited link at the page's top", 10s);
    screenshot("first-screen");
    const int height = pageHeight();
    ASSERT_GT(height, 200);

    // F6 from the library tree to the channel list, then to the page.
    x().key("F6");
    XSession::settle(300ms);
    x().key("F6");
    waitUntil(
        [](const WindowSnapshot &s) {
            for (const SnapshotRecord *c = s.find("control", {{"focus", "1"}}); c != nullptr;
                 c = s.parentOf(*c))
                if (c->text("name") == "wxWebView")
                    return true;
            return false;
        },
        "the page focused by F6");
    // The page keeps being built behind what shows; End then reaches the last item.
    XSession::settle(3s);
    x().key("End");
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::vector<int> rows = blueRows();
            return !rows.empty() && rows.front() > height / 2;
        },
        "End showing the last item's unvisited link at the page's bottom", 15s);
    // And it stays there: nothing built meanwhile moves the view.
    XSession::settle(1s);
    screenshot("end");
    const std::vector<int> rows = blueRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.front(), height / 2) << "only the last item is unvisited and it is at the end";

    // Home goes back to the first item.
    x().key("Home");
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::vector<int> top = blueRows();
            return !top.empty() && top.front() < 200;
        },
        "Home showing the first item again", 10s);
    screenshot("home");
}

} // namespace
} // namespace zandrel::test

// What a closed menu or dialog leaves on the headline page: nothing. The page under it is drawn again as
// it was.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/local_http_server.h"
#include "ui/res/command_ids.h"

namespace zandrel::test {
namespace {

class RepaintInput : public ZandrelWindowTest {
protected:
    // A grid of points over the headline page and their colours.
    std::vector<std::pair<ScreenPoint, unsigned>> pagePixels()
    {
        std::vector<std::pair<ScreenPoint, unsigned>> pixels;
        const WindowSnapshot s = snap();
        const SnapshotRecord *page = s.find("control", {{"name", "wxWebView"}});
        if (page == nullptr)
            return pixels;
        const ScreenRect rect = page->rect();
        for (int row = 1; row < 10; ++row)
            for (int column = 1; column < 10; ++column) {
                const ScreenPoint at{rect.x + rect.width * column / 10, rect.y + rect.height * row / 10};
                pixels.emplace_back(at, x().pixel(at));
            }
        return pixels;
    }

    void expectUnchanged(const std::vector<std::pair<ScreenPoint, unsigned>> &before)
    {
        for (const auto &[at, colour] : before)
            EXPECT_EQ(x().pixel(at), colour) << "at " << at.x << "," << at.y;
    }
};

TEST_F(RepaintInput, TheHeadlinePageIsWholeAgainAfterAMenuOrDialogCloses)
{
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    startProgram();
    clickRow("Alpha");
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdChannelMenu); }, "Alpha shown");
    waitForQuiet();
    const auto before = pagePixels();
    ASSERT_FALSE(before.empty());

    clickTool(kCmdChannelMenu);
    waitUntil([&](const WindowSnapshot &) { return menuItem("Properties").has_value(); }, "the channel menu");
    x().key("Escape");
    waitUntil([&](const WindowSnapshot &) { return !menuItem("Properties").has_value(); }, "the menu closed");
    XSession::settle(500ms);
    screenshot("after-menu");
    expectUnchanged(before);

    x().key("ctrl+comma");
    waitForWindow("Preferences");
    clickControl("Preferences", "Close");
    waitForWindowGone("Preferences");
    XSession::settle(500ms);
    screenshot("after-dialog");
    expectUnchanged(before);
}

} // namespace
} // namespace zandrel::test

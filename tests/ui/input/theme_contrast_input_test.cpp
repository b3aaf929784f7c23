// The program under the desktop's light, dark and high-contrast themes, as a user sees it: every piece of
// text the windows draw (channel list rows, tree rows, the banner, the ticker, the headline page) must
// stand out from what lies under it by a contrast of at least 4.5:1 (the text as screen_text.h finds it).
#include "tests/ui/input/screen_text.h"
#include "tests/ui/input/three_channel_window_test.h"

#include "foundation/theme_colours.h"
#include "ui/res/command_ids.h"

namespace zandrel::test {
namespace {

ScreenRect inset(ScreenRect r, int left, int top, int right, int bottom)
{
    return {r.x + left, r.y + top, r.width - left - right, r.height - top - bottom};
}

class ThemeContrastInput : public ThreeChannelWindowTest, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        serveThreeChannels();
        startProgram({}, {{"GTK_THEME", GetParam()}});
    }

    // Every piece of text in the area reads at 4.5:1 or more; at least `least` pieces are found.
    void expectReadable(const std::string &what, ScreenRect area, std::size_t least = 1)
    {
        SCOPED_TRACE(what);
        const ScreenImage image = x().grab(area);
        ASSERT_GT(image.width, 0) << area.x << "," << area.y << " " << area.width << "x" << area.height;
        x().screenshot(screenshotPath(themeName() + "-" + what), area);
        const std::vector<TextPiece> pieces = textPieces(image);
        EXPECT_GE(pieces.size(), least) << "no text found in " << what;
        for (const TextPiece &piece : pieces)
            EXPECT_GE(piece.contrast, kReadableContrast)
                << what << ": text at " << piece.x << "," << piece.y << " is " << piece.colour;
    }

    std::string themeName() const
    {
        std::string name = GetParam();
        for (char &c : name)
            if (c == ':')
                c = '-';
        return name;
    }
};

TEST_P(ThemeContrastInput, EveryTextTheWindowsDrawReadsOnItsBackground)
{
    // The folder's channels in the list, refreshed (each gets its description, time and a new item).
    clickRow("News (6)");
    waitUntil([&](const WindowSnapshot &) { return row("Alpha").has_value() && row("Beta").has_value(); },
              "the folder's channels listed");
    x().key("F5");
    waitUntil(
        [&](const WindowSnapshot &) { return server_.hits("/Alpha.xml") + server_.hits("/Beta.xml") == 2; },
        "the folder's channels fetched");
    waitUntil([&](const WindowSnapshot &) { return tool(kCmdRefresh) && tool(kCmdRefresh)->flag("enabled"); },
              "the refresh over");
    // The list's rows, even and striped, before one is selected (a selected row is drawn in the theme's
    // own selection colours, as its native lists are).
    for (const char *name : {"Alpha", "Beta"}) {
        const std::optional<SnapshotRecord> listRow = row(name);
        ASSERT_TRUE(listRow.has_value()) << name;
        // Right of the icon column; the focus rectangle's dots along the edges are left out.
        expectReadable(std::string("list row ") + name, inset(listRow->rect(), 24, 2, 2, 2), 3);
    }
    // The same for the tree's rows: the library's, not selected.
    const WindowSnapshot listed = snap();
    for (const SnapshotRecord *treeRow : listed.all("row"))
        if (treeRow->text("text").starts_with("Library") && !treeRow->flag("selected"))
            expectReadable("tree row " + treeRow->text("text"), treeRow->rect());

    clickRow("Alpha");
    waitUntil(
        [](const WindowSnapshot &s) {
            const SnapshotRecord *banner = s.find("control", {{"name", "Channel Banner"}});
            return banner != nullptr && banner->number("h") > 20;
        },
        "the channel shown in the headline pane");
    // The ticker with the folder's headlines.
    x().key("ctrl+t");
    const SnapshotRecord ticker = waitForWindow("Zandrel MiniTicker");
    XSession::settle(1500ms);
    waitForQuiet();
    screenshot(themeName());

    const SnapshotRecord *banner = snap().find("control", {{"name", "Channel Banner"}});
    ASSERT_NE(banner, nullptr);
    expectReadable("banner", inset(banner->rect(), 2, 2, 2, 2), 3);

    const SnapshotRecord *page = snap().find("control", {{"class", "wxWebViewWebKit"}});
    ASSERT_NE(page, nullptr);
    // The scroll bar at the right is the theme's own.
    expectReadable("headline page", inset(page->rect(), 0, 0, 20, 0), 3);

    // The ticker's strip, without its grip and frame.
    expectReadable("ticker", inset(ticker.rect(), 14, 3, 14, 3));
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeContrastInput,
                         testing::Values("Adwaita", "Adwaita:dark", "HighContrast"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return themeTestName(info.param);
                         });

} // namespace
} // namespace zandrel::test

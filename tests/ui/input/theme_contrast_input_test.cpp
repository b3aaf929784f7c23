// The program under the desktop's light, dark and high-contrast themes, as a user sees it: every piece of
// text the windows draw (channel list rows, tree rows, the banner, the ticker, the headline page) must
// stand out from what lies under it by a contrast of at least 4.5:1 (the text as screen_text.h finds it).
#include "tests/ui/input/theme_params.h"
#include "tests/ui/input/three_channel_window_test.h"

#include "foundation/theme_colours.h"
#include "ui/res/command_ids.h"

#include <algorithm>
#include <csignal>
#include <fstream>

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

    // Every pane's caption strip (drawn by the program: the active one in the selection's colours).
    void expectCaptionsReadable(const std::string &when)
    {
        int captions = 0;
        const WindowSnapshot now = snap();
        for (const SnapshotRecord *caption : now.all("control", {{"id", "101"}, {"shown", "1"}})) {
            // The strip is one text line high; the panes' own controls may carry the same id.
            if (caption->number("h") > 40)
                continue;
            ++captions;
            SCOPED_TRACE(caption->describe());
            expectReadable("caption " + std::to_string(captions) + " " + when,
                           inset(caption->rect(), 1, 1, 1, 1));
        }
        EXPECT_EQ(captions, 3) << "the three panes' captions";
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
    // The empty headline pane is drawn in the theme's colours (as the list below its rows), never in the
    // web view's white.
    {
        const std::optional<SnapshotRecord> last = row("Gamma");
        // The records point into the snapshot: it is kept while they are used.
        const WindowSnapshot started = snap();
        const SnapshotRecord *page = started.find("control", {{"class", "wxWebViewWebKit"}});
        ASSERT_TRUE(last.has_value());
        ASSERT_NE(page, nullptr);
        const ScreenRect belowRows{last->rect().x, last->rect().y + last->rect().height + 10,
                                   last->rect().width, 40};
        const ScreenImage list = x().grab(belowRows);
        ASSERT_GT(list.width, 0);
        const Rgb listBackground = Rgb::fromHex(backgroundOf(list, 0, list.height));
        waitUntil(
            [&](const WindowSnapshot &) {
                const ScreenImage empty = x().grab(inset(page->rect(), 0, 0, 20, 0));
                return empty.width > 0 && contrastRatio(Rgb::fromHex(backgroundOf(empty, 0, empty.height)),
                                                        listBackground) < 1.1;
            },
            "the empty page in the list's background colour " + listBackground.css());
    }
    // The folder's channels in the list, refreshed (each gets its description, time and a new item).
    clickRow("News (6)");
    waitUntil([&](const WindowSnapshot &) { return row("Alpha").has_value() && row("Beta").has_value(); },
              "the folder's channels listed");
    x().key("F5");
    waitUntil(
        [&](const WindowSnapshot &) { return server_.hits("/Alpha.xml") + server_.hits("/Beta.xml") == 2; },
        "the folder's channels fetched");
    waitUntil([&](const WindowSnapshot &) { return toolEnabled(kCmdRefresh); }, "the refresh over");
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
    // The folder clicked in the tree, which keeps the focus: its selected row (drawn by the toolkit's tree
    // in the selection colour the program gives it) and the panes' captions, the tree's active.
    const auto selectedFolder = [](const WindowSnapshot &s) -> const SnapshotRecord * {
        for (const SnapshotRecord *treeRow : s.all("row"))
            if (treeRow->text("text").starts_with("News (") && treeRow->flag("selected"))
                return treeRow;
        return nullptr;
    };
    waitUntil([&](const WindowSnapshot &s) { return selectedFolder(s) != nullptr; },
              "the folder's row selected in the tree");
    const WindowSnapshot withFolder = snap();
    const SnapshotRecord *folder = selectedFolder(withFolder);
    ASSERT_NE(folder, nullptr);
    expectReadable("selected tree row", inset(folder->rect(), 2, 1, 2, 1));
    expectCaptionsReadable("tree active");

    clickRow("Alpha");
    waitUntil(
        [](const WindowSnapshot &s) {
            const SnapshotRecord *banner = s.find("control", {{"name", "Channel Banner"}});
            return banner != nullptr && banner->number("h") > 20;
        },
        "the channel shown in the headline pane");
    // The selected channel's row, drawn by the program, and the list's caption now active.
    const std::optional<SnapshotRecord> selected = row("Alpha");
    ASSERT_TRUE(selected.has_value());
    expectReadable("selected list row", inset(selected->rect(), 24, 2, 2, 2), 3);
    expectCaptionsReadable("list active");
    // The ticker with the folder's headlines.
    x().key("ctrl+t");
    const SnapshotRecord ticker = waitForWindow("Zandrel MiniTicker");
    XSession::settle(1500ms);
    waitForQuiet();
    screenshot(themeName());

    const WindowSnapshot shown = snap();
    const SnapshotRecord *banner = shown.find("control", {{"name", "Channel Banner"}});
    ASSERT_NE(banner, nullptr);
    expectReadable("banner", inset(banner->rect(), 2, 2, 2, 2), 3);

    const SnapshotRecord *page = shown.find("control", {{"class", "wxWebViewWebKit"}});
    ASSERT_NE(page, nullptr);
    // The scroll bar at the right is the theme's own.
    expectReadable("headline page", inset(page->rect(), 0, 0, 20, 0), 3);

    // The ticker's strip, without its grip and frame.
    expectReadable("ticker", inset(ticker.rect(), 14, 3, 14, 3));
}

// How far the most distinct pixel of a tool button stands out from the bar's face (its contrast ratio);
// the face is read at the bar's top left corner, where no button is drawn.
double standOut(XSession &x, ScreenRect button, ScreenPoint faceAt)
{
    const Rgb face = Rgb::fromHex(x.pixel(faceAt));
    const ScreenImage image = x.grab(button);
    double most = 1.0;
    for (unsigned value : image.pixels)
        most = std::max(most, contrastRatio(Rgb::fromHex(value & 0xffffffU), face));
    return most;
}

// A disabled tool button looks fainter than an enabled one: lightened on a light face, faded into a dark
// face (lightened there it stood out more than the enabled buttons beside it).
TEST_P(ThemeContrastInput, ADisabledToolButtonStandsOutLessThanAnEnabledOne)
{
    // Each button read once per look: a later snapshot may not show it.
    std::optional<SnapshotRecord> stopButton;
    std::optional<SnapshotRecord> newFolderButton;
    waitUntil(
        [&](const WindowSnapshot &) {
            stopButton = tool(kCmdStop);
            newFolderButton = tool(kCmdNewFolder);
            return stopButton && !stopButton->flag("enabled") && newFolderButton &&
                   newFolderButton->flag("enabled");
        },
        "Stop disabled and New Folder enabled while nothing runs");
    ASSERT_TRUE(stopButton && newFolderButton) << "no Stop or New Folder button";
    const ScreenRect stop = stopButton->rect();
    const ScreenRect newFolder = newFolderButton->rect();
    x().screenshot(screenshotPath(themeName() + "-tool-bars"),
                   {stop.x - 8, stop.y - 4, newFolder.x + newFolder.width - stop.x + 16,
                    newFolder.y + newFolder.height - stop.y + 8});
    const double disabled = standOut(x(), stop, {stop.x - 2, stop.y - 2});
    const double enabled = standOut(x(), newFolder, {newFolder.x - 2, newFolder.y - 2});
    if (isDark(Rgb::fromHex(x().pixel({stop.x - 2, stop.y - 2})))) {
        EXPECT_LT(disabled, enabled) << "a disabled button brighter than an enabled one on a dark face";
    }
    // Faint on any face: never the full contrast of an image drawn as it is.
    EXPECT_LT(disabled, 4.5) << "the disabled Stop button";
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeContrastInput, checkedThemes(), themeParamName);

// The desktop changes its theme while the program runs, as a settings manager tells it (here xsettingsd,
// what desktops without one of their own run): the shown page takes the dark theme's colours in place and
// its text still reads; the channel list does too.
class ThemeChangeInput : public ThreeChannelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        serveThreeChannels();
        // A dark theme the user installed: GTK's own dark style under a name of its own.
        const std::filesystem::path theme = home_.home() / ".themes/UserDark/gtk-3.0";
        std::filesystem::create_directories(theme);
        std::ofstream(theme / "gtk.css")
            << "@import url(\"resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained-dark.css\");\n";
        nameTheme("Adwaita");
        settingsManager_ = std::make_unique<RunningProgram>(
            "/usr/bin/xsettingsd", std::vector<std::string>{"-c", settingsFile().string()},
            home_.home() / "xs");
        ASSERT_TRUE(settingsManager_->started()) << "xsettingsd (package xsettingsd) is needed";
        XSession::settle(300ms);
        startProgram({}, {{"GTK_THEME", ""}});
    }

    void TearDown() override
    {
        ZandrelWindowTest::TearDown();
        settingsManager_.reset();
    }

    std::filesystem::path settingsFile() const { return home_.home() / "xsettingsd.conf"; }
    void nameTheme(const std::string &name)
    {
        std::ofstream(settingsFile(), std::ios::trunc) << "Net/ThemeName \"" << name << "\"\n";
    }
    // The settings manager reads its file again on SIGHUP and tells every program.
    void switchTheme(const std::string &name)
    {
        nameTheme(name);
        ASSERT_EQ(::kill(settingsManager_->pid(), SIGHUP), 0);
    }

    Rgb backgroundIn(ScreenRect area)
    {
        const ScreenImage image = x().grab(area);
        return image.width > 0 ? Rgb::fromHex(backgroundOf(image, 0, image.height)) : Rgb{};
    }

    std::unique_ptr<RunningProgram> settingsManager_;
};

TEST_F(ThemeChangeInput, TheShownPageAndTheListFollowTheDesktopsTheme)
{
    const SnapshotRecord page = showChannelPage("Alpha");
    const ScreenRect pageArea = inset(page.rect(), 0, 0, 20, 0);
    ASSERT_FALSE(isDark(backgroundIn(pageArea))) << "the page starts in the light theme";
    screenshot("light");

    switchTheme("UserDark");
    waitUntil([&](const WindowSnapshot &) { return isDark(backgroundIn(pageArea)); },
              "the page in the dark theme's colours");
    XSession::settle(500ms);
    screenshot("dark");
    const ScreenImage image = x().grab(pageArea);
    const std::vector<TextPiece> pieces = textPieces(image);
    EXPECT_GE(pieces.size(), 3U);
    for (const TextPiece &piece : pieces)
        EXPECT_GE(piece.contrast, kReadableContrast) << "page text at " << piece.x << "," << piece.y;
    // The channel list, its rows and the room below them.
    const std::optional<SnapshotRecord> other = row("Beta");
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(isDark(backgroundIn(inset(other->rect(), 24, 2, 2, 2))));
    const std::optional<SnapshotRecord> last = row("Gamma");
    ASSERT_TRUE(last.has_value());
    const ScreenRect below{last->rect().x, last->rect().y + last->rect().height + 10, last->rect().width, 40};
    EXPECT_TRUE(isDark(backgroundIn(below))) << "the list below its rows";
}

} // namespace
} // namespace zandrel::test

// The help document opened as a user opens it: F1 in the main window and in each dialog, the dialogs' "?"
// buttons, Help > Help Topics, and Shift+F1 followed by a click on a part of the main window. Which page
// opened is read from the help window's title, which names the page; the help window takes clicks and
// keys while the modal dialog that opened it is still up.
#include "tests/support/layout_check.h"
#include "tests/ui/input/library_window_test.h"
#include "tests/ui/input/theme_params.h"

#include "foundation/theme_colours.h"

#include <algorithm>
#include <map>

#include <functional>
#include <string>

namespace zandrel::test {
namespace {

std::string helpTitle(const std::string &page)
{
    return page + " - Zandrel Help";
}

class HelpInput : public LibraryWindowTest {
protected:
    // Closes the help window as a user does: a click into it (its bottom right corner, below any text),
    // then Esc.
    void closeHelp(const std::string &title)
    {
        const SnapshotRecord window = waitForWindow(title);
        const ScreenRect r = window.rect();
        x().click({r.x + r.width - 24, r.y + r.height - 24});
        XSession::settle(300ms);
        x().key("Escape");
        EXPECT_TRUE(waitForWindowGone(title)) << title;
    }

    // F1 in the dialog opens its page; once that is closed, its "?" button opens it again.
    void expectDialogHelp(const std::string &dialog, const std::string &page, const std::string &step)
    {
        SCOPED_TRACE(dialog);
        waitForWindow(dialog);
        expectWholeLayout(dialog, step);
        x().key("F1");
        waitForWindow(helpTitle(page));
        EXPECT_NE(snap().window(dialog), nullptr) << "the dialog stays open beside its help";
        closeHelp(helpTitle(page));
        clickControl(dialog, "?");
        waitForWindow(helpTitle(page));
        closeHelp(helpTitle(page));
    }
};

TEST_F(HelpInput, F1AndHelpTopicsOpenTheMainWindowsPageAndTheContents)
{
    startOnLibrary();
    waitForActiveAndQuiet();
    x().key("F1");
    waitForWindow(helpTitle("The main window"));
    screenshot("main-window-page");
    closeHelp(helpTitle("The main window"));

    clickMenuTitle("Help");
    clickMenuItem("Help Topics");
    waitForWindow(helpTitle("Contents"));
    screenshot("contents");
    closeHelp(helpTitle("Contents"));
}

// The help's links are reached by keys alone: Shift+Tab goes to the page's last link and Tab to the next
// one, each shown selected, and Enter opens the page of the link the keys are on.
TEST_F(HelpInput, TabAndShiftTabGoToThePagesLinksAndEnterFollowsOne)
{
    startOnLibrary();
    waitForActiveAndQuiet();
    x().key("F1");
    waitForWindow(helpTitle("The main window"));
    x().key("shift+Tab");
    XSession::settle();
    screenshot("last-link");
    x().key("Return");
    waitForWindow(helpTitle("Contents"));
    // The contents: the main window's page, then the library's.
    x().key("Tab");
    x().key("Tab");
    XSession::settle();
    screenshot("second-link");
    x().key("Return");
    waitForWindow(helpTitle("The library"));
    closeHelp(helpTitle("The library"));
}

TEST_F(HelpInput, EachDialogOpensItsOwnPageByF1AndByItsHelpButton)
{
    startOnLibrary();
    waitForActiveAndQuiet();

    x().key("ctrl+comma");
    expectDialogHelp("Preferences", "Preferences", "preferences");
    clickControl("Preferences", "Close");
    waitForWindowGone("Preferences");

    clickMenuTitle("Controls");
    clickMenuItem("Edit Schedule...");
    expectDialogHelp("Schedule", "Schedule", "schedule");
    clickControl("Schedule", "Cancel");
    waitForWindowGone("Schedule");

    openChannelProperties(0);
    expectDialogHelp("Channel Properties", "Channel Properties", "channel-properties");
    clickControl("Channel Properties", "Cancel");
    waitForWindowGone("Channel Properties");

    x().key("ctrl+shift+n");
    expectDialogHelp("Add Library Folder", "Add Library Folder", "add-library-folder");
    clickControl("Add Library Folder", "Cancel");
    waitForWindowGone("Add Library Folder");

    // Each page of "Add New Channel" has a help page of its own.
    x().key("ctrl+n");
    expectDialogHelp("Add New Channel", "Add New Channel: Add URL", "add-url");
    for (const std::string page : {"Add File", "Add Folder"}) {
        clickImportPage(page);
        expectDialogHelp("Add New Channel", "Add New Channel: " + page, page);
    }
    clickControl("Add New Channel", "Close");
    waitForWindowGone("Add New Channel");
}

TEST_F(HelpInput, ShiftF1ThenAClickOpensThePageOfWhatWasClicked)
{
    startOnLibrary();
    waitForActiveAndQuiet();
    clickRow(waitForRowStartingWith("News"));
    const std::string daily = waitForRowStartingWith("Daily");
    const std::optional<SnapshotRecord> dailyRow = row(daily);
    ASSERT_TRUE(dailyRow.has_value());
    const std::optional<SnapshotRecord> newsRow = row(waitForRowStartingWith("News"));
    ASSERT_TRUE(newsRow.has_value());

    x().key("shift+F1");
    XSession::settle(300ms);
    x().click(dailyRow->rect().centre());
    waitForWindow(helpTitle("The channel list"));
    screenshot("channel-list-page");
    closeHelp(helpTitle("The channel list"));

    x().key("shift+F1");
    XSession::settle(300ms);
    x().click(newsRow->rect().centre());
    waitForWindow(helpTitle("The library"));
    closeHelp(helpTitle("The library"));

    // Esc leaves the mode without a page; the next click is an ordinary click again.
    x().key("shift+F1");
    XSession::settle(300ms);
    x().key("Escape");
    XSession::settle(300ms);
    x().click(dailyRow->rect().centre());
    XSession::settle(600ms);
    EXPECT_EQ(snap().window(helpTitle("The channel list")), nullptr);
}

TEST_F(HelpInput, TheHelpWindowAndAHelpButtonInTheDarkTheme)
{
    startOnLibrary({{"GTK_THEME", "Adwaita:dark"}});
    waitForActiveAndQuiet();
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    x().key("F1");
    waitForWindow(helpTitle("Preferences"));
    screenshot("dark");
    closeHelp(helpTitle("Preferences"));
    clickControl("Preferences", "Close");
    waitForWindowGone("Preferences");
}

// The link the Tab keys select is read on its selection in the light, dark and high-contrast themes: the
// words drawn where the selection changed the page stand out from the selection's colour by 3:1 or more.
class HelpLinkTheme : public HelpInput, public testing::WithParamInterface<const char *> {};

TEST_P(HelpLinkTheme, TheSelectedLinkReadsOnItsSelection)
{
    startOnLibrary({{"GTK_THEME", GetParam()}});
    waitForActiveAndQuiet();
    x().key("F1");
    const SnapshotRecord window = waitForWindow(helpTitle("The main window"));
    XSession::settle(500ms);
    // The page, without its scroll bar (which the pointer's moves redraw).
    const ScreenRect area{window.rect().x, window.rect().y, window.rect().width - 30, window.rect().height};
    // Shift+Tab selects the page's last link, scrolled into view; a click below the text then takes the
    // selection away, leaving the page as it was.
    x().key("shift+Tab");
    XSession::settle(500ms);
    const ScreenImage after = x().grab(area);
    x().screenshot(screenshotPath("selected-link"), area);
    x().click({area.x + area.width - 10, area.y + area.height - 24});
    XSession::settle(500ms);
    const ScreenImage before = x().grab(area);
    ASSERT_EQ(before.width, after.width);
    // The selection: the box round the pixels it changed, in the colour most of them took.
    std::map<unsigned, int> changed;
    int left = after.width, top = after.height, right = -1, bottom = -1;
    for (int row = 0; row < after.height; ++row)
        for (int column = 0; column < after.width; ++column)
            if (before.at(column, row) != after.at(column, row)) {
                ++changed[after.at(column, row) & 0xffffffU];
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    ASSERT_FALSE(changed.empty()) << "Shift+Tab selected nothing";
    const unsigned selection =
        std::max_element(changed.begin(), changed.end(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->first;
    // The text drawn on it: the colour there that differs most from it.
    double strongest = 0;
    unsigned text = selection;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            if (const unsigned colour = after.at(column, row) & 0xffffffU;
                contrastRatio(Rgb::fromHex(selection), Rgb::fromHex(colour)) > strongest) {
                strongest = contrastRatio(Rgb::fromHex(selection), Rgb::fromHex(colour));
                text = colour;
            }
    // What a selection needs to be read (and seen as the keyboard's place).
    constexpr double kSelectionContrast = 3.0;
    EXPECT_GE(strongest, kSelectionContrast)
        << std::hex << "the selected link is drawn in #" << text << " on #" << selection;
    x().key("Escape");
}

INSTANTIATE_TEST_SUITE_P(Themes, HelpLinkTheme, checkedThemes(), themeParamName);

} // namespace
} // namespace zandrel::test

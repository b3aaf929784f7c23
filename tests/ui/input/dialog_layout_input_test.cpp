// Every window of zandrel3 at the size it opens with shows each of its controls whole and inside its
// parent (tests/support/layout_check.h), each opened as a user opens it, in a light, a dark and a
// high-contrast theme; a picture of each is saved in the build folder's screenshots/.
#include "tests/ui/input/library_window_test.h"
#include "tests/ui/input/theme_params.h"

#include <algorithm>

namespace zandrel::test {
namespace {

class DialogLayout : public LibraryWindowTest, public testing::WithParamInterface<const char *> {
protected:
    // Checks the window that the input opened, then closes it with Esc.
    void checkAndEscape(const std::string &title, const std::string &step)
    {
        expectWholeLayout(title, step);
        expectNoMinimiseOrMaximise(title);
        x().key("Escape");
        waitForWindowGone(title);
    }

    // A dialog offers the window manager moving and closing, never minimising, nor maximising (the source
    // view, made to be read large, may be maximised). Openbox, the test's window manager, keeps its
    // minimise button whatever a window offers; it refuses maximising to a window that cannot be resized.
    void expectNoMinimiseOrMaximise(const std::string &title)
    {
        constexpr long kAll = 1, kResize = 2, kMove = 4, kMinimise = 8, kMaximise = 16, kClose = 32;
        std::optional<long> functions;
        waitUntil(
            [&](const WindowSnapshot &) {
                functions = x().motifFunctions(title);
                return functions.has_value();
            },
            "the functions " + title + " offers");
        ASSERT_TRUE(functions.has_value());
        EXPECT_EQ(*functions & kAll, 0) << title;
        EXPECT_EQ(*functions & (kMove | kClose), kMove | kClose) << title;
        EXPECT_EQ(*functions & kMinimise, 0) << title;
        if (title != "Daily") {
            EXPECT_EQ(*functions & kMaximise, 0) << title;
        }
        if ((*functions & (kResize | kMaximise)) == 0) {
            // What the window manager made of a dialog that cannot be resized: it is not maximised, by the
            // button or the menu. (Openbox still draws the button; it maximises a resizable window whatever
            // the window offers.)
            waitUntil(
                [&](const WindowSnapshot &) {
                    const std::vector<std::string> actions = x().allowedActions(title);
                    const auto offers = [&](const char *action) {
                        return std::find(actions.begin(), actions.end(), action) != actions.end();
                    };
                    return offers("_NET_WM_ACTION_CLOSE") && !offers("_NET_WM_ACTION_MAXIMIZE_HORZ");
                },
                "the window manager letting " + title + " be closed and not maximised", 5s);
        }
        // The title bar the window manager drew, to be looked at (openbox draws its minimise and maximise
        // buttons on every window, whatever the window offers).
        const WindowSnapshot shown = snap();
        if (const SnapshotRecord *window = shown.window(title)) {
            const ScreenRect r = window->rect();
            std::string step = title + "-title-bar";
            std::replace(step.begin(), step.end(), ' ', '-');
            x().screenshot(screenshotPath(step), {r.x - 8, r.y - 34, r.width + 16, 70});
        }
        // It names itself a dialog and belongs to the window it was opened from.
        const std::vector<std::string> types = x().windowTypes(title);
        EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), types.end()) << title;
        EXPECT_FALSE(x().transientForTitle(title).empty()) << title;
    }
};

TEST_P(DialogLayout, TheMainWindowAndEveryDialogOfItShowTheirControlsWhole)
{
    startOnLibrary({{"GTK_THEME", GetParam()}});
    expectWholeLayout("Zandrel", "main-window");

    clickMenuTitle("Edit");
    clickMenuItem("Preferences...");
    checkAndEscape("Preferences", "preferences");

    clickMenuTitle("Controls");
    clickMenuItem("Edit Schedule...");
    checkAndEscape("Schedule", "schedule");

    clickMenuTitle("File");
    clickMenuItem("New Folder...");
    checkAndEscape("Add Library Folder", "add-library-folder");

    clickMenuTitle("Help");
    clickMenuItem("About Zandrel...");
    checkAndEscape("About Zandrel", "about");

    x().key("ctrl+n");
    expectWholeLayout("Add New Channel", "add-new-channel-url");
    expectNoMinimiseOrMaximise("Add New Channel");
    clickImportPage("Add File");
    expectWholeLayout("Add New Channel", "add-new-channel-file");
    clickImportPage("Add Folder");
    checkAndEscape("Add New Channel", "add-new-channel-folder");

    openChannelProperties(0);
    expectWholeLayout("Channel Properties", "channel-properties");
    clickControl("Channel Properties", "View Source");
    checkAndEscape("Daily", "view-source");
    x().key("Escape");
    waitForWindowGone("Channel Properties");

    openChannelProperties(1);
    clickControl("Channel Properties", "Edit Data...");
    checkAndEscape("Edit Channel Data", "edit-channel-data");
    x().key("Escape");
    waitForWindowGone("Channel Properties");

    x().key("Delete");
    checkAndEscape("Confirm Channel Deletion", "confirm-channel-deletion");

    clickRow("News");
    x().key("Delete");
    checkAndEscape("Confirm Folder Deletion", "confirm-folder-deletion");
}

INSTANTIATE_TEST_SUITE_P(Themes, DialogLayout, checkedThemes(), themeParamName);

} // namespace
} // namespace zandrel::test

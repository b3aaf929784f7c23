// The main window's keys, pressed as a user presses them: F6 and Shift+F6 through the three panes, and
// the accelerators that open windows.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <algorithm>

namespace zandrel::test {
namespace {

class KeysInput : public ZandrelWindowTest {
protected:
    // The pane that holds the keyboard focus: "tree", "list", "page" or the focused control's class.
    std::string focusedPane()
    {
        // Each call takes a fresh snapshot, so the helper can be polled inside waitUntil. The walk
        // goes from the focused control up through its parents, so focus held by a child inside a
        // pane still names that pane, and the first ancestor that matches wins.
        const WindowSnapshot s = snap();
        const SnapshotRecord *focused = s.find("control", {{"focus", "1"}});
        for (const SnapshotRecord *control = focused; control != nullptr; control = s.parentOf(*control)) {
            const std::string name = control->text("name");
            const std::string cls = control->text("class");
            if (name == "treeCtrl")
                return "tree";
            if (cls == "wxVListBox")
                return "list";
            if (name == "wxWebView")
                return "page";
        }
        // Reached when no ancestor matched: "none" if nothing has focus at all, otherwise the
        // focused control's own class, which puts the unexpected control in the failure message.
        return focused == nullptr ? "none" : focused->text("class");
    }

    // Presses the keys once, then polls until the focus lands in the named pane; the wait's
    // description names both the keys and the pane.
    void expectFocusAfter(const std::string &keys, const std::string &pane)
    {
        x().key(keys);
        waitUntil([&](const WindowSnapshot &) { return focusedPane() == pane; }, keys + " to the " + pane);
    }
};

// F6 goes tree, list, page and back to tree; Shift+F6 walks the same ring the other way.
TEST_F(KeysInput, F6AndShiftF6GoRoundThePanesBothWays)
{
    LocalHttpServer server;
    // The tests below click the rows "Beta" and "News (6)", which the library prepared against the
    // local server's address is expected to hold.
    prepareLibrary(server.url(""));
    startProgram();
    // An assertion rather than an expectation, because every later step counts from the tree; from
    // any other start each step would fail for the wrong reason.
    ASSERT_EQ(focusedPane(), "tree");
    expectFocusAfter("F6", "list");
    expectFocusAfter("F6", "page");
    expectFocusAfter("F6", "tree");
    expectFocusAfter("shift+F6", "page");
    expectFocusAfter("shift+F6", "list");
    expectFocusAfter("shift+F6", "tree");
}

TEST_F(KeysInput, AcceleratorsOpenTheirWindows)
{
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    startProgram();
    struct Case {
        const char *keys;
        const char *window;
    };
    // Each window is closed with Escape and seen gone before the next accelerator is pressed, so
    // only one window is open at a time.
    for (const Case &c : {Case{"ctrl+n", "Add New Channel"}, Case{"ctrl+shift+n", "Add Library Folder"},
                          Case{"ctrl+comma", "Preferences"}}) {
        SCOPED_TRACE(c.keys);
        x().key(c.keys);
        waitForWindow(c.window);
        x().key("Escape");
        waitForWindowGone(c.window);
    }
    // Alt+Enter on a channel of the list: its properties.
    clickRow("Beta");
    x().key("alt+Return");
    waitForWindow("Channel Properties");
    x().key("Escape");
    waitForWindowGone("Channel Properties");
    // Del on a folder of the tree: asked first.
    clickRow("News (6)");
    // Escape refuses the question, so the folder must still be listed afterwards.
    x().key("Delete");
    waitForWindow("Confirm Folder Deletion");
    x().key("Escape");
    waitForWindowGone("Confirm Folder Deletion");
    EXPECT_TRUE(row("News (6)").has_value());
}

TEST_F(KeysInput, F2EndingWithAnEmptyNameKeepsTheFolderName)
{
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    startProgram();
    clickRow("News (6)");
    x().key("F2");
    // The pause lets the rename editor open before Ctrl+A selects its text; Enter then commits an
    // empty name.
    XSession::settle(300ms);
    x().key("ctrl+a");
    x().key("BackSpace");
    x().key("Return");
    XSession::settle(500ms);
    waitUntil([&](const WindowSnapshot &) { return row("News (6)").has_value(); },
              "the folder with its name");
    screenshot("after-empty-rename");
    // Del then asks about the folder by its name.
    x().key("Delete");
    const SnapshotRecord question = waitForWindow("Confirm Folder Deletion");
    // The question must not speak of a folder with an empty name; instead, some control of the
    // question must quote "News".
    EXPECT_EQ(snap().findIn(question, "control", {{"label", "folder \"\""}}), nullptr);
    bool named = false;
    const WindowSnapshot asked = snap();
    // named stays true once any control's label holds the quoted name.
    for (const SnapshotRecord *control : asked.of(question, "control"))
        named = named || control->text("label").find("\"News\"") != std::string::npos;
    EXPECT_TRUE(named) << asked.source();
    x().key("Escape");
    waitForWindowGone("Confirm Folder Deletion");
}

TEST_F(KeysInput, ShiftDelIsCutAndDeletesNothing)
{
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    startProgram();
    // Shift+Delete is tried on a channel and on a folder; neither confirmation may appear and
    // neither row may go.
    for (const char *name : {"Beta", "News (6)"}) {
        SCOPED_TRACE(name);
        clickRow(name);
        x().key("shift+Delete");
        waitForQuiet();
        EXPECT_EQ(snap().window("Confirm Channel Deletion"), nullptr);
        EXPECT_EQ(snap().window("Confirm Folder Deletion"), nullptr);
        EXPECT_TRUE(row(name).has_value());
    }
    // The bare key still asks.
    clickRow("Beta");
    x().key("Delete");
    waitForWindow("Confirm Channel Deletion");
    x().key("Escape");
    waitForWindowGone("Confirm Channel Deletion");
}

TEST_F(KeysInput, EnterOnClearLibrarysQuestionKeepsTheLibrary)
{
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    startProgram();
    ASSERT_TRUE(row("News (6)").has_value());
    clickMenuTitle("Controls");
    clickMenuItem("Clear Library");
    const SnapshotRecord question = waitForMessage("delete all items");
    screenshot("question");
    // A message box offers the window manager no minimising or maximising (openbox still draws both
    // buttons; it minimises the box but refuses maximising it).
    const std::optional<long> functions = x().motifFunctions("Zandrel");
    ASSERT_TRUE(functions.has_value());
    // None of these three bits may be set in the message box's Motif function hints.
    EXPECT_EQ(*functions & (1 | 8 | 16), 0) << *functions;
    const std::vector<std::string> actions = x().allowedActions("Zandrel");
    // Closing must stay allowed while maximising is not offered.
    EXPECT_NE(std::ranges::find(actions, "_NET_WM_ACTION_CLOSE"), actions.end());
    EXPECT_EQ(std::ranges::find(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"), actions.end());
    const WindowSnapshot shown = snap();
    const SnapshotRecord *cancel = shown.findIn(question, "control", {{"label", "&Cancel"}});
    ASSERT_NE(cancel, nullptr) << shown.source();
    // Cancel holds the focus, so the Enter pressed next answers Cancel and not OK.
    EXPECT_TRUE(cancel->flag("focus"));
    x().key("Return");
    waitUntil(
        [&](const WindowSnapshot &s) {
            // The question counts as answered once no modal window remains; the settle after it
            // gives a clear that Enter might have started time to show.
            return s.find("window", {{"modal", "1"}}) == nullptr;
        },
        "the question answered");
    XSession::settle(300ms);
    EXPECT_TRUE(row("News (6)").has_value()) << "Enter cleared the library";

    // OK, chosen on purpose, clears it.
    clickMenuTitle("Controls");
    clickMenuItem("Clear Library");
    const SnapshotRecord again = waitForMessage("delete all items");
    const WindowSnapshot shownAgain = snap();
    const SnapshotRecord *ok = shownAgain.findIn(again, "control", {{"label", "&OK"}});
    ASSERT_NE(ok, nullptr);
    x().click(ok->rect().centre());
    // The folder's row losing its count "(6)" is taken as the sign that the library was cleared.
    waitUntil([&](const WindowSnapshot &) { return row("News").has_value(); }, "the library cleared");
}

} // namespace
} // namespace zandrel::test

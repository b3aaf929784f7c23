// The main window's place and pane widths, as a user sets them with the mouse, kept from one run to the
// next; the first run gives each of the two left panes a third of the window.
#include "tests/ui/input/zandrel_window_test.h"

#include <algorithm>
#include <cstdlib>

namespace zandrel::test {
namespace {

struct PaneRects {
    ScreenRect tree;
    ScreenRect list;
    ScreenRect page;
    ScreenRect statusBar;
    ScreenRect frame;
};

PaneRects panes(const WindowSnapshot &s)
{
    PaneRects rects;
    const SnapshotRecord *frame = s.window("Zandrel");
    if (frame == nullptr)
        return rects;
    rects.frame = frame->rect();
    if (const SnapshotRecord *tree = s.findIn(*frame, "control", {{"name", "treeCtrl"}}))
        rects.tree = tree->rect();
    if (const SnapshotRecord *list = s.findIn(*frame, "control", {{"class", "wxVListBox"}}))
        rects.list = list->rect();
    if (const SnapshotRecord *page = s.findIn(*frame, "control", {{"name", "wxWebView"}}))
        rects.page = page->rect();
    if (const SnapshotRecord *bar = s.findIn(*frame, "control", {{"name", "status_line"}}))
        rects.statusBar = bar->rect();
    return rects;
}

bool near(int a, int b, int tolerance = 12)
{
    return std::abs(a - b) <= tolerance;
}

class FramePlaceInput : public ZandrelWindowTest {};

TEST_F(FramePlaceInput, FirstRunGivesTheLeftPanesAThirdEach)
{
    startProgram();
    XSession::settle(800ms);
    const PaneRects first = panes(snap());
    screenshot("first-run");
    const int third = first.frame.width / 3;
    EXPECT_TRUE(near(first.tree.width, third)) << first.tree.width << " vs " << third;
    EXPECT_TRUE(near(first.list.width, third)) << first.list.width << " vs " << third;
    EXPECT_GT(first.statusBar.y + first.statusBar.height, first.statusBar.y);
    EXPECT_LE(first.statusBar.y + first.statusBar.height, 1024) << "the status bar is on the screen";
}

TEST_F(FramePlaceInput, PlaceAndPaneWidthsSetByTheMouseAreKept)
{
    startProgram();
    XSession::settle(800ms);
    const PaneRects start = panes(snap());

    // The window dragged by its title bar, the bar between the library and the channel list dragged right.
    x().drag({start.frame.x + start.frame.width / 2, start.frame.y + 8},
             {start.frame.x + start.frame.width / 2 + 120, start.frame.y + 8 + 60});
    XSession::settle(800ms);
    const PaneRects moved = panes(snap());
    const int sash = moved.tree.x + moved.tree.width + 2;
    x().drag({sash, moved.tree.y + 100}, {sash + 70, moved.tree.y + 100});
    XSession::settle(800ms);
    const PaneRects before = panes(snap());
    screenshot("before-close");
    EXPECT_TRUE(near(before.tree.width, moved.tree.width + 70, 6)) << before.tree.width;
    EXPECT_NE(before.frame.x, start.frame.x) << "the window moved";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        closeProgramByKey();
        startProgram();
        XSession::settle(800ms);
        const PaneRects again = panes(snap());
        screenshot("run" + std::to_string(run));
        EXPECT_EQ(again.frame.x, before.frame.x);
        EXPECT_EQ(again.frame.y, before.frame.y);
        EXPECT_EQ(again.frame.width, before.frame.width);
        EXPECT_EQ(again.frame.height, before.frame.height);
        EXPECT_EQ(again.tree.width, before.tree.width);
        EXPECT_EQ(again.list.width, before.list.width);
    }
}

TEST_F(FramePlaceInput, TheWindowReopensWhereTheUserSawIt)
{
    startProgram();
    XSession::settle(800ms);
    // Moved by its title bar first, as a user places it.
    const std::optional<ScreenRect> start = x().outerRect("Zandrel");
    ASSERT_TRUE(start.has_value());
    x().drag({start->x + start->width / 2, start->y + 8},
             {start->x + start->width / 2 - 90, start->y + 8 + 40});
    XSession::settle(800ms);
    const std::optional<ScreenRect> before = x().outerRect("Zandrel");
    ASSERT_TRUE(before.has_value());
    ASSERT_NE(before->x, start->x) << "the window moved";
    closeProgramByKey();
    startProgram();
    XSession::settle(800ms);
    const std::optional<ScreenRect> again = x().outerRect("Zandrel");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->x, before->x);
    EXPECT_EQ(again->y, before->y);
    EXPECT_EQ(again->width, before->width);
    EXPECT_EQ(again->height, before->height);
}

// Maximised by a double click on its title bar when it closes, the window opens maximised again; restored
// by another double click it takes the place it had before it was maximised.
TEST_F(FramePlaceInput, AWindowMaximisedAtTheEndReopensMaximised)
{
    const auto maximised = [&] {
        const std::vector<std::string> states = x().windowStates("Zandrel");
        return std::find(states.begin(), states.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != states.end() &&
               std::find(states.begin(), states.end(), "_NET_WM_STATE_MAXIMIZED_HORZ") != states.end();
    };
    const auto titleBar = [&] {
        const std::optional<ScreenRect> outer = x().outerRect("Zandrel");
        return ScreenPoint{outer->x + outer->width / 2, outer->y + 8};
    };
    startProgram();
    XSession::settle(800ms);
    const std::optional<ScreenRect> normal = x().outerRect("Zandrel");
    ASSERT_TRUE(normal.has_value());
    x().doubleClick(titleBar());
    waitUntil([&](const WindowSnapshot &) { return maximised(); }, "the window maximised");
    XSession::settle(800ms);
    closeProgramByKey();

    startProgram();
    waitUntil([&](const WindowSnapshot &) { return maximised(); }, "the window maximised again");
    screenshot("maximised");
    x().doubleClick(titleBar());
    waitUntil([&](const WindowSnapshot &) { return !maximised(); }, "the window restored");
    XSession::settle(800ms);
    const std::optional<ScreenRect> restored = x().outerRect("Zandrel");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->x, normal->x);
    EXPECT_EQ(restored->y, normal->y);
    EXPECT_EQ(restored->width, normal->width);
    EXPECT_EQ(restored->height, normal->height);
    closeProgramByKey();

    // Closed in its normal size, it opens so again.
    startProgram();
    XSession::settle(800ms);
    EXPECT_FALSE(maximised());
}

} // namespace
} // namespace zandrel::test

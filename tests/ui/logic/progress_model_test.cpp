#include "ui/logic/progress_model.h"

#include "ui/res/string_table.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct PercentCase {
    unsigned total;
    unsigned position;
    int percent;
};

TEST(ProgressModel, PercentOfPositionAndTotal)
{
    const PercentCase cases[] = {
        {100, 0, 0},
        {100, 37, 37},
        {3, 1, 33}, // integer division
        {3, 2, 66},
        {3, 3, 100},
        {7, 8, 100}, // past the end: a full bar, never more
        {0, 0, 0},   // no total: no division by zero
        {0, 5, 0},
        {UINT_MAX, UINT_MAX, 100}, // position × 100 does not overflow
        {UINT_MAX, UINT_MAX / 2, 49},
    };
    for (const PercentCase &c : cases) {
        ProgressModel model;
        model.setRange(c.total);
        model.setPos(c.position);
        EXPECT_EQ(model.percent(), c.percent) << c.position << " of " << c.total;
    }
}

TEST(ProgressModel, PositionsReadAsPercentagesBeforeAnyRange)
{
    ProgressModel model;
    model.setPos(42);
    EXPECT_EQ(model.percent(), 42);
}

TEST(ProgressModel, StepAddsOne)
{
    ProgressModel model;
    model.setRange(4);
    model.step();
    model.step();
    EXPECT_EQ(model.position(), 2u);
    EXPECT_EQ(model.percent(), 50);
}

TEST(ProgressModel, TextForEachKind)
{
    EXPECT_EQ(loadString(progressTextId(0)), "Loading library...");
    EXPECT_EQ(loadString(progressTextId(1)), "Upgrading data...");
    EXPECT_EQ(loadString(progressTextId(7)), "Please wait...");
    EXPECT_EQ(loadString(progressTextId(-1)), "Please wait...");
}

TEST(ProgressModel, CentredOnTheWindow)
{
    const CentredOrigin origin = centredOrigin(100, 50, 801, 600, 300, 101);
    EXPECT_EQ(origin.x, 100 + 250); // (801 - 300) / 2 = 250
    EXPECT_EQ(origin.y, 50 + 249);  // (600 - 101) / 2 = 249
    // A dialog larger than the window sticks out on both sides alike.
    const CentredOrigin larger = centredOrigin(0, 0, 100, 100, 200, 120);
    EXPECT_EQ(larger.x, -50);
    EXPECT_EQ(larger.y, -10);
}

TEST(ProgressModel, TheDialogStaysOnTheScreenAndWaitsForItsWindowsSize)
{
    const ScreenBox screen{0, 0, 1280, 1000};
    const struct {
        const char *what;
        ScreenBox window;
        int x;
        int y;
    } cases[] = {
        {"over its window", {100, 50, 801, 600}, 100 + 250, 50 + 249},
        // A main window that has just shown, before the window manager gave it its size: on the screen's
        // middle, not half off its top-left corner.
        {"its window not laid out yet", {0, 0, 246, 50}, (1280 - 300) / 2, (1000 - 101) / 2},
        {"as wide but not as high as the dialog", {0, 0, 300, 100}, 490, 449},
        {"its window partly off the left and top", {-400, -300, 600, 400}, 0, 0},
        {"its window partly off the right and bottom", {1100, 900, 600, 400}, 1280 - 300, 1000 - 101},
    };
    for (const auto &c : cases) {
        const CentredOrigin origin = progressDialogOrigin(c.window, 300, 101, screen);
        EXPECT_EQ(origin.x, c.x) << c.what;
        EXPECT_EQ(origin.y, c.y) << c.what;
    }
    // A work area that does not start at the screen's corner (a panel on the left and at the top), and a
    // dialog larger than it: its top-left corner stays in the area.
    const CentredOrigin panel = progressDialogOrigin({0, 0, 100, 100}, 300, 101, {48, 30, 1232, 970});
    EXPECT_EQ(panel.x, 48 + (1232 - 300) / 2);
    EXPECT_EQ(panel.y, 30 + (970 - 101) / 2);
    const CentredOrigin huge = progressDialogOrigin({0, 0, 2000, 2000}, 1500, 1200, screen);
    EXPECT_EQ(huge.x, 0);
    EXPECT_EQ(huge.y, 0);
}

} // namespace

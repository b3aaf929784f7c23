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

} // namespace

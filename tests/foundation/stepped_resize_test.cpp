/*
 * Tests SteppedResize, which splits a size change into steps and hands them out one per call to
 * next until finish gives what is left.
 */
#include "foundation/stepped_resize.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// The steps are Fibonacci numbers from the largest that fits down to 1, 1, with any rest put first
// and a negative change giving the same steps negated: for 21, 8 + 5 + 3 + 2 + 1 + 1 = 20 leaves a
// rest of 1.
TEST(SteppedResize, StepsStartWithTheRestThenGoFromTheLargestNumberDownToOne)
{
    const struct {
        int difference;
        std::vector<int> steps;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {2, {1, 1}},
        {3, {1, 1, 1}}, // 1 + 1 = 2, rest 1
        {4, {2, 1, 1}},
        {7, {3, 2, 1, 1}},
        {21, {1, 8, 5, 3, 2, 1, 1}}, // 1 + 1 + 2 + 3 + 5 + 8 = 20, rest 1
        {20, {8, 5, 3, 2, 1, 1}},    // no rest: no empty step
        {-21, {-1, -8, -5, -3, -2, -1, -1}},
        {-1, {-1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SteppedResize::steps(c.difference), c.steps) << c.difference;
    // Every change is applied whole, whatever its size and direction.
    for (int difference : {7, 12, 130, 499, -64, -1000, 100000}) {
        // Whatever the size, the steps must add up to the whole change and all point its way.
        const std::vector<int> steps = SteppedResize::steps(difference);
        EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), 0), difference) << difference;
        for (int step : steps)
            EXPECT_EQ(step > 0, difference > 0) << difference;
    }
}

TEST(SteppedResize, HandsOutOneStepAtATimeAndFinishGivesWhatIsLeft)
{
    SteppedResize resize;
    EXPECT_FALSE(resize.running());
    // An idle resize hands out 0.
    EXPECT_EQ(resize.next(), 0);

    resize.start(-21);
    EXPECT_TRUE(resize.running());
    EXPECT_EQ(resize.next(), -1);
    EXPECT_EQ(resize.next(), -8);
    // Cut short (another change comes): the rest at once, and nothing after.
    EXPECT_EQ(resize.finish(), -12);
    EXPECT_FALSE(resize.running());
    EXPECT_EQ(resize.finish(), 0);

    resize.start(3);
    int total = 0;
    // Calling next until running turns false gives back the whole change.
    while (resize.running())
        total += resize.next();
    EXPECT_EQ(total, 3);
    EXPECT_EQ(resize.next(), 0);
}

} // namespace

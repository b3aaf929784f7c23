/*
 * Checks that FibonacciSequence yields 1, 1, 2, 3, 5… from next(), and that fill appends terms for
 * as long as their running sum stays within the limit given at construction, then returns that
 * sum.
 */
#include "foundation/fibonacci_sequence.h"

#include <numeric>

#include <gtest/gtest.h>

namespace {

TEST(FibonacciSequence, CountsOneOneTwoThreeFive)
{
    // A limit of 0 doesn't stop next(), which keeps yielding terms.
    FibonacciSequence sequence(0);
    std::vector<std::int64_t> numbers;
    for (int i = 0; i < 8; ++i)
        numbers.push_back(sequence.next());
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 1, 2, 3, 5, 8, 13, 21}));
}

TEST(FibonacciSequence, FillsStepsWhoseSumStaysWithinTheLimit)
{
    struct Case {
        int limit;
        std::vector<int> steps;
    };
    // For limit 10, the terms 1+1+2+3 sum to 7 and the next term 5 would make 12 > 10, so fill
    // stops. Limit 12 takes the 5 exactly. A zero or negative limit takes nothing.
    const Case cases[] = {
        {0, {}},
        {-5, {}},
        {1, {1}},
        {2, {1, 1}},
        {10, {1, 1, 2, 3}},
        {12, {1, 1, 2, 3, 5}},
        {100, {1, 1, 2, 3, 5, 8, 13, 21, 34}},
    };
    for (const Case &c : cases) {
        FibonacciSequence sequence(c.limit);
        // The 42 placed first shows that fill appends rather than clearing. It is erased before
        // the comparison and isn't counted in the returned sum.
        std::vector<int> steps{42};
        const int sum = sequence.fill(steps);
        steps.erase(steps.begin());
        EXPECT_EQ(steps, c.steps) << "limit " << c.limit;
        EXPECT_EQ(sum, std::accumulate(c.steps.begin(), c.steps.end(), 0)) << "limit " << c.limit;
    }
}

TEST(FibonacciSequence, LargestLimitDoesNotOverflow)
{
    FibonacciSequence sequence(std::numeric_limits<int>::max());
    std::vector<int> steps;
    const int sum = sequence.fill(steps);
    // The sum must come near the int limit, and an int64 total that matches it shows no step
    // wrapped around.
    EXPECT_GT(sum, std::numeric_limits<int>::max() / 2);
    EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), std::int64_t{0}), sum);
}

} // namespace

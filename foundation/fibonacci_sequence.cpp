/*
 * fill draws from next, so it continues the sequence where earlier calls left it instead of
 * restarting at 1.
 */
#include "foundation/fibonacci_sequence.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

std::int64_t FibonacciSequence::next()
{
    // Far beyond any window size; stops the numbers short of overflowing.
    constexpr std::int64_t ceiling = std::numeric_limits<std::int64_t>::max() / 2;
    // Neither term ever exceeds half the maximum, so their sum cannot overflow.
    const std::int64_t sum = std::min(previous_ + next_, ceiling);
    previous_ = next_;
    next_ = sum;
    current_ = sum;
    return previous_;
}

int FibonacciSequence::fill(std::vector<int> &out)
{
    std::int64_t value = next();
    if (value > limit_)
        return 0;
    std::int64_t total = value;
    do {
        out.push_back(static_cast<int>(value));
        value = next();
        total += value;
    } while (total <= limit_);
    // total includes the value that broke the limit, so that value is subtracted. For limit 10 the
    // loop ends with total 12 and value 5, giving 7.
    return static_cast<int>(total - value);
}

void sleepMs(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

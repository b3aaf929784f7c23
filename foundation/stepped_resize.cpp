/*
 * Turns a pixel difference into signed steps handed out one per next() call; start() replaces the
 * list, and finish() returns the sum of the steps not yet taken and empties it.
 */
#include "foundation/stepped_resize.h"

#include "foundation/fibonacci_sequence.h"

#include <cstdlib>
#include <numeric>

std::vector<int> SteppedResize::steps(int difference)
{
    const int size = std::abs(difference);
    std::vector<int> numbers;
    const int sum = FibonacciSequence(size).fill(numbers);
    // The rest goes first; a rest of 0 would only be a pause.
    if (size - sum > 0)
        numbers.push_back(size - sum);
    // Reversed so that the rest, pushed last, comes first.
    std::vector<int> ordered(numbers.rbegin(), numbers.rend());
    if (difference < 0)
        for (int &step : ordered)
            step = -step;
    return ordered;
}

void SteppedResize::start(int difference)
{
    steps_ = steps(difference);
    next_ = 0;
}

int SteppedResize::next()
{
    return running() ? steps_[next_++] : 0;
}

int SteppedResize::finish()
{
    // After 1 and 8 of 21's steps were taken, 12 remains.
    const int rest = std::accumulate(steps_.begin() + std::ptrdiff_t(next_), steps_.end(), 0);
    steps_.clear();
    next_ = 0;
    return rest;
}

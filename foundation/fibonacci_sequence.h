#pragma once
#include <cstdint>
#include <vector>

// Step sizes for a window that grows or shrinks in steps: 1, 1, 2, 3, 5, 8, ... The caller applies them
// largest first and pauses between steps (sleepMs), so the movement starts fast and slows down.
class FibonacciSequence {
public:
    explicit FibonacciSequence(int limit) : limit_(limit) {}

    // The next number of 1, 1, 2, 3, 5, 8, 13, ...
    std::int64_t next();
    // Appends numbers of the sequence while their sum stays within the limit; returns their sum (0 when
    // not even the first fits). For limit 10 it appends 1, 1, 2, 3 and returns 7.
    int fill(std::vector<int> &out);

private:
    // Kept 64-bit so that long runs cannot overflow; the values handed out by fill stay within the limit.
    std::int64_t current_ = 0;
    std::int64_t previous_ = 0;
    std::int64_t next_ = 1;
    int limit_;
};

// Waits for the given number of milliseconds.
void sleepMs(unsigned milliseconds);

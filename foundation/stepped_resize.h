#pragma once
// A window that grows or shrinks by some pixels does it in steps a timer applies one by one, so that the
// change can be followed: the numbers 1, 1, 2, 3, 5, ... whose sum stays within the difference
// (FibonacciSequence), and the rest of the difference, applied the rest first and then from the largest
// number down to 1: fast at first, slowing down at the end. A difference of 21 pixels goes by 1, 8, 5, 3,
// 2, 1, 1. No toolkit here: the window's timer asks for each step.
#include <vector>

class SteppedResize {
public:
    // The pause between two steps.
    static constexpr int kStepMs = 20;

    // The signed steps for a change of `difference` pixels, in the order they are applied; empty for 0.
    static std::vector<int> steps(int difference);

    // Starts a change; one still running is dropped (finish() it first to keep its remaining pixels).
    void start(int difference);
    bool running() const { return next_ < steps_.size(); }
    // The next step, 0 when none is left.
    int next();
    // What is left of the change, all at once (0 when nothing is), and the change ends.
    int finish();

private:
    std::vector<int> steps_;
    std::size_t next_ = 0;
};

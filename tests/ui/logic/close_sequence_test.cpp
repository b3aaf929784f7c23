/*
 * Tests CloseSequence, which records the first close request and decides when the window may be
 * destroyed. It never allows this while work is on the stack. It allows it at once when jobs are
 * idle, and otherwise only once the wait given to the constructor has run since that first
 * request. Times are passed in, so the cases use a fixed zero time point plus offsets.
 */
#include "ui/logic/close_sequence.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = CloseSequence::Clock;

TEST(CloseSequence, OnlyTheFirstRequestStartsTheClose)
{
    CloseSequence close(3s);
    const Clock::time_point t0{};
    EXPECT_FALSE(close.isClosing());
    EXPECT_FALSE(close.mayDestroy(t0, false, true)) << "nothing was asked";
    EXPECT_TRUE(close.request(t0));
    EXPECT_TRUE(close.isClosing());
    EXPECT_FALSE(close.request(t0 + 1s)) << "a second close (the tray's Exit, a signal) restarted it";
    // A 3s wait minus 1s elapsed leaves 2000ms; the refused second request at 1s does not move the
    // start.
    EXPECT_EQ(close.remainingWait(t0 + 1s), 2000ms) << "the wait runs from the first request";
}

TEST(CloseSequence, TheWindowGoesOnlyAtASafePoint)
{
    struct Case {
        const char *name;
        Clock::duration after;
        bool workOnStack;
        bool jobsIdle;
        bool mayDestroy;
    };
    const Case cases[] = {
        {"idle at once", 0s, false, true, true},
        {"a modal dialog or a folder import is still on the stack", 0s, true, true, false},
        {"work on the stack is waited for past the jobs' wait", 10s, true, false, false},
        {"jobs still running within the wait", 1s, false, false, false},
        {"jobs still running when the wait has run out", 3s, false, false, true},
        {"jobs ended within the wait", 2s, false, true, true},
    };
    for (const Case &c : cases) {
        CloseSequence close(3s);
        const Clock::time_point t0{};
        close.request(t0);
        // Each case gets a fresh sequence so no request carries over; at exactly 3s with jobs
        // running destruction is allowed, so the end of the wait counts as run out.
        EXPECT_EQ(close.mayDestroy(t0 + c.after, c.workOnStack, c.jobsIdle), c.mayDestroy) << c.name;
    }
}

TEST(CloseSequence, TheLastWaitGetsWhatIsLeft)
{
    CloseSequence close(3s);
    const Clock::time_point t0{};
    EXPECT_EQ(close.remainingWait(t0), 0ms) << "no close";
    close.request(t0);
    EXPECT_EQ(close.remainingWait(t0 + 500ms), 2500ms);
    // Past the end of the wait the remainder stays at zero rather than going negative.
    EXPECT_EQ(close.remainingWait(t0 + 5s), 0ms);
}

} // namespace

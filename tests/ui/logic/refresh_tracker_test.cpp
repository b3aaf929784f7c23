#include "ui/logic/refresh_tracker.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One event as the window receives it: S a start, Q a refresh-queued message, a number a job count,
// X a Stop.
struct Step {
    std::string event;
    bool endsNow;
    bool refreshingAfter;
};

void play(const char *name, const std::vector<Step> &steps)
{
    RefreshTracker tracker;
    int index = 0;
    for (const Step &step : steps) {
        bool ended = false;
        if (step.event == "S")
            tracker.started();
        else if (step.event == "Q")
            ended = tracker.queued();
        else if (step.event == "X")
            tracker.stopRequested();
        else
            ended = tracker.jobCount(std::stoll(step.event));
        EXPECT_EQ(ended, step.endsNow) << name << ", step " << index << " (" << step.event << ")";
        EXPECT_EQ(tracker.isRefreshing(), step.refreshingAfter) << name << ", step " << index;
        ++index;
    }
}

TEST(RefreshTracker, EndsWhenEveryStartIsQueuedAndThePoolIsEmpty)
{
    play("empty folder ends at once", {{"S", false, true}, {"Q", true, false}});
    play("two channels", {{"S", false, true},
                          {"1", false, true},
                          {"2", false, true},
                          {"Q", false, true},
                          {"1", false, true},
                          {"0", true, false}});
    play("pool touches 0 while still queueing", {{"S", false, true},
                                                 {"1", false, true},
                                                 {"0", false, true},
                                                 {"1", false, true},
                                                 {"Q", false, true},
                                                 {"0", true, false}});
    play("jobs all done before the queued message",
         {{"S", false, true}, {"1", false, true}, {"0", false, true}, {"Q", true, false}});
    play("two refreshes overlap", {{"S", false, true},
                                   {"1", false, true},
                                   {"S", false, true},
                                   {"Q", false, true},
                                   {"0", false, true},
                                   {"2", false, true},
                                   {"Q", false, true},
                                   {"0", true, false}});
    play("a count of 0 with nothing running ends nothing", {{"0", false, false}});
    play("a job count from another road starts refreshing", {{"3", false, true}, {"0", true, false}});
    play("a late queued message after the end changes nothing",
         {{"S", false, true}, {"Q", true, false}, {"Q", false, false}});
}

TEST(RefreshTracker, StopBlocksNewStartsUntilTheRefreshIsOver)
{
    RefreshTracker tracker;
    tracker.started();
    tracker.jobCount(2);
    EXPECT_TRUE(tracker.canStart());
    tracker.stopRequested();
    EXPECT_TRUE(tracker.isStopping());
    EXPECT_FALSE(tracker.canStart());
    // The refresh thread was told to stop; it still says how many it queued, and the pool empties.
    EXPECT_FALSE(tracker.queued());
    EXPECT_TRUE(tracker.jobCount(0));
    EXPECT_FALSE(tracker.isStopping());
    EXPECT_TRUE(tracker.canStart());

    RefreshTracker idle;
    idle.stopRequested();
    EXPECT_FALSE(idle.isStopping()) << "Stop with nothing running leaves nothing to wait for";
}

} // namespace

#include "ui/logic/refresh_tracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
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

// The number the queue pane shows, event by event: S<n> a start asking for n channels, Q a refresh-queued
// message, X a Stop, a number a job count. The channels asked for are shown from the start, before the
// pool has counted any (the pane once said "Queued 0" until the first count arrived), and the pool's
// count takes over once every start has queued what it asked for.
TEST(RefreshTracker, TheQueueCountsTheChannelsAskedForUntilTheStartsHaveQueuedThem)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::int64_t>> steps; // event, the number shown after it
    };
    const std::vector<Case> cases = {
        {"a library of 300: 300 from the start, then the pool's count",
         {{"S300", 300}, {"1", 300}, {"120", 300}, {"300", 300}, {"Q", 300}, {"299", 299}, {"0", 0}}},
        {"jobs end while the rest are queued: the pool's count once all are in",
         {{"S3", 3}, {"1", 3}, {"0", 3}, {"2", 3}, {"Q", 2}, {"0", 0}}},
        {"a count not known: the pool's", {{"S0", 0}, {"4", 4}, {"Q", 4}, {"0", 0}}},
        {"the pool counts more than asked (other jobs)", {{"S2", 2}, {"5", 5}, {"Q", 5}, {"0", 0}}},
        {"two starts add up until both have queued",
         {{"S2", 2}, {"1", 2}, {"S3", 5}, {"2", 5}, {"Q", 5}, {"4", 5}, {"Q", 4}, {"0", 0}}},
        {"a start that queued nothing shows nothing queued", {{"S7", 7}, {"Q", 0}}},
        {"Stop: only what the pool counts", {{"S50", 50}, {"3", 50}, {"X", 3}, {"Q", 3}, {"0", 0}}},
    };
    for (const Case &c : cases) {
        RefreshTracker tracker;
        int index = 0;
        for (const auto &[event, shown] : c.steps) {
            if (event.starts_with("S"))
                tracker.started(std::stoll(event.substr(1)));
            else if (event == "Q")
                tracker.queued();
            else if (event == "X")
                tracker.stopRequested();
            else
                tracker.jobCount(std::stoll(event));
            EXPECT_EQ(tracker.queuedChannels(), shown)
                << c.name << ", step " << index << " (" << event << ")";
            ++index;
        }
    }
}

} // namespace

// A refresh that a schedule's fire started, as the window sees its messages: the end-of-run steps come
// exactly once, when the refresh is over, whatever order the pool's counts and the queued message take.
#include "engine/schedule_settings.h"
#include "ui/logic/refresh_tracker.h"
#include "ui/logic/schedule_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plays the messages ("Q" the refresh-queued message, a number a job count) after a fire and counts
// how often the end-of-run steps ran.
int endOfRunSteps(int when, const std::vector<std::string> &messages)
{
    RefreshTracker tracker;
    ScheduledRun run;
    run.fired(when);
    tracker.started();
    int steps = 0;
    for (const std::string &message : messages) {
        const bool over = message == "Q" ? tracker.queued() : tracker.jobCount(std::stoll(message));
        if (over && run.refreshEnded())
            ++steps;
    }
    EXPECT_FALSE(tracker.isRefreshing());
    return steps;
}

} // namespace

TEST(ScheduledRefreshEnd, StepsRunOncePerFire)
{
    const int every = ScheduleSettings::whenPeriodically;
    EXPECT_EQ(endOfRunSteps(every, {"Q"}), 1) << "an empty folder";
    EXPECT_EQ(endOfRunSteps(every, {"1", "0", "1", "Q", "0"}), 1) << "the pool empties while queueing";
    EXPECT_EQ(endOfRunSteps(every, {"2", "1", "0", "Q", "0", "Q"}), 1) << "late messages change nothing";
    EXPECT_EQ(endOfRunSteps(ScheduleSettings::whenContinuously, {"1", "Q", "0"}), 1);
    EXPECT_EQ(endOfRunSteps(ScheduleSettings::whenOnce, {"1", "Q", "0"}), 0) << "a single run ends by itself";
}

TEST(ScheduledRefreshEnd, StopEndsTheRefreshWithoutTheSteps)
{
    RefreshTracker tracker;
    ScheduledRun run;
    run.fired(ScheduleSettings::whenPeriodically);
    tracker.started();
    tracker.jobCount(3);
    tracker.stopRequested();
    run.cancel();
    EXPECT_FALSE(tracker.canStart()) << "a second fire queues nothing while stopping";
    EXPECT_FALSE(tracker.queued());
    EXPECT_TRUE(tracker.jobCount(0));
    EXPECT_FALSE(run.refreshEnded());
    EXPECT_TRUE(tracker.canStart());
}

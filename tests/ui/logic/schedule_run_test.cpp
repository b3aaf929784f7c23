/*
 * Tests the parts a scheduled run is built from. ScheduleQueue hands out channel ids in ascending
 * order and wraps round to the first; scheduleFireAction maps a schedule's when to what a fire
 * refreshes. ScheduledRun tracks whether the end-of-run steps are still due after a fire.
 */
#include "ui/logic/schedule_run.h"

#include "engine/schedule_settings.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Calls takeNext count times and keeps only the ids it gives, so an empty queue yields a shorter
// vector.
std::vector<channel_id_t> take(ScheduleQueue &queue, int count)
{
    std::vector<channel_id_t> taken;
    for (int i = 0; i < count; ++i) {
        if (std::optional<channel_id_t> id = queue.takeNext())
            taken.push_back(*id);
    }
    return taken;
}

TEST(ScheduleQueue, WalksAscendingIdsAndWrapsRound)
{
    ScheduleQueue queue;
    queue.fill({30, 5, 12});
    // fill sorts the ids whatever order they come in, and after the largest the walk starts again
    // at the smallest.
    EXPECT_EQ(take(queue, 7), (std::vector<channel_id_t>{5, 12, 30, 5, 12, 30, 5}));

    queue.fill({7});
    EXPECT_EQ(take(queue, 3), (std::vector<channel_id_t>{7, 7, 7})) << "filling again starts at the first";

    ScheduleQueue empty;
    EXPECT_FALSE(empty.takeNext().has_value());
    empty.fill({});
    EXPECT_FALSE(empty.takeNext().has_value());
    EXPECT_TRUE(empty.empty());

    ScheduleQueue big;
    big.fill({std::int64_t{1} << 40, 3});
    // 1 << 40 needs more than 32 bits, so the id must keep its full width through fill and
    // takeNext.
    EXPECT_EQ(take(big, 2), (std::vector<channel_id_t>{3, std::int64_t{1} << 40})) << "64-bit ids";
}

TEST(ScheduleRun, FireActionsAndEndOfRunStepsByKind)
{
    struct Case {
        int when;
        ScheduleFireAction action;
        bool endOfRunSteps;
    };
    const Case cases[] = {
        {ScheduleSettings::whenOnce, ScheduleFireAction::RefreshFolder, false},
        {ScheduleSettings::whenPeriodically, ScheduleFireAction::RefreshFolder, true},
        {ScheduleSettings::whenContinuously, ScheduleFireAction::RefreshNextChannel, true},
        {ScheduleSettings::whenNever, ScheduleFireAction::Nothing, false},
        {-1, ScheduleFireAction::Nothing, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scheduleFireAction(c.when), c.action) << c.when;
        ScheduledRun run;
        run.fired(c.when);
        // The steps are due only for periodic and continuous schedules, and refreshEnded reports
        // them at its first call only.
        EXPECT_EQ(run.refreshEnded(), c.endOfRunSteps) << c.when;
        EXPECT_FALSE(run.refreshEnded()) << "the steps are due once per fire, " << c.when;
    }
}

TEST(ScheduleRun, StopCancelsTheWaitingSteps)
{
    ScheduledRun run;
    run.fired(ScheduleSettings::whenPeriodically);
    EXPECT_TRUE(run.waiting());
    // Cancel drops the steps a fire left waiting, so refreshEnded gives false.
    run.cancel();
    EXPECT_FALSE(run.refreshEnded());
}

} // namespace

/*
 * Tests Scheduler, which runs a thread that posts two kinds of message to a queue. A tick carries
 * the seconds left to the next run, and a fire means the schedule is due. Time comes from a
 * ManualClock that the tests move by hand. After a periodic or continuous fire, nothing more is
 * posted until resume(). A single run ends the thread, and stop() ends it at any time.
 */
#include "engine/scheduler.h"

#include "platform/clock.h"
#include "platform/post_target.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using zandrel::platform::ManualClock;
using zandrel::platform::Message;
using zandrel::platform::MessageQueue;

// Noon of 2024-01-08 (a Monday) in UTC; the schedules below only look at differences from it, or set
// the time zone.
constexpr std::time_t noon = 1'704'715'200;

class SchedulerTest : public testing::Test {
protected:
    // The manual clock starts at noon, so each schedule's times are set as offsets from it.
    SchedulerTest() : clock_(noon) {}

    std::unique_ptr<Scheduler> makeScheduler(const ScheduleSettings &schedule)
    {
        auto scheduler = std::make_unique<Scheduler>(queue_.target(), WM_SCHEDULE_FIRE, WM_SCHEDULE_TICK,
                                                     schedule, clock_);
        // A 5 ms tick keeps the tests quick; ticks keep arriving with the same count until the
        // clock moves.
        scheduler->setTickInterval(5ms);
        return scheduler;
    }

    // The next message, skipping ticks that do not carry the wanted count.
    std::optional<Message> waitFor(std::uint32_t id, std::optional<long long> value = std::nullopt)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<Message> message = queue_.waitNext(100ms);
            // Ticks still queued with an older count are skipped, so a test can wait for a given
            // count after moving the clock.
            if (message && message->id == id && (!value || message->lParam == *value))
                return message;
            // A fire seen while waiting for anything else fails the test, but the wait goes on.
            if (message && message->id == WM_SCHEDULE_FIRE && id != WM_SCHEDULE_FIRE)
                ADD_FAILURE() << "unexpected fire";
        }
        return std::nullopt;
    }

    bool firesWithin(std::chrono::milliseconds time)
    {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<Message> message = queue_.waitNext(10ms);
            if (message && message->id == WM_SCHEDULE_FIRE)
                return true;
        }
        return false;
    }

    ManualClock clock_;
    MessageQueue queue_;
};

TEST_F(SchedulerTest, CountsDownThenFiresOnceAndEnds)
{
    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenOnce);
    schedule.setStartTimeOnce(noon + 2);
    auto scheduler = makeScheduler(schedule);
    ASSERT_TRUE(scheduler->start());

    // Each tick's lParam is the seconds left: 2, then 1, then 0 as the clock moves one second at a
    // time.
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 2));
    clock_.advance(1);
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 1));
    clock_.advance(1);
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 0));
    std::optional<Message> fire = queue_.waitNext(5s);
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->id, WM_SCHEDULE_FIRE);
    EXPECT_EQ(fire->lParam, 0);

    // A single run ends the thread; the run is recorded.
    for (int i = 0; i < 500 && scheduler->isRunning(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(scheduler->isRunning());
    // The run is recorded at the clock time of the fire, noon + 2.
    EXPECT_EQ(scheduler->getSchedule().lastRunTime(), noon + 2);
    EXPECT_FALSE(firesWithin(50ms));
}

TEST_F(SchedulerTest, PeriodicScheduleWaitsForResumeAndDoesNotFireTwiceForOneDailyRun)
{
    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenPeriodically);
    schedule.setEvery(ScheduleSettings::everyDay);
    schedule.setStartTimeEvery(noon); // noon local time, whatever the zone
    clock_.set(noon - 1);
    auto scheduler = makeScheduler(schedule);
    ASSERT_TRUE(scheduler->start());
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 1));
    clock_.set(noon);
    ASSERT_TRUE(waitFor(WM_SCHEDULE_FIRE));

    // Paused while the refresh runs: no ticks, no fire.
    EXPECT_FALSE(firesWithin(50ms));
    // Nothing at all is queued while paused, not even ticks.
    EXPECT_FALSE(queue_.tryNext());

    // The refresh ends 20 seconds later, well inside the minute after the run time.
    clock_.advance(20);
    scheduler->resume();
    std::optional<Message> tick = waitFor(WM_SCHEDULE_TICK);
    ASSERT_TRUE(tick);
    // The daily run was at noon and ended at noon + 20, inside its minute. So the next run is
    // tomorrow's noon, 86400 - 20 seconds away, not a second fire now.
    EXPECT_EQ(tick->lParam, 86400 - 20);
    EXPECT_FALSE(firesWithin(50ms));
    EXPECT_TRUE(scheduler->isRunning());
}

TEST_F(SchedulerTest, ContinuousScheduleFiresItsPauseAfterEachResume)
{
    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenContinuously);
    schedule.setContPause(30);
    // The last run lies a full pause back, so the scheduler fires as soon as it starts.
    schedule.setLastRunTime(noon - 30);
    auto scheduler = makeScheduler(schedule);
    ASSERT_TRUE(scheduler->start());
    ASSERT_TRUE(waitFor(WM_SCHEDULE_FIRE));

    clock_.advance(5);
    scheduler->resume();
    // The pause counts from the resume at noon + 5, not from the fire, so the countdown starts
    // again at 30.
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 30));
    clock_.advance(29);
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 1));
    EXPECT_FALSE(firesWithin(30ms));
    clock_.advance(1);
    EXPECT_TRUE(waitFor(WM_SCHEDULE_FIRE));
}

TEST_F(SchedulerTest, NeverTicksMinusOneAndStopEndsIt)
{
    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenNever);
    auto scheduler = makeScheduler(schedule);
    ASSERT_TRUE(scheduler->start());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, -1));
    // Even a year later, a never schedule still counts -1.
    clock_.advance(365 * 86400);
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, -1));

    scheduler->stop();
    // isRunning is false as soon as stop() returns, and no fire is found afterwards, neither
    // queued nor new.
    EXPECT_FALSE(scheduler->isRunning());
    while (std::optional<Message> message = queue_.tryNext())
        EXPECT_NE(message->id, WM_SCHEDULE_FIRE);
    EXPECT_FALSE(firesWithin(30ms));
}

TEST_F(SchedulerTest, StopWhileCountingNeverFiresAndStartAgainCountsAfresh)
{
    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenOnce);
    schedule.setStartTimeOnce(noon + 100);
    auto scheduler = makeScheduler(schedule);
    ASSERT_TRUE(scheduler->start());
    ASSERT_TRUE(waitFor(WM_SCHEDULE_TICK, 100));
    scheduler->stop();
    // The start time passes while the scheduler is stopped, yet nothing fires until start() is
    // called again, which finds the single run due.
    clock_.advance(100);
    EXPECT_FALSE(firesWithin(50ms));

    ASSERT_TRUE(scheduler->start());
    EXPECT_TRUE(waitFor(WM_SCHEDULE_FIRE));
}

TEST_F(SchedulerTest, ATargetThatIsGoneIsHarmless)
{
    auto gone = std::make_unique<MessageQueue>();
    ScheduleSettings schedule;
    schedule.setWhen(ScheduleSettings::whenContinuously);
    // A zero pause with repeated resume() makes the scheduler post again and again to a queue that
    // has been destroyed. The test passes when none of that crashes.
    schedule.setContPause(0);
    Scheduler scheduler(gone->target(), WM_SCHEDULE_FIRE, WM_SCHEDULE_TICK, schedule, clock_);
    scheduler.setTickInterval(1ms);
    gone.reset();
    ASSERT_TRUE(scheduler.start());
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(2ms);
        scheduler.resume();
    }
    scheduler.stop();
}

} // namespace

/*
 * Tests ScheduleSettings. It covers secondsToNextRun for each kind of schedule, run across several
 * time zones through TzGuard, and that call's side effect on the last run time. It also covers the
 * folder rule and loading and saving the settings in an ini file. Times are written as local
 * wall-clock text and turned into time_t in the zone in force, so each case reads like a calendar.
 */
#include "engine/schedule_settings.h"

#include "platform/private_profile.h"
#include "tests/support/temp_home.h"
#include "tests/support/tz_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using zandrel::test::TempDir;
using zandrel::test::TzGuard;
using zandrel::test::writeFile;

// POSIX TZ strings: UTC without daylight saving, and central European time with its summer time
// rules.
constexpr const char *utc = "UTC0";
constexpr const char *centralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Local wall-clock time "YYYY-MM-DD hh:mm:ss" in the current zone.
std::time_t local(const char *text)
{
    std::tm broken{};
    if (::strptime(text, "%Y-%m-%d %H:%M:%S", &broken) == nullptr)
        throw std::invalid_argument(text);
    // A value of -1 lets mktime decide whether daylight saving is in force on that date, so summer
    // dates are read as summer time.
    broken.tm_isdst = -1;
    return std::mktime(&broken);
}

struct NextRunCase {
    const char *name;
    const char *zone;
    int when;
    int every;
    const char *now;
    const char *start;   // startTimeOnce for once, startTimeEvery otherwise; null: not set (-1)
    const char *lastRun; // null: never run
    // Pause in seconds, used by continuous schedules.
    long contPause;
    // Seconds from now to the next run: 0 means due now and -1 means no run at all.
    long long expected;
};

void PrintTo(const NextRunCase &c, std::ostream *os)
{
    *os << c.name;
}

class NextRunTest : public testing::TestWithParam<NextRunCase> {};

// The cases written for UTC hold in every zone: they are local wall-clock times away from any daylight
// saving change, so they also run in zones with odd offsets and on the other hemisphere.
TEST_P(NextRunTest, SecondsToNextRun)
{
    const NextRunCase &c = GetParam();
    std::vector<std::string> zones{c.zone};
    // A UTC case is rerun in every test zone. A case with a zone of its own, like the daylight
    // saving ones, runs only there.
    if (std::string(c.zone) == utc)
        zones.assign(std::begin(zandrel::test::kTestZones), std::end(zandrel::test::kTestZones));
    for (const std::string &name : zones) {
        TzGuard zone(name);
        ScheduleSettings schedule;
        schedule.setWhen(c.when);
        schedule.setEvery(c.every);
        // Both start fields get the same time, so a case needs one start whatever its kind.
        if (c.start) {
            schedule.setStartTimeOnce(local(c.start));
            schedule.setStartTimeEvery(local(c.start));
        }
        schedule.setLastRunTime(c.lastRun ? local(c.lastRun) : -1);
        schedule.setContPause(c.contPause);

        EXPECT_EQ(schedule.secondsToNextRun(local(c.now)), c.expected) << name;
    }
}

constexpr int once = ScheduleSettings::whenOnce;
constexpr int periodic = ScheduleSettings::whenPeriodically;
constexpr int continuous = ScheduleSettings::whenContinuously;
constexpr int never = ScheduleSettings::whenNever;
// At 08:02:00 with the start at 08:00, the run is past its minute, so it waits for 08:00 tomorrow,
// 86400 - 120 seconds away. At 08:00:30 it is still inside the minute and runs now, unless it
// already ran at 08:00 that day. Across the spring change, 23:30 to 08:00 is 8.5 wall hours but
// 7.5 real ones. Across the autumn change, 09:00 to 08:00 is 23 wall hours but 24 real ones.
constexpr int daily = ScheduleSettings::everyDay;
// On Saturday at 10:00, the next 08:00 working-day run is on Monday, two days less two hours away.
// On Friday at 09:00, after that day's run, it is Monday 08:00, three days less an hour away.
constexpr int workdays = ScheduleSettings::everyWorkingDay;
// Hourly counts to the full hour after the last run, or after now when it never ran. A last run at
// 10:25 with now at 10:30 gives 11:00, 1800 seconds away, while 13:30 is past 11:00 and gives 0.
// Continuous adds the pause to the last run, so 10:00:00 plus 30 against 10:00:10 gives 20.
constexpr int hourly = ScheduleSettings::everyHour;

// 2024-01-05 is a Friday, 2024-01-06 a Saturday, 2024-01-08 a Monday.
INSTANTIATE_TEST_SUITE_P(
    Schedules, NextRunTest,
    testing::Values(
        NextRunCase{"OnceAhead", utc, once, 0, "2024-01-08 10:00:00", "2024-01-08 10:01:30", nullptr, 30, 90},
        NextRunCase{"OncePassedRunsNow", utc, once, 0, "2024-01-08 10:00:00", "2024-01-08 09:00:00", nullptr,
                    30, 0},
        NextRunCase{"OnceUnsetRunsNow", utc, once, 0, "2024-01-08 10:00:00", nullptr, nullptr, 30, 0},
        NextRunCase{"DailyAhead", utc, periodic, daily, "2024-01-08 07:59:30", "2020-05-01 08:00:00", nullptr,
                    30, 30},
        NextRunCase{"DailyExactly", utc, periodic, daily, "2024-01-08 08:00:00", "2020-05-01 08:00:00",
                    nullptr, 30, 0},
        NextRunCase{"DailyStartedLateRunsNow", utc, periodic, daily, "2024-01-08 08:00:30",
                    "2020-05-01 08:00:00", nullptr, 30, 0},
        NextRunCase{"DailyStartedTooLateWaitsForTomorrow", utc, periodic, daily, "2024-01-08 08:02:00",
                    "2020-05-01 08:00:00", nullptr, 30, 86400 - 120},
        NextRunCase{"DailyFinishedWithinItsMinuteDoesNotRunAgain", utc, periodic, daily,
                    "2024-01-08 08:00:40", "2020-05-01 08:00:00", "2024-01-08 08:00:00", 30, 86400 - 40},
        NextRunCase{"DailyRunYesterdayStillRunsLateStartToday", utc, periodic, daily, "2024-01-08 08:00:40",
                    "2020-05-01 08:00:00", "2024-01-07 08:00:00", 30, 0},
        NextRunCase{"DailyWithoutTimeMeansMidnight", utc, periodic, daily, "2024-01-08 07:00:00", nullptr,
                    nullptr, 30, 17 * 3600},
        NextRunCase{"DailyAcrossSpringForward", centralEurope, periodic, daily, "2024-03-30 23:30:00",
                    "2024-01-01 08:00:00", nullptr, 30, 7 * 3600 + 1800},
        NextRunCase{"DailyAcrossFallBack", centralEurope, periodic, daily, "2024-10-26 09:00:00",
                    "2024-01-01 08:00:00", nullptr, 30, 24 * 3600},
        NextRunCase{"WorkingDayOnSaturdayWaitsForMonday", utc, periodic, workdays, "2024-01-06 10:00:00",
                    "2020-05-01 08:00:00", nullptr, 30, 2 * 86400 - 2 * 3600},
        NextRunCase{"WorkingDayAfterFridaysRunWaitsForMonday", utc, periodic, workdays, "2024-01-05 09:00:00",
                    "2020-05-01 08:00:00", nullptr, 30, 3 * 86400 - 3600},
        NextRunCase{"WorkingDayFinishedWithinItsMinute", utc, periodic, workdays, "2024-01-05 08:00:20",
                    "2020-05-01 08:00:00", "2024-01-05 08:00:00", 30, 3 * 86400 - 20},
        NextRunCase{"WorkingDayAheadToday", utc, periodic, workdays, "2024-01-08 06:00:00",
                    "2020-05-01 08:00:00", nullptr, 30, 2 * 3600},
        NextRunCase{"HourlyCountsToTheNextFullHour", utc, periodic, hourly, "2024-01-08 10:30:00", nullptr,
                    "2024-01-08 10:25:00", 30, 1800},
        NextRunCase{"HourlyRunOnTheHourWaitsAnHour", utc, periodic, hourly, "2024-01-08 11:00:30", nullptr,
                    "2024-01-08 11:00:00", 30, 3600 - 30},
        NextRunCase{"HourlyOverdueRunsNow", utc, periodic, hourly, "2024-01-08 13:30:00", nullptr,
                    "2024-01-08 10:25:00", 30, 0},
        NextRunCase{"HourlyNeverRunCountsFromNow", utc, periodic, hourly, "2024-01-08 10:25:00", nullptr,
                    nullptr, 30, 35 * 60},
        NextRunCase{"ContinuousWaitsItsPause", utc, continuous, 0, "2024-01-08 10:00:10", nullptr,
                    "2024-01-08 10:00:00", 30, 20},
        NextRunCase{"ContinuousOverdueRunsNow", utc, continuous, 0, "2024-01-08 10:05:00", nullptr,
                    "2024-01-08 10:00:00", 30, 0},
        NextRunCase{"ContinuousNeverRunCountsFromNow", utc, continuous, 0, "2024-01-08 10:00:00", nullptr,
                    nullptr, 30, 30},
        NextRunCase{"NeverIsMinusOne", utc, never, 0, "2024-01-08 10:00:00", "2024-01-08 10:01:00", nullptr,
                    30, -1},
        NextRunCase{"UnknownEveryIsMinusOne", utc, periodic, 3, "2024-01-08 10:00:00", "2024-01-08 10:01:00",
                    nullptr, 30, -1}),
    [](const testing::TestParamInfo<NextRunCase> &info) { return std::string(info.param.name); });

TEST(ScheduleSettingsTest, NeverRunScheduleKeepsNowAsItsLastRun)
{
    TzGuard zone(utc);
    const std::time_t now = local("2024-01-08 10:25:00");
    for (int when : {continuous, periodic}) {
        ScheduleSettings schedule;
        schedule.setWhen(when);
        schedule.setEvery(hourly);
        // secondsToNextRun is not const: with no last run it stores now as one, so later calls
        // count from this moment.
        schedule.secondsToNextRun(now);
        EXPECT_EQ(schedule.lastRunTime(), now);
        // An hour later the same schedule is due: the countdown did not move along with the clock.
        EXPECT_EQ(schedule.secondsToNextRun(now + 3600), 0);
    }
}

TEST(ScheduleSettingsTest, MarkRunSetsLastRunAndSingleRunTime)
{
    ScheduleSettings schedule;
    schedule.markRun(1'700'000'000);
    EXPECT_EQ(schedule.lastRunTime(), 1'700'000'000);
    EXPECT_EQ(schedule.startTimeOnce(), 1'700'000'000);
}

TEST(ScheduleSettingsTest, FolderOnlyWhenOneFolderIsScheduled)
{
    ScheduleSettings schedule;
    schedule.setFolder(12);
    // The folder reads -1 until the schedule's target is whatFolder, even though a folder was set.
    EXPECT_EQ(schedule.folder(), -1);
    schedule.setWhat(ScheduleSettings::whatFolder);
    EXPECT_EQ(schedule.folder(), 12);
}

TEST(ScheduleSettingsTest, MissingKeysGiveTheDefaults)
{
    TempDir dir;
    writeFile(dir / "zandrel.ini", "[Schedule]\nUnrelated=1\n");
    ScheduleSettings schedule;
    // Values set before load are replaced by the defaults where their keys are absent, so loading
    // does not merge.
    schedule.setContPause(5);
    schedule.setLastRunTime(99);
    schedule.load(dir / "zandrel.ini");
    EXPECT_EQ(schedule, ScheduleSettings{});
    EXPECT_EQ(schedule.startTimeOnce(), -1);
    EXPECT_EQ(schedule.contPause(), 30);
    EXPECT_EQ(schedule.everyUnits(), 1u);
    // The defaults for missing keys are: no single start time (-1), a 30 second pause, one unit
    // and onceDone true.
    EXPECT_TRUE(schedule.onceDone());
}

TEST(ScheduleSettingsTest, RoundTripKeepsEveryField)
{
    TempDir dir;
    ScheduleSettings schedule;
    schedule.setWhat(ScheduleSettings::whatFolder);
    schedule.setWhen(continuous);
    schedule.setEvery(workdays);
    schedule.setStartTimeOnce(1'700'000'001);
    schedule.setStartTimeEvery(1'700'000'002);
    schedule.setEveryUnits(4);
    // This value needs more than 32 bits, so a narrower store would change it on the way back.
    schedule.setFolder(5'000'000'000LL); // wider than 32 bits
    schedule.setLastRunTime(1'700'000'003);
    schedule.setOnceDone(false);
    schedule.setContPause(600);
    ASSERT_TRUE(schedule.save(dir / "zandrel.ini"));

    ScheduleSettings read;
    read.load(dir / "zandrel.ini");
    EXPECT_EQ(read, schedule);
    EXPECT_EQ(zandrel::platform::getProfileString("Schedule", "LastRunTime", "", dir / "zandrel.ini"),
              "1700000003");
}

TEST(ScheduleSettingsTest, TimesAreReadLikeTheCLibraryReadsNumbers)
{
    TempDir dir;
    // These keys are present but malformed, which is not the same as missing. As strtol does,
    // leading spaces are skipped and reading stops at the first non-digit. So 123abc gives 123,
    // and an empty or non-numeric value gives 0 rather than the default of 30.
    writeFile(dir / "zandrel.ini", "[Schedule]\nStartTimeOnce=  123abc\nLastRunTime=\nContPause=x\n");
    ScheduleSettings schedule;
    schedule.load(dir / "zandrel.ini");
    EXPECT_EQ(schedule.startTimeOnce(), 123);
    EXPECT_EQ(schedule.lastRunTime(), 0);
    EXPECT_EQ(schedule.contPause(), 0);
}

} // namespace

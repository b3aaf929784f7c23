/*
 * Reads and writes the "Schedule" section of the ini file and works out how many seconds remain
 * until the next scheduled refresh. load reads each key, with a default for a missing one, and
 * puts an out-of-range choice back to its first value. The save functions put every key into one
 * ProfileWriteBatch and commit it. secondsToNextRun dispatches on when_ and then on every_. The
 * daily cases build local calendar days with mktime through the helpers here; the continuous and
 * hourly cases may record now as the first last run.
 */
#include "engine/schedule_settings.h"

#include "platform/private_profile.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using zandrel::platform::findProfileString;
using zandrel::platform::getProfileInt;
using zandrel::platform::ProfileWriteBatch;

constexpr long long secondsPerHour = 3600;
// A daily run whose time passed less than this long ago still runs (the schedule was started a moment
// too late).
constexpr long long lateStartGrace = 60;

// A number as the C library reads one: blanks, a sign, digits; 0 when there are none.
long long readNumber(const std::filesystem::path &file, const char *key, long long missing)
{
    // A missing key gives `missing`; a key with no digits gives 0, as strtoll reads it.
    std::optional<std::string> text = findProfileString(ScheduleSettings::section, key, file);
    return text ? std::strtoll(text->c_str(), nullptr, 10) : missing;
}

std::optional<std::tm> localTime(std::time_t time)
{
    std::tm broken{};
    if (localtime_r(&time, &broken) == nullptr)
        return std::nullopt;
    return broken;
}

// The calendar day after the given one (noon, so that no daylight-saving change moves it to another day).
std::optional<std::tm> nextDay(const std::tm &day)
{
    // mktime carries a day past the month's end over, so 31 January becomes 1 February, and it
    // fills tm_wday for the working-day test; tm_isdst -1 lets it choose daylight saving.
    std::tm next = day;
    next.tm_hour = 12;
    next.tm_min = 0;
    next.tm_sec = 0;
    next.tm_mday += 1;
    next.tm_isdst = -1;
    if (std::mktime(&next) == -1)
        return std::nullopt;
    return next;
}

bool isWorkingDay(const std::tm &day)
{
    // tm_wday counts Sunday as 0, so this is Monday to Friday.
    return day.tm_wday >= 1 && day.tm_wday <= 5;
}

std::optional<std::tm> workingDayFrom(std::tm day)
{
    // Steps forward a day at a time: Saturday gives the Monday after, and a working day comes back
    // unchanged.
    while (!isWorkingDay(day)) {
        std::optional<std::tm> next = nextDay(day);
        if (!next)
            return std::nullopt;
        day = *next;
    }
    return day;
}

// The given day at the local time of day of timeOfDay; midnight when that time is not set. -1 when the
// time cannot be made.
std::time_t atTimeOfDay(const std::tm &day, std::time_t timeOfDay)
{
    std::tm at = day;
    at.tm_hour = 0;
    at.tm_min = 0;
    at.tm_sec = 0;
    // Only the local time of day of timeOfDay counts and its date is ignored; -1 (not set) or 0
    // gives midnight.
    if (timeOfDay > 0) {
        if (std::optional<std::tm> time = localTime(timeOfDay)) {
            at.tm_hour = time->tm_hour;
            at.tm_min = time->tm_min;
            at.tm_sec = time->tm_sec;
        }
    }
    at.tm_isdst = -1;
    return std::mktime(&at);
}

} // namespace

void ScheduleSettings::load(const std::filesystem::path &iniFile)
{
    what_ = getProfileInt(section, "What", whatLibrary, iniFile);
    when_ = getProfileInt(section, "When", whenOnce, iniFile);
    every_ = getProfileInt(section, "Every", everyDay, iniFile);
    everyUnits_ = static_cast<unsigned>(getProfileInt(section, "EveryUnits", 1, iniFile));
    onceDone_ = getProfileInt(section, "OnceDone", 1, iniFile) != 0;
    startTimeOnce_ = static_cast<std::time_t>(readNumber(iniFile, "StartTimeOnce", -1));
    startTimeEvery_ = static_cast<std::time_t>(readNumber(iniFile, "StartTimeEvery", -1));
    folder_ = readNumber(iniFile, "Folder", -1);
    lastRunTime_ = static_cast<std::time_t>(readNumber(iniFile, "LastRunTime", -1));
    contPause_ = static_cast<long>(readNumber(iniFile, "ContPause", 30));

    // An out-of-range value from the file falls back to the first choice of its setting.
    if (what_ < whatLibrary || what_ > whatFolder)
        what_ = whatLibrary;
    if (when_ < whenOnce || when_ > whenNever)
        when_ = whenOnce;
    if (every_ < everyDay || every_ > everyHour)
        every_ = everyDay;
}

void ScheduleSettings::save(ProfileWriteBatch &batch) const
{
    batch.writeInt(section, "What", what_);
    batch.writeInt(section, "When", when_);
    batch.writeInt(section, "Every", every_);
    batch.writeInt(section, "EveryUnits", everyUnits_);
    batch.writeInt(section, "StartTimeOnce", startTimeOnce_);
    batch.writeInt(section, "StartTimeEvery", startTimeEvery_);
    batch.writeInt(section, "Folder", folder_);
    batch.writeInt(section, "LastRunTime", lastRunTime_);
    batch.writeInt(section, "OnceDone", onceDone_ ? 1 : 0);
    batch.writeInt(section, "ContPause", contPause_);
}

bool ScheduleSettings::save(const std::filesystem::path &iniFile) const
{
    ProfileWriteBatch batch(iniFile);
    save(batch);
    return batch.commit();
}

void ScheduleSettings::markRun(std::time_t now)
{
    lastRunTime_ = now;
    startTimeOnce_ = now;
}

// Gives the seconds to wait, 0 for at once, or -1 for whenNever, an unknown choice or a time that
// cannot be made. It is not const: a continuous or hourly schedule with no run yet stores now as
// its last run.
long long ScheduleSettings::secondsToNextRun(std::time_t now)
{
    switch (when_) {
    case whenOnce:
        return std::max<long long>(0, static_cast<long long>(startTimeOnce_) - now);
    case whenPeriodically:
        break;
    case whenContinuously:
        if (lastRunTime_ == -1)
            lastRunTime_ = now;
        // Last run at 1000, a pause of 30 and now at 1010 give 20; when the run is overdue the
        // result is 0.
        return std::max<long long>(0, static_cast<long long>(lastRunTime_) + contPause_ - now);
    default:
        return -1;
    }

    switch (every_) {
    case everyDay:
        return secondsToDailyRun(now, false);
    case everyWorkingDay:
        return secondsToDailyRun(now, true);
    case everyHour: {
        if (lastRunTime_ == -1)
            lastRunTime_ = now;
        // An hour after the last run, cut back to the start of that local hour: a last run at
        // 10:20 gives 11:00, which at 10:25 is 2100 seconds away.
        std::optional<std::tm> next = localTime(static_cast<std::time_t>(lastRunTime_ + secondsPerHour));
        if (!next)
            return -1;
        next->tm_min = 0;
        next->tm_sec = 0;
        const std::time_t at = std::mktime(&*next);
        if (at == -1)
            return -1;
        return std::max<long long>(0, static_cast<long long>(at) - now);
    }
    default:
        return -1;
    }
}

long long ScheduleSettings::secondsToDailyRun(std::time_t now, bool workingDaysOnly) const
{
    std::optional<std::tm> day = localTime(now);
    // On a weekend this moves to the next working day, whose start time lies ahead.
    if (day && workingDaysOnly)
        day = workingDayFrom(*day);
    if (!day)
        return -1;
    const std::time_t at = atTimeOfDay(*day, startTimeEvery_);
    if (at == -1)
        return -1;
    // A start time of 09:00 at 08:30 gives 1800.
    const long long wait = static_cast<long long>(at) - now;
    if (wait >= 0)
        return wait;
    // Started a little late: run now, unless this day's run has already happened (a run that ended
    // within its minute would otherwise fire a second time on resume).
    const bool alreadyRun = lastRunTime_ != -1 && lastRunTime_ >= at;
    // At 09:00:40 the wait is -40, inside the 60-second grace, so the result is 0 unless a run at
    // or after 09:00 is recorded. At 09:05 the next run is 09:00 the next day, or on the next
    // working day.
    if (-wait < lateStartGrace && !alreadyRun)
        return 0;

    std::optional<std::tm> next = nextDay(*day);
    if (next && workingDaysOnly)
        next = workingDayFrom(*next);
    if (!next)
        return -1;
    const std::time_t nextAt = atTimeOfDay(*next, startTimeEvery_);
    return nextAt == -1 ? -1 : static_cast<long long>(nextAt) - now;
}

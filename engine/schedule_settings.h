#pragma once
#include "model/db/zdb_ids.h"

#include <ctime>
#include <filesystem>

namespace zandrel::platform {
class ProfileWriteBatch;
}

// When and what the schedule refreshes, kept in the "Schedule" section of "zandrel.ini". Also works out
// how long it is until the next run.
class ScheduleSettings {
public:
    // what
    static constexpr int whatLibrary = 0;
    static constexpr int whatFolder = 1;
    // when
    static constexpr int whenOnce = 0;
    static constexpr int whenPeriodically = 1;
    static constexpr int whenContinuously = 2;
    static constexpr int whenNever = 3;
    // every (for whenPeriodically)
    static constexpr int everyDay = 0;
    static constexpr int everyWorkingDay = 1;
    static constexpr int everyHour = 2;

    static constexpr const char *section = "Schedule";

    // Reads the section; missing keys give the defaults and values out of range fall back to 0.
    void load(const std::filesystem::path &iniFile);
    // Writes every key of the section in one rewrite; false when the file could not be written.
    bool save(const std::filesystem::path &iniFile) const;
    // Adds every key of the section to a batch (the preferences save all their sections at once).
    void save(zandrel::platform::ProfileWriteBatch &batch) const;

    int what() const { return what_; }
    void setWhat(int what) { what_ = what; }
    int when() const { return when_; }
    void setWhen(int when) { when_ = when; }
    int every() const { return every_; }
    void setEvery(int every) { every_ = every; }
    std::time_t startTimeOnce() const { return startTimeOnce_; }
    void setStartTimeOnce(std::time_t time) { startTimeOnce_ = time; }
    // Only the local time of day counts.
    std::time_t startTimeEvery() const { return startTimeEvery_; }
    void setStartTimeEvery(std::time_t time) { startTimeEvery_ = time; }
    unsigned everyUnits() const { return everyUnits_; }
    void setEveryUnits(unsigned units) { everyUnits_ = units; }
    // The folder to refresh, or -1 (the whole library) unless the schedule refreshes one folder.
    folder_id_t folder() const { return what_ != whatLibrary ? folder_ : -1; }
    // The stored folder, whatever what() says.
    folder_id_t storedFolder() const { return folder_; }
    void setFolder(folder_id_t folder) { folder_ = folder; }
    std::time_t lastRunTime() const { return lastRunTime_; }
    void setLastRunTime(std::time_t time) { lastRunTime_ = time; }
    bool onceDone() const { return onceDone_; }
    void setOnceDone(bool done) { onceDone_ = done; }
    // Seconds between two channels of a continuous schedule.
    long contPause() const { return contPause_; }
    void setContPause(long seconds) { contPause_ = seconds; }

    // A run has started or ended at this time.
    void markRun(std::time_t now);

    // Seconds from now to the next run: 0 run now, -1 never. An hourly or continuous schedule that has
    // never run counts from now, and keeps that time as its last run.
    long long secondsToNextRun(std::time_t now);

    bool operator==(const ScheduleSettings &) const = default;

private:
    long long secondsToDailyRun(std::time_t now, bool workingDaysOnly) const;

    int what_ = whatLibrary;
    int when_ = whenOnce;
    int every_ = everyDay;
    std::time_t startTimeOnce_ = -1;
    std::time_t startTimeEvery_ = -1;
    unsigned everyUnits_ = 1;
    folder_id_t folder_ = -1;
    std::time_t lastRunTime_ = -1;
    bool onceDone_ = true;
    long contPause_ = 30;
};

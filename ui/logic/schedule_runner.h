#pragma once
// The main window's side of the schedule: Start Schedule, the scheduler's fire and tick messages, Stop,
// and the end-of-run steps. The window owns one ScheduleRunner, gives it its message target, starts the
// refresh that fire() names, and calls refreshEnded() whenever its refresh is over by its refresh-end
// rule (ui/logic/refresh_tracker.h).
//
// A periodic or continuous schedule pauses its scheduler at each fire; the end-of-run steps (mark the
// run, store the schedule in the preferences, resume the count-down) run exactly once per fire: when the
// refresh the fire started is over, or at once when the fire started none.
#include "engine/schedule_settings.h"
#include "foundation/translation.h"
#include "platform/clock.h"
#include "platform/post_target.h"
#include "ui/logic/schedule_run.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class Prefs;
class Scheduler;
class Zdb;

// Start Schedule's answer when the schedule's folder no longer exists.
inline constexpr const char *kScheduleFolderGone = N_(
    "The schedule cannot be started: the folder it refreshes no longer exists.\n\nChoose another folder, or "
    "the entire library, with Edit Schedule in the Controls menu.");

struct ScheduleFire {
    ScheduleFireAction action = ScheduleFireAction::Nothing;
    // For RefreshFolder: the folder (-1 the whole library).
    folder_id_t folder = -1;
    // For RefreshNextChannel: the channel.
    channel_id_t channel = -1;
};

class ScheduleRunner {
public:
    // window: where the scheduler posts WM_SCHEDULE_FIRE and WM_SCHEDULE_TICK.
    ScheduleRunner(zandrel::platform::PostTarget window, Prefs &prefs,
                   const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance());
    ~ScheduleRunner();
    ScheduleRunner(const ScheduleRunner &) = delete;
    ScheduleRunner &operator=(const ScheduleRunner &) = delete;

    // Start Schedule with the preferences' schedule. A continuous schedule takes the channels of its
    // folder (every channel of the library for -1) in ascending order; periodic and continuous schedules
    // record the start as their last run. False when the scheduler could not be started.
    bool start(Zdb &db);
    // Why Start Schedule cannot start the preferences' schedule, in the user's words: the folder it
    // refreshes has been deleted since the schedule was edited. Nothing when it can start.
    std::optional<std::string> startRefusal(Zdb &db) const;
    // Stop: the scheduler ends and is deleted; the refresh it started gets no end-of-run steps.
    void stop();
    // A scheduler exists and counts down or waits for its refresh.
    bool isRunning() const;

    // WM_SCHEDULE_FIRE: what to refresh now. When it is nothing (a continuous schedule without
    // channels), the end-of-run steps have already run.
    ScheduleFire fire();
    // WM_SCHEDULE_TICK: the seconds to the next run (-1 never).
    void tick(long long seconds) { secondsToNextRun_ = seconds; }
    long long secondsToNextRun() const { return secondsToNextRun_; }

    // The window's refresh is over. True when the end-of-run steps of a fire ran now.
    bool refreshEnded();

    // The channels a continuous schedule walks.
    const ScheduleQueue &queue() const { return queue_; }
    // How long the scheduler waits between two ticks (tests shorten it).
    void setTickInterval(std::chrono::milliseconds interval) { tickInterval_ = interval; }

private:
    bool startScheduler();
    void endOfRunSteps();

    zandrel::platform::PostTarget window_;
    Prefs &prefs_;
    const zandrel::platform::Clock &clock_;
    std::unique_ptr<Scheduler> scheduler_;
    ScheduleQueue queue_;
    ScheduledRun run_;
    long long secondsToNextRun_ = -1;
    std::optional<std::chrono::milliseconds> tickInterval_;
};

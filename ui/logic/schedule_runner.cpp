/*
 * Drives the schedule from the main window. start reads the preferences' schedule, fills the queue
 * for a continuous one, records the start, and makes a Scheduler that posts fire and tick messages
 * to the window. fire turns the scheduler's own schedule into a ScheduleFire and arms run_.
 * refreshEnded then runs endOfRunSteps once per armed fire: it marks the run, stores the schedule
 * and resumes the count-down. stop deletes the scheduler and clears the queue, the waiting run and
 * the count-down, so later fire and refreshEnded calls do nothing.
 */
#include "ui/logic/schedule_runner.h"

#include "engine/prefs.h"
#include "engine/scheduler.h"
#include "foundation/log_file.h"
#include "foundation/translation.h"
#include "model/db/zdb.h"

#include <new>

ScheduleRunner::ScheduleRunner(zandrel::platform::PostTarget window, Prefs &prefs,
                               const zandrel::platform::Clock &clock)
    : window_(std::move(window)), prefs_(prefs), clock_(clock)
{
}

ScheduleRunner::~ScheduleRunner() = default;

bool ScheduleRunner::start(Zdb &db)
{
    ScheduleSettings schedule = prefs_.schedule();
    switch (schedule.when()) {
    case ScheduleSettings::whenPeriodically:
        // The start is stored as the last run before the scheduler is made, so startScheduler
        // builds it from the schedule with that run.
        schedule.markRun(clock_.now());
        prefs_.setSchedule(schedule);
        break;
    case ScheduleSettings::whenContinuously: {
        // The whole library is every channel, also those in no folder.
        channel_ids_t channels;
        if (schedule.folder() == -1)
            db.get_all_channels(channels);
        else
            db.get_channels(schedule.folder(), channels);
        queue_.fill(channels);
        schedule.markRun(clock_.now());
        prefs_.setSchedule(schedule);
        break;
    }
    default:
        break;
    }
    return startScheduler();
}

std::optional<std::string> ScheduleRunner::startRefusal(Zdb &db) const
{
    const folder_id_t folder = prefs_.schedule().folder();
    ZdbFolder record;
    if (folder != -1 && !db.get_folder(folder, record))
        return translate(kScheduleFolderGone);
    return std::nullopt;
}

bool ScheduleRunner::startScheduler()
{
    // A scheduler that is still counting is kept as it is; starting again does not make a new one.
    if (isRunning())
        return true;
    try {
        // A scheduler that ended by itself (a single run) is made again, so that it counts with the
        // schedule as the preferences hold it now.
        scheduler_ = std::make_unique<Scheduler>(window_, WM_SCHEDULE_FIRE, WM_SCHEDULE_TICK,
                                                 prefs_.schedule(), clock_);
        if (tickInterval_)
            scheduler_->setTickInterval(*tickInterval_);
        // A new scheduler has had no fire yet, so a run still waiting from an older one is
        // dropped.
        run_.cancel();
        return scheduler_->start();
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void ScheduleRunner::stop()
{
    scheduler_.reset();
    run_.cancel();
    queue_.clear();
    secondsToNextRun_ = -1;
}

bool ScheduleRunner::isRunning() const
{
    return scheduler_ && scheduler_->isRunning();
}

ScheduleFire ScheduleRunner::fire()
{
    ScheduleFire fire;
    if (!scheduler_)
        return fire; // a fire posted before Stop
    // The scheduler's own copy decides: it is the one that paused, and the one to resume.
    const ScheduleSettings schedule = scheduler_->getSchedule();
    fire.action = scheduleFireAction(schedule.when());
    switch (fire.action) {
    case ScheduleFireAction::RefreshFolder:
        fire.folder = schedule.folder();
        break;
    case ScheduleFireAction::RefreshNextChannel:
        if (std::optional<channel_id_t> next = queue_.takeNext())
            fire.channel = *next;
        else
            fire.action = ScheduleFireAction::Nothing;
        break;
    case ScheduleFireAction::Nothing:
        break;
    }
    run_.fired(schedule.when());
    // For a periodic or continuous schedule the steps run here at once. For a single run, run_ was
    // not armed, so nothing runs.
    if (fire.action == ScheduleFireAction::Nothing)
        refreshEnded(); // nothing was started: the run is over now
    return fire;
}

bool ScheduleRunner::refreshEnded()
{
    if (!run_.refreshEnded() || !scheduler_)
        return false;
    endOfRunSteps();
    return true;
}

void ScheduleRunner::endOfRunSteps()
{
    scheduler_->markRun();
    // A failed store is only logged; the scheduler still resumes.
    if (!prefs_.setSchedule(scheduler_->getSchedule())) {
        if (LogFile *log = LogFile::instance())
            log->logError("%s", "The schedule's last run could not be stored");
    }
    scheduler_->resume();
}

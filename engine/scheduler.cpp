/*
 * Runs the countdown thread that Scheduler declares. start() launches run(), which reads the
 * schedule under the mutex once per tick interval and posts the seconds left, then marks the run
 * and posts the fire message. A periodic or continuous schedule then sets state_ to Paused, and
 * the thread idles until resume() marks the run and sets Counting again; any other schedule ends
 * the thread. stop() sets the stop event, joins the thread, and resets the event so start() can
 * run again.
 */
#include "engine/scheduler.h"

Scheduler::Scheduler(zandrel::platform::PostTarget target, std::uint32_t fireMessage,
                     std::uint32_t tickMessage, const ScheduleSettings &schedule,
                     const zandrel::platform::Clock &clock)
    : target_(std::move(target)), fireMessage_(fireMessage), tickMessage_(tickMessage), clock_(clock),
      schedule_(schedule)
{
}

Scheduler::~Scheduler()
{
    stop();
}

bool Scheduler::start()
{
    if (isRunning())
        return true;
    // After a single run ends, running_ is false but the thread is still joinable; assigning a new
    // std::thread over a joinable one would terminate the process.
    if (thread_.joinable())
        thread_.join();
    stopEvent_.reset();
    {
        std::lock_guard lock(mutex_);
        state_ = State::Counting;
    }
    // Set before the launch so that isRunning() is already true when start() returns.
    running_ = true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        running_ = false;
        return false;
    }
    return true;
}

void Scheduler::stop()
{
    stopEvent_.set();
    if (thread_.joinable())
        thread_.join();
    stopEvent_.reset();
}

bool Scheduler::isRunning() const
{
    return running_;
}

ScheduleSettings Scheduler::getSchedule() const
{
    std::lock_guard lock(mutex_);
    return schedule_;
}

void Scheduler::markRun()
{
    std::lock_guard lock(mutex_);
    schedule_.markRun(clock_.now());
}

void Scheduler::resume()
{
    std::lock_guard lock(mutex_);
    schedule_.markRun(clock_.now());
    state_ = State::Counting;
}

long long Scheduler::secondsToNextRun()
{
    std::lock_guard lock(mutex_);
    return schedule_.secondsToNextRun(clock_.now());
}

void Scheduler::post(std::uint32_t message, long long value) const
{
    if (message != 0)
        target_.post(message, 0, value);
}

void Scheduler::run()
{
    while (!stopEvent_.isSet()) {
        State state;
        {
            std::lock_guard lock(mutex_);
            state = state_;
        }
        if (state == State::Paused) {
            stopEvent_.wait(tickInterval_.load());
            continue;
        }

        long long seconds = secondsToNextRun();
        // The loop ends when the seconds reach 0 or the stop event is set; -1 (never) keeps it
        // ticking.
        while (seconds != 0 && !stopEvent_.wait(tickInterval_.load())) {
            seconds = secondsToNextRun();
            post(tickMessage_, seconds);
        }
        if (stopEvent_.isSet())
            break;

        bool again;
        {
            std::lock_guard lock(mutex_);
            schedule_.markRun(clock_.now());
            const int when = schedule_.when();
            again = when == ScheduleSettings::whenPeriodically || when == ScheduleSettings::whenContinuously;
            if (again)
                state_ = State::Paused;
        }
        post(fireMessage_, 0);
        if (!again)
            break;
    }
    // The thread stays joinable until start() or stop() joins it.
    running_ = false;
}

#pragma once
#include "engine/schedule_settings.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/post_target.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

// Posted by the scheduler's thread to the main frame.
inline constexpr std::uint32_t WM_SCHEDULE_FIRE = zandrel::platform::kMessageApp + 4; // run now
inline constexpr std::uint32_t WM_SCHEDULE_TICK = zandrel::platform::kMessageApp + 5; // lParam: seconds left

// Counts down to the next scheduled refresh on a thread of its own: posts the seconds left (-1 never) to
// its target every second and a fire message when the time has come. A periodic or continuous schedule
// then pauses until resume() (called when the refresh has finished); a single run ends the thread.
class Scheduler {
public:
    Scheduler(zandrel::platform::PostTarget target, std::uint32_t fireMessage, std::uint32_t tickMessage,
              const ScheduleSettings &schedule,
              const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance());
    ~Scheduler();
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    // Starts the thread (again, after a single run has ended it); true when it runs.
    bool start();
    // Ends the thread and waits for it.
    void stop();
    bool isRunning() const;

    ScheduleSettings getSchedule() const;
    // A run has happened now.
    void markRun();
    // The refresh caused by a fire has finished: mark the run and count down again.
    void resume();

    // How long the thread waits between two ticks; tests shorten it.
    void setTickInterval(std::chrono::milliseconds interval) { tickInterval_ = interval; }

private:
    enum class State { Counting, Paused };

    void run();
    long long secondsToNextRun();
    void post(std::uint32_t message, long long value) const;

    zandrel::platform::PostTarget target_;
    std::uint32_t fireMessage_;
    std::uint32_t tickMessage_;
    const zandrel::platform::Clock &clock_;
    std::atomic<std::chrono::milliseconds> tickInterval_{std::chrono::seconds(1)};

    mutable std::mutex mutex_; // guards schedule_ and state_
    ScheduleSettings schedule_;
    State state_ = State::Counting;

    zandrel::platform::ManualResetEvent stopEvent_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

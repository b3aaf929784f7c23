#pragma once
// "What time is it": code that needs the current time takes a Clock, so that tests can set it.

#include <atomic>
#include <ctime>

namespace zandrel::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the epoch (UTC); time_t is 64-bit.
    virtual std::time_t now() const = 0;
};

// The system's wall clock.
class SystemClock : public Clock {
public:
    std::time_t now() const override;
    // One shared instance for code that is handed no other clock.
    static SystemClock &instance();
};

// A clock that stands still until told otherwise; thread-safe.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::time_t start = 0) : now_(start) {}
    std::time_t now() const override { return now_.load(); }
    void set(std::time_t when) { now_.store(when); }
    void advance(std::time_t seconds) { now_.fetch_add(seconds); }

private:
    std::atomic<std::time_t> now_;
};

} // namespace zandrel::platform

#include "platform/clock.h"

#include <chrono>

namespace zandrel::platform {

static_assert(sizeof(std::time_t) >= 8, "time_t must be 64-bit");

std::time_t SystemClock::now() const
{
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

SystemClock &SystemClock::instance()
{
    // Never destroyed: workers ask it the time until the process ends.
    static SystemClock *const clock = new SystemClock;
    return *clock;
}

} // namespace zandrel::platform

#pragma once
// Runs the toolkit's events in a display test until a condition holds: timers, queued events and the
// deletion of closed windows, as the program's main loop would.
#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>

namespace zandrel::test {

template <class Condition>
bool pumpUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxMilliSleep(5);
        wxYield();
        wxTheApp->ProcessIdle();
    }
    return true;
}

inline void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

} // namespace zandrel::test

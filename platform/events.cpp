#include "platform/events.h"

namespace zandrel::platform {

namespace {

// Waits on the condition until ready() holds or the time-out (measured on the steady clock) ran out.
template <class Ready>
bool waitUntilReady(std::condition_variable &changed, std::unique_lock<std::mutex> &lock,
                    std::optional<std::chrono::milliseconds> timeout, Ready ready)
{
    if (!timeout) {
        changed.wait(lock, ready);
        return true;
    }
    if (*timeout <= std::chrono::milliseconds::zero())
        return ready();
    return changed.wait_for(lock, *timeout, ready);
}

} // namespace

void ManualResetEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::reset()
{
    // Resetting a reset event (every queued job does) changes nothing and takes no lock.
    if (!set_.load())
        return;
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::isSet() const
{
    // Asked by every running transfer again and again: read without the lock.
    return set_.load();
}

bool ManualResetEvent::wait(std::optional<std::chrono::milliseconds> timeout) const
{
    std::unique_lock lock(mutex_);
    return waitUntilReady(changed_, lock, timeout, [this] { return set_.load(); });
}

void AutoResetEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_one();
}

void AutoResetEvent::reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool AutoResetEvent::isSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

bool AutoResetEvent::wait(std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(mutex_);
    if (!waitUntilReady(changed_, lock, timeout, [this] { return set_; }))
        return false;
    set_ = false;
    return true;
}

} // namespace zandrel::platform

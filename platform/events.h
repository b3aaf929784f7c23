#pragma once
// Events that threads wait on: the stand-in for Win32 event objects. A manual-reset event stays set
// until reset and releases every waiter; an auto-reset event releases exactly one waiter per set() and
// resets itself as it does so (a set() with nobody waiting stays set until the next wait). Both are
// thread-safe; share them between threads with std::shared_ptr.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zandrel::platform {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    ManualResetEvent(const ManualResetEvent &) = delete;
    ManualResetEvent &operator=(const ManualResetEvent &) = delete;

    void set();
    void reset();
    bool isSet() const;
    // Waits until the event is set; true when it is, false when the time-out ran out first. A time-out
    // of zero only tests the state. Without a time-out it waits as long as it takes.
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    // Changed under the lock (so that a waiter never misses it), read without it.
    std::atomic<bool> set_;
};

class AutoResetEvent {
public:
    explicit AutoResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    AutoResetEvent(const AutoResetEvent &) = delete;
    AutoResetEvent &operator=(const AutoResetEvent &) = delete;

    void set();
    void reset();
    // Looks at the state without taking it.
    bool isSet() const;
    // Waits until the event is set and takes it (the event is reset for everybody else); true when it
    // was taken, false when the time-out ran out first. A time-out of zero takes it only when set.
    bool wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

} // namespace zandrel::platform

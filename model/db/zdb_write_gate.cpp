#include "model/db/zdb_write_gate.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// How long a waiter that is not first in line sleeps before it looks again (so that Stop and the waiting
// limit are noticed, and a lost wake-up costs no more than this).
constexpr std::chrono::milliseconds safety_step{50};
// After a foreground waiter is woken, fresh background writers let it take the lock for this long.
constexpr std::chrono::milliseconds foreground_hold{2};
// SQLite's own checkpoint threshold, for files without a checkpointer.
constexpr int default_checkpoint_frames = 1000;

bool goes_before(const ZdbWriteGate::Waiter *a, const ZdbWriteGate::Waiter *b)
{
    if (a->foreground != b->foreground) {
        return a->foreground;
    }
    return a->ticket < b->ticket;
}

} // namespace

ZdbWriteGate &ZdbWriteGate::for_path(const std::string &path)
{
    static std::mutex mutex;
    // Never destroyed: connections may close while the process exits.
    static auto *gates = new std::map<std::string, std::unique_ptr<ZdbWriteGate>>();
    std::lock_guard guard(mutex);
    std::unique_ptr<ZdbWriteGate> &gate = (*gates)[path];
    if (!gate) {
        gate = std::make_unique<ZdbWriteGate>();
    }
    return *gate;
}

void ZdbWriteGate::enqueue(Waiter &waiter)
{
    line_.insert(std::upper_bound(line_.begin(), line_.end(), &waiter, goes_before), &waiter);
    waiter.queued = true;
    if (waiter.foreground) {
        ++foreground_waiting_;
    }
}

void ZdbWriteGate::dequeue(Waiter &waiter)
{
    if (!waiter.queued) {
        return;
    }
    const bool was_first = line_.front() == &waiter;
    line_.erase(std::find(line_.begin(), line_.end(), &waiter));
    waiter.queued = false;
    if (waiter.foreground && --foreground_waiting_ == 0) {
        foreground_gone_.notify_all();
    }
    // The next in line now waits with the short step.
    if (was_first) {
        notify_first();
    }
}

void ZdbWriteGate::notify_first()
{
    if (!line_.empty()) {
        line_.front()->woken_cv.notify_one();
    }
}

void ZdbWriteGate::begin_wait(Waiter &waiter)
{
    std::lock_guard lock(mutex_);
    waiter.ticket = next_ticket_++;
}

bool ZdbWriteGate::wait_turn(Waiter &waiter, bool foreground, std::chrono::microseconds short_step)
{
    std::unique_lock lock(mutex_);
    waiter.foreground = foreground;
    waiter.woken = false;
    enqueue(waiter);
    const Clock::time_point start = Clock::now();
    for (;;) {
        if (waiter.woken) {
            // The one who woke it took it out of line.
            waiter.woken = false;
            return true;
        }
        const bool first = line_.front() == &waiter;
        const Clock::time_point now = Clock::now();
        const Clock::time_point deadline = start + (first ? std::chrono::duration_cast<Clock::duration>(short_step)
                                                          : std::chrono::duration_cast<Clock::duration>(safety_step));
        // A background waiter never tries while a foreground one is waiting or was just woken.
        const bool stand_back = !foreground && (foreground_waiting_ > 0 || now < foreground_until_);
        if (now >= deadline && !stand_back) {
            if (foreground) {
                foreground_until_ = now + foreground_hold;
            }
            dequeue(waiter);
            return false;
        }
        waiter.woken_cv.wait_until(lock, stand_back ? std::max(deadline, now + foreground_hold) : deadline);
    }
}

void ZdbWriteGate::leave(Waiter &waiter)
{
    std::lock_guard lock(mutex_);
    dequeue(waiter);
}

void ZdbWriteGate::released()
{
    std::lock_guard lock(mutex_);
    if (line_.empty()) {
        return;
    }
    Waiter *first = line_.front();
    first->woken = true;
    if (first->foreground) {
        foreground_until_ = Clock::now() + foreground_hold;
    }
    first->woken_cv.notify_one();
    dequeue(*first);
}

void ZdbWriteGate::yield_to_foreground(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    const Clock::time_point until = Clock::now() + limit;
    // Only while a foreground connection waits, or was just woken and is about to take the lock. Rare (a
    // click during a refresh), so the few background writers about to begin simply look again shortly.
    while ((foreground_waiting_ > 0 || Clock::now() < foreground_until_) && Clock::now() < until) {
        const Clock::time_point next = std::min(until, std::max(foreground_until_, Clock::now() + foreground_hold));
        foreground_gone_.wait_until(lock, next);
    }
}

bool ZdbWriteGate::committed(int frames)
{
    std::lock_guard lock(mutex_);
    if (checkpoint_signal_) {
        if (frames >= checkpoint_threshold_) {
            checkpoint_signal_(frames);
        }
        return false;
    }
    return frames >= default_checkpoint_frames;
}

void ZdbWriteGate::attach_checkpointer(CheckpointSignal signal, int threshold_frames)
{
    std::lock_guard lock(mutex_);
    checkpoint_signal_ = std::move(signal);
    checkpoint_threshold_ = threshold_frames;
}

void ZdbWriteGate::detach_checkpointer()
{
    std::lock_guard lock(mutex_);
    checkpoint_signal_ = nullptr;
}

bool ZdbWriteGate::has_checkpointer()
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(checkpoint_signal_);
}

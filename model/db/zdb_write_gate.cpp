#include "model/db/zdb_write_gate.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// How long a waiter that is not first in line sleeps before it looks again (so that Stop and the waiting
// limit are noticed, and a lost wake-up costs no more than this).
constexpr std::chrono::milliseconds safety_step{50};
// A try at the lock takes microseconds; one that has not come back after this took the lock. Generous: on
// a busy machine (or under a sanitizer) a try that was only slow must not lose its place in line.
constexpr std::chrono::milliseconds try_finished_after{100};
// How often a background writer about to begin looks whether the foreground one has had its turn.
constexpr std::chrono::milliseconds foreground_poll{2};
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
    waiter.trying = false;
    waiter.woken = false;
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

void ZdbWriteGate::drop_finished_tries(Clock::time_point now)
{
    std::vector<Waiter *> finished;
    for (Waiter *waiter : line_) {
        if (waiter->trying && now - waiter->trying_since >= try_finished_after) {
            finished.push_back(waiter);
        }
    }
    for (Waiter *waiter : finished) {
        dequeue(*waiter);
    }
}

void ZdbWriteGate::begin_wait(Waiter &waiter)
{
    std::lock_guard lock(mutex_);
    // A place left from an earlier wait (its statement took the lock and wrote nothing) is given up.
    dequeue(waiter);
    waiter.ticket = next_ticket_++;
}

ZdbWriteGate::Turn ZdbWriteGate::wait_turn(Waiter &waiter, bool foreground,
                                           std::chrono::microseconds short_step,
                                           const std::function<bool()> &give_up)
{
    std::unique_lock lock(mutex_);
    if (waiter.queued && waiter.foreground != foreground) {
        dequeue(waiter);
    }
    waiter.foreground = foreground;
    if (!waiter.queued) {
        enqueue(waiter);
    }
    waiter.trying = false;
    Clock::time_point start = Clock::now();
    const auto short_wait = std::chrono::duration_cast<Clock::duration>(short_step);
    for (;;) {
        const Clock::time_point now = Clock::now();
        drop_finished_tries(now);
        if (waiter.woken) {
            waiter.woken = false;
            waiter.trying = true;
            waiter.trying_since = now;
            return Turn::woken;
        }
        const bool first = line_.front() == &waiter;
        const Clock::time_point deadline = start + (first ? short_wait : Clock::duration(safety_step));
        // A background waiter never tries while a foreground one is in line.
        const bool stand_back = !foreground && foreground_waiting_ > 0;
        if (now >= deadline) {
            if (first && !stand_back) {
                // The first in line looks again itself: a lock of another process, or a holder that ended
                // without a word.
                waiter.trying = true;
                waiter.trying_since = now;
                return Turn::look_again;
            }
            // The others never try out of turn (one that did could slip ahead of those before it); they only
            // ask now and then whether to give up (Stop, the waiting limit).
            lock.unlock();
            const bool gave_up = give_up && give_up();
            lock.lock();
            if (gave_up) {
                return Turn::gave_up;
            }
            start = Clock::now();
            continue;
        }
        waiter.woken_cv.wait_until(lock, stand_back ? std::max(deadline, now + safety_step) : deadline);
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
    drop_finished_tries(Clock::now());
    if (line_.empty()) {
        return;
    }
    // The first in line is told; when it is trying right now, it tries again at once if that try fails.
    Waiter *first = line_.front();
    first->woken = true;
    if (!first->trying) {
        first->woken_cv.notify_one();
    }
}

void ZdbWriteGate::yield_to_foreground(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    if (foreground_waiting_ == 0) {
        return;
    }
    // Rare (a click during a refresh): the few background writers about to begin look again shortly.
    const Clock::time_point until = Clock::now() + limit;
    for (Clock::time_point now = Clock::now(); foreground_waiting_ > 0 && now < until; now = Clock::now()) {
        drop_finished_tries(now);
        foreground_gone_.wait_until(lock, std::min(until, now + foreground_poll));
    }
}

std::uint64_t ZdbWriteGate::next_counts_sequence()
{
    std::lock_guard lock(mutex_);
    return ++counts_sequence_;
}

void ZdbWriteGate::counts_committed(std::uint64_t sequence)
{
    std::lock_guard lock(mutex_);
    committed_counts_sequence_ = std::max(committed_counts_sequence_, sequence);
}

std::uint64_t ZdbWriteGate::committed_counts_sequence()
{
    std::lock_guard lock(mutex_);
    return committed_counts_sequence_;
}

bool ZdbWriteGate::committed(int frames)
{
    std::lock_guard lock(mutex_);
    if (!checkpointers_.empty()) {
        const Checkpointer &last = checkpointers_.back();
        if (frames >= last.threshold_frames) {
            last.signal(frames);
        }
        return false;
    }
    return frames >= default_checkpoint_frames;
}

std::uint64_t ZdbWriteGate::attach_checkpointer(CheckpointSignal signal, int threshold_frames)
{
    std::lock_guard lock(mutex_);
    checkpointers_.push_back({++next_checkpointer_, std::move(signal), threshold_frames});
    return checkpointers_.back().id;
}

void ZdbWriteGate::detach_checkpointer(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    std::erase_if(checkpointers_, [id](const Checkpointer &kept) { return kept.id == id; });
}

bool ZdbWriteGate::has_checkpointer()
{
    std::lock_guard lock(mutex_);
    return !checkpointers_.empty();
}

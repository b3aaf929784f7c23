/*
 * Keeps one count of leased bytes under a mutex and lets threads block until their raise fits. A
 * Lease takes a rising ticket from open() when made, moves between sizes through hold(), which
 * grows with raise() and shrinks with lower(), and gives everything back through close() when
 * destroyed. Because tickets only rise, the first entry of the ordered set is the oldest open
 * lease. Every give-back wakes all waiters, and a waiter also wakes every 50 ms to ask its cancel
 * check.
 */
#include "engine/byte_budget.h"

#include <algorithm>
#include <chrono>

namespace zandrel {

namespace {

// A waiting raise asks its cancel check this often.
constexpr std::chrono::milliseconds cancelPoll{50};

} // namespace

ByteBudget::ByteBudget(std::uint64_t limit) : limit_(limit)
{
}

std::uint64_t ByteBudget::inUse() const
{
    std::lock_guard lock(mutex_);
    return inUse_;
}

std::uint64_t ByteBudget::peak() const
{
    std::lock_guard lock(mutex_);
    return peak_;
}

std::uint64_t ByteBudget::open()
{
    std::lock_guard lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    leases_.insert(ticket);
    return ticket;
}

void ByteBudget::close(std::uint64_t ticket, std::uint64_t held)
{
    {
        std::lock_guard lock(mutex_);
        inUse_ -= held;
        leases_.erase(ticket);
    }
    // The next oldest may now go beyond the limit, and the bytes may let others in.
    returned_.notify_all();
}

bool ByteBudget::raise(std::uint64_t ticket, std::uint64_t from, std::uint64_t to,
                       const std::function<bool()> &cancelled)
{
    const std::uint64_t more = to - from;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Example: with limit 100 and 90 in use, a younger lease asking 20 more waits, while the
        // oldest asking the same passes and leaves 110 in use.
        const bool oldest = !leases_.empty() && *leases_.begin() == ticket;
        if (oldest || inUse_ + more <= limit_)
            break;
        if (cancelled && cancelled())
            return false;
        returned_.wait_for(lock, cancelPoll);
    }
    inUse_ += more;
    if (inUse_ > peak_)
        peak_ = inUse_;
    return true;
}

void ByteBudget::lower(std::uint64_t from, std::uint64_t to)
{
    {
        std::lock_guard lock(mutex_);
        inUse_ -= from - to;
    }
    returned_.notify_all();
}

ByteBudget::Lease::Lease(ByteBudget &budget) : budget_(budget), ticket_(budget.open())
{
}

ByteBudget::Lease::~Lease()
{
    budget_.close(ticket_, held_);
}

bool ByteBudget::Lease::hold(std::uint64_t bytes, const std::function<bool()> &cancelled)
{
    if (bytes < held_)
        budget_.lower(held_, bytes);
    else if (bytes > held_ && !budget_.raise(ticket_, held_, bytes, cancelled))
        return false;
    held_ = bytes;
    most_ = std::max(most_, bytes);
    return true;
}

} // namespace zandrel

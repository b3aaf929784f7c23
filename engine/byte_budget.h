#pragma once
// The bytes the pool's jobs may hold at once for the documents they download and parse, so that ten
// workers on ten large documents cannot take the machine's memory between them.
//
// Each job holds a lease and raises it before it takes more memory (a body that grows, a document about
// to be parsed). A raise that does not fit waits until other jobs give bytes back; it never fails. The
// oldest lease (the first opened of those still open) is always granted what it asks for,
// also beyond the limit, so that the jobs never wait for each other in a circle: the bytes in use stay
// under the limit plus what one job needs.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace zandrel {

class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t limit);
    ByteBudget(const ByteBudget &) = delete;
    ByteBudget &operator=(const ByteBudget &) = delete;

    class Lease {
    public:
        explicit Lease(ByteBudget &budget);
        // Gives back what it holds.
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;

        // Holds `bytes` from now on. Less than held gives the difference back at once; more waits until it
        // fits or this lease is the oldest. False when `cancelled` answered true while it waited (the
        // lease then holds what it held before).
        bool hold(std::uint64_t bytes, const std::function<bool()> &cancelled = {});
        std::uint64_t held() const { return held_; }
        // The most it held at once.
        std::uint64_t mostHeld() const { return most_; }

    private:
        ByteBudget &budget_;
        std::uint64_t ticket_;
        std::uint64_t held_ = 0;
        std::uint64_t most_ = 0;
    };

    std::uint64_t limit() const { return limit_; }
    std::uint64_t inUse() const;
    // The most that was in use at once since the budget was made.
    std::uint64_t peak() const;

private:
    friend class Lease;

    std::uint64_t open();
    void close(std::uint64_t ticket, std::uint64_t held);
    bool raise(std::uint64_t ticket, std::uint64_t from, std::uint64_t to,
               const std::function<bool()> &cancelled);
    void lower(std::uint64_t from, std::uint64_t to);

    const std::uint64_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::set<std::uint64_t> leases_; // tickets of the open leases, oldest first
    std::uint64_t nextTicket_ = 0;
    std::uint64_t inUse_ = 0;
    std::uint64_t peak_ = 0;
};

} // namespace zandrel

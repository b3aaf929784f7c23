#pragma once
#include "engine/byte_budget.h"
#include "engine/cancel_token.h"
#include "engine/job_base.h"
#include "platform/post_target.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zandrel {

// Runs jobs on a fixed set of worker threads, in the order they were queued. Hands out job ids, keeps
// every queued or running job alive until it has run, cancels jobs by generation, and posts the number of
// queued and running jobs to a target after every change.
//
// Cancelling: every job is queued in the current generation, and cancelAll() cancels that generation for
// good and starts the next one. So Stop cancels every job queued before it, running or waiting, and no
// later queue() makes them run again; a job queued after Stop belongs to the new generation and runs
// uncancelled. A thread that queues on behalf of an earlier request (the refresh thread) passes the
// generation it started in, so that what it queues after a Stop is cancelled too.
//
// Memory: the jobs share one budget of bytes for the documents they download and parse (ByteBudget); a
// job over budget waits its turn.
//
// Order of what a target sees: counts arrive in the order the pool's job set changed (they are posted under
// the pool's lock), and a job's own delivery always arrives before the count that no longer includes it,
// so a count of 0 comes after every delivery. A target's receiver must therefore not call into the pool
// from its deliver().
class ThreadPool {
public:
    static constexpr int defaultWorkerCount = 10;
    // The registered message the main frame receives job counts with.
    static constexpr const char *notifyMessageName = "ZandrelThreadPoolMsg";
    // How long shutdown() waits for running jobs before it leaves them to finish on their own. Cancelled
    // jobs end within about a second (a transfer notices within one progress call, a database wait within
    // one step), so the wait is short: a closing window is not held for long by one that does not.
    static constexpr std::chrono::seconds defaultShutdownWait{3};
    // Bytes of documents in flight, all jobs together: room for one document at the per-transfer cap
    // (16 MB) with its cost, or for many ordinary feeds at once (bench/memory_budget_bench).
    static constexpr std::uint64_t defaultByteBudget = 192ull << 20;

    // The program's pool, created (with its workers) on first use. Throws std::runtime_error when the
    // workers cannot be started.
    static ThreadPool &instance();

    // A pool of its own; the program uses instance().
    explicit ThreadPool(int workerCount = defaultWorkerCount, std::uint64_t byteBudget = defaultByteBudget);
    // Shuts down when that has not been done yet.
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Where job counts go (lParam: the number of queued and running jobs).
    void setNotifyTarget(platform::PostTarget target, std::uint32_t messageId);

    // Takes the job, gives it its id and the current generation, and queues it. After beginShutdown() the
    // job is dropped unrun.
    std::uint32_t queue(std::unique_ptr<JobBase> job);
    // The same in a given generation (one that currentGeneration() gave earlier).
    std::uint32_t queue(std::unique_ptr<JobBase> job, std::shared_ptr<const CancelToken> generation);
    // The generation jobs are queued in now.
    std::shared_ptr<const CancelToken> currentGeneration() const;

    // Jobs queued a little at a time. A caller with many jobs to queue reserves them first: the count
    // includes them from then on (what a target sees is the same as if they had all been queued at once),
    // and they are queued with queueReserved() as room appears (waitForRoom), so that what waits in the
    // pool is a few hundred jobs, not the whole library's. What the caller does not queue in the end it
    // releases. A shutdown drops every reservation.
    void reserve(std::size_t jobs);
    // queue() for a reserved job: the count does not change.
    std::uint32_t queueReserved(std::unique_ptr<JobBase> job, std::shared_ptr<const CancelToken> generation);
    void release(std::size_t jobs);
    // Waits while queueAheadLimit jobs are waiting to run, until half of them have started, the pool shuts
    // down, or `atMost` has passed. True when the caller may queue now: there is room, or the pool shuts
    // down (and drops what is queued).
    bool waitForRoom(std::chrono::milliseconds atMost);
    static constexpr std::size_t queueAheadLimit = 256;

    // Stop: every job queued so far is cancelled, for good; jobs queued from now on are not.
    void cancelAll();

    // Queued, reserved and running jobs.
    std::size_t jobCount() const;

    ByteBudget &byteBudget();

    // The program closes: every job is cancelled, also those that look only at the shutdown, the jobs
    // still waiting are dropped unrun, and jobs queued from now on are dropped. The running ones go on to
    // their end; jobCount() tells when they have. Returns at once.
    void beginShutdown();
    // beginShutdown(), then ends the workers and waits up to `wait` for the running jobs to return. A worker
    // still busy after that is left to finish on its own (abandonedWorkers() counts it); everything it
    // uses of the pool stays alive until it has. True when every worker has ended.
    bool shutdown(std::chrono::milliseconds wait = defaultShutdownWait);

    // Workers of any pool of the process that a shutdown left running and that have not ended yet. While
    // there are any, the process must not free what jobs use (the log, the XML parser's globals).
    static int abandonedWorkers();

private:
    struct State;
    static void work(const std::shared_ptr<State> &state);
    std::uint32_t queueJob(std::unique_ptr<JobBase> job, std::shared_ptr<const CancelToken> generation,
                           bool reserved);

    std::shared_ptr<State> state_;
};

} // namespace zandrel

#pragma once
#include "engine/job_base.h"
#include "platform/post_target.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zandrel {

// Runs jobs on a fixed set of worker threads, in the order they were queued. Hands out job ids, keeps
// every queued or running job alive until it has run, cancels all jobs through one event, and posts the
// number of queued and running jobs to a target after every change.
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
    static constexpr std::chrono::seconds defaultShutdownWait{36};

    // The program's pool, created (with its workers) on first use. Throws std::runtime_error when the
    // workers cannot be started.
    static ThreadPool &instance();

    // A pool of its own; the program uses instance().
    explicit ThreadPool(int workerCount = defaultWorkerCount);
    // Shuts down when that has not been done yet.
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    // Where job counts go (lParam: the number of queued and running jobs).
    void setNotifyTarget(platform::PostTarget target, std::uint32_t messageId);

    // Takes the job, gives it its id and the cancel event, and queues it. Resets the cancel event first:
    // a job queued after cancelAll() is never born cancelled. After shutdown() the job is dropped unrun.
    std::uint32_t queue(std::unique_ptr<JobBase> job);

    // Every job that asks from now on (until the next queue()) is cancelled.
    void cancelAll();

    // Queued and running jobs.
    std::size_t jobCount() const;

    // Cancels the jobs, ends the workers (jobs not yet started never run) and waits up to `wait` for the
    // running ones to return. A worker still busy after that is left to finish on its own; everything it
    // uses stays alive until it has. The program calls this before its other process-wide objects go.
    void shutdown(std::chrono::milliseconds wait = defaultShutdownWait);

private:
    struct State;
    static void work(const std::shared_ptr<State> &state);

    std::shared_ptr<State> state_;
};

} // namespace zandrel

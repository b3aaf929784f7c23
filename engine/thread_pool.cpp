#include "engine/thread_pool.h"

#include "engine/worker_resources.h"
#include "foundation/log_file.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace zandrel {

namespace {

std::atomic<int> abandoned{0};

} // namespace

// Everything the workers touch. Each worker holds a reference of its own, so a worker that is still busy
// when the pool is gone works on live data and finishes harmlessly.
struct ThreadPool::State {
    explicit State(std::uint64_t byteBudget) : budget(byteBudget) {}

    mutable std::mutex mutex;
    std::condition_variable workAvailable; // a job was queued, or the pool is stopping
    std::condition_variable workerEnded;
    std::condition_variable roomAvailable;        // half the queue-ahead limit is left waiting, or a shutdown
    std::size_t reserved = 0;                     // jobs reserved and not queued yet
    std::deque<std::shared_ptr<JobBase>> pending; // queued, not started: the queue keeps them alive
    std::size_t running = 0;                      // taken by a worker and not ended yet
    std::uint32_t nextId = 0;
    std::shared_ptr<CancelToken> generation = std::make_shared<CancelToken>();
    const std::shared_ptr<CancelToken> shutdownToken = std::make_shared<CancelToken>();
    ByteBudget budget;
    platform::PostTarget notifyTarget;
    std::uint32_t notifyMessage = 0;
    bool accepting = true;  // false from beginShutdown() on
    bool stopping = false;  // the workers are to end
    bool abandoned = false; // the shutdown stopped waiting for the workers still running
    int liveWorkers = 0;
    std::vector<std::thread> threads;

    // Queued, reserved and running jobs.
    std::size_t countLocked() const { return pending.size() + running + reserved; }

    // Called with the lock held, so that counts leave in the order the job set changed.
    void postCountLocked() const
    {
        if (notifyMessage != 0)
            notifyTarget.post(notifyMessage, 0, static_cast<std::int64_t>(countLocked()));
    }

    // A job that has run leaves the count, and the new count is posted: after the job's own result, which
    // it delivered before it returned.
    void endRunLocked()
    {
        --running;
        postCountLocked();
    }
};

namespace {

void logEscapedException(std::uint32_t jobId, const char *what)
{
    if (LogFile *log = LogFile::instance())
        log->logError("ThreadPool: job %u ended with an exception: %s", jobId, what);
}

} // namespace

ThreadPool &ThreadPool::instance()
{
    static ThreadPool pool;
    return pool;
}

ThreadPool::ThreadPool(int workerCount, std::uint64_t byteBudget)
    : state_(std::make_shared<State>(byteBudget))
{
    try {
        for (int i = 0; i < workerCount; ++i) {
            std::shared_ptr<State> state = state_;
            {
                std::lock_guard lock(state_->mutex);
                ++state_->liveWorkers;
            }
            try {
                state_->threads.emplace_back([state] { work(state); });
            } catch (...) {
                std::lock_guard lock(state_->mutex);
                --state_->liveWorkers;
                throw;
            }
        }
    } catch (const std::system_error &error) {
        shutdown();
        throw std::runtime_error(fmt::format("ThreadPool initialization failed, error = 0x{:x}",
                                             static_cast<unsigned>(error.code().value())));
    }
}

ThreadPool::~ThreadPool()
{
    shutdown();
}

void ThreadPool::setNotifyTarget(platform::PostTarget target, std::uint32_t messageId)
{
    std::lock_guard lock(state_->mutex);
    state_->notifyTarget = std::move(target);
    state_->notifyMessage = messageId;
}

std::uint32_t ThreadPool::queue(std::unique_ptr<JobBase> job)
{
    return queue(std::move(job), nullptr);
}

std::uint32_t ThreadPool::queue(std::unique_ptr<JobBase> job, std::shared_ptr<const CancelToken> generation)
{
    return queueJob(std::move(job), std::move(generation), false);
}

std::uint32_t ThreadPool::queueReserved(std::unique_ptr<JobBase> job,
                                        std::shared_ptr<const CancelToken> generation)
{
    return queueJob(std::move(job), std::move(generation), true);
}

void ThreadPool::reserve(std::size_t jobs)
{
    std::lock_guard lock(state_->mutex);
    if (!state_->accepting || jobs == 0)
        return;
    state_->reserved += jobs;
    state_->postCountLocked();
}

void ThreadPool::release(std::size_t jobs)
{
    std::lock_guard lock(state_->mutex);
    const std::size_t released = std::min(jobs, state_->reserved);
    if (released == 0)
        return;
    state_->reserved -= released;
    state_->postCountLocked();
}

bool ThreadPool::waitForRoom(std::chrono::milliseconds atMost)
{
    std::unique_lock lock(state_->mutex);
    if (state_->pending.size() < queueAheadLimit)
        return true;
    return state_->roomAvailable.wait_for(
        lock, atMost, [&] { return !state_->accepting || state_->pending.size() <= queueAheadLimit / 2; });
}

std::uint32_t ThreadPool::queueJob(std::unique_ptr<JobBase> job,
                                   std::shared_ptr<const CancelToken> generation, bool reserved)
{
    if (!job)
        throw std::invalid_argument("ThreadPool::queue");
    std::shared_ptr<JobBase> shared(std::move(job));
    std::uint32_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        shared->jobId_ = id;
        shared->generation_ = generation ? std::move(generation) : state_->generation;
        shared->shutdown_ = state_->shutdownToken;
        shared->budget_ = &state_->budget;
        if (!state_->accepting)
            return id;
        state_->pending.push_back(std::move(shared));
        // A reserved job was in the count already.
        if (reserved && state_->reserved > 0)
            --state_->reserved;
        else
            state_->postCountLocked();
    }
    state_->workAvailable.notify_one();
    return id;
}

std::shared_ptr<const CancelToken> ThreadPool::currentGeneration() const
{
    std::lock_guard lock(state_->mutex);
    return state_->generation;
}

void ThreadPool::cancelAll()
{
    std::lock_guard lock(state_->mutex);
    state_->generation->cancel();
    state_->generation = std::make_shared<CancelToken>();
}

std::size_t ThreadPool::jobCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->countLocked();
}

ByteBudget &ThreadPool::byteBudget()
{
    return state_->budget;
}

int ThreadPool::abandonedWorkers()
{
    return abandoned.load();
}

void ThreadPool::work(const std::shared_ptr<State> &state)
{
    {
        // The worker's database connections and transfer handle live as long as it does.
        WorkerResources resources;
        // The job that ran last leaves the count under the same lock the next one is taken with (one turn
        // at the pool's lock per job, not two); it was destroyed before, outside the lock.
        bool hasFinished = false;
        for (;;) {
            std::shared_ptr<JobBase> job;
            {
                std::unique_lock lock(state->mutex);
                if (hasFinished) {
                    state->endRunLocked();
                    hasFinished = false;
                }
                state->workAvailable.wait(lock, [&] { return state->stopping || !state->pending.empty(); });
                if (state->stopping)
                    break;
                job = std::move(state->pending.front());
                state->pending.pop_front();
                ++state->running;
                if (state->pending.size() == queueAheadLimit / 2)
                    state->roomAvailable.notify_all();
            }
            try {
                job->run();
            } catch (const std::exception &error) {
                // A job reports its own failures; one that escapes must not end the worker.
                logEscapedException(job->jobId(), error.what());
            } catch (...) {
                logEscapedException(job->jobId(), "unknown exception");
            }
            hasFinished = true;
            job.reset();
        }
    }
    {
        std::lock_guard lock(state->mutex);
        --state->liveWorkers;
        if (state->abandoned)
            --abandoned;
    }
    state->workerEnded.notify_all();
}

void ThreadPool::beginShutdown()
{
    std::deque<std::shared_ptr<JobBase>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->accepting)
            return;
        state_->accepting = false;
        const bool hadReserved = state_->reserved > 0;
        state_->reserved = 0;
        state_->roomAvailable.notify_all();
        // Running jobs that watch their token (channel updates, downloads) abort their transfers.
        state_->shutdownToken->cancel();
        state_->generation->cancel();
        dropped.swap(state_->pending);
        if (!dropped.empty() || hadReserved)
            state_->postCountLocked();
    }
}

bool ThreadPool::shutdown(std::chrono::milliseconds wait)
{
    beginShutdown();
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping)
            return state_->liveWorkers == 0;
        state_->stopping = true;
        threads.swap(state_->threads);
    }
    state_->workAvailable.notify_all();

    bool allEnded = false;
    {
        std::unique_lock lock(state_->mutex);
        allEnded = state_->workerEnded.wait_for(lock, wait, [&] { return state_->liveWorkers == 0; });
        if (!allEnded) {
            state_->abandoned = true;
            abandoned += state_->liveWorkers;
        }
    }
    for (std::thread &thread : threads) {
        if (allEnded)
            thread.join();
        else
            thread.detach();
    }
    return allEnded;
}

} // namespace zandrel

#include "engine/thread_pool.h"

#include "platform/events.h"
#include "platform/post_target.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zandrel::JobBase;
using zandrel::ThreadPool;
using zandrel::platform::ManualResetEvent;
using zandrel::platform::Message;
using zandrel::platform::MessageQueue;
using zandrel::platform::PostTarget;

constexpr std::uint32_t deliveryMessage = zandrel::platform::kMessageApp + 0x12D;
constexpr std::uint32_t countMessage = zandrel::platform::kMessageApp + 0x200;

// Runs a piece of work, then delivers itself like every job does.
class TestJob : public JobBase {
public:
    using Work = std::function<void(TestJob &)>;

    TestJob(PostTarget target, Work work = {})
        : JobBase(std::move(target), deliveryMessage), work_(std::move(work))
    {
    }

    void run() override
    {
        if (work_)
            work_(*this);
        setDone();
        notify(std::make_unique<TestJob>(*this));
    }

    bool cancelSeen = false;

private:
    Work work_;
};

std::optional<Message> next(MessageQueue &queue)
{
    return queue.waitNext(20s);
}

std::unique_ptr<TestJob> takeJob(Message &message)
{
    return message.takePayload<TestJob>();
}

TEST(ThreadPoolTest, IdsStartAtZeroAndOneJobGivesCountOneDeliveryThenZero)
{
    MessageQueue queue;
    ThreadPool pool(2);
    pool.setNotifyTarget(queue.target(), countMessage);

    EXPECT_EQ(pool.queue(std::make_unique<TestJob>(queue.target())), 0u);

    std::optional<Message> count = next(queue);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->id, countMessage);
    EXPECT_EQ(count->lParam, 1);
    std::optional<Message> delivery = next(queue);
    ASSERT_TRUE(delivery);
    EXPECT_EQ(delivery->id, deliveryMessage);
    std::unique_ptr<TestJob> job = takeJob(*delivery);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->isDone());
    EXPECT_EQ(job->jobId(), 0u);
    count = next(queue);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->id, countMessage);
    EXPECT_EQ(count->lParam, 0);

    EXPECT_EQ(pool.queue(std::make_unique<TestJob>(queue.target())), 1u);
}

// Two threads queue 500 jobs at once. The counts must step by exactly one in the order the pool's job
// set changed, and when a count arrives, every job it no longer includes must already have delivered.
TEST(ThreadPoolTest, CountsArriveInOrderAndAfterTheDeliveriesTheyExclude)
{
    constexpr int perThread = 250;
    MessageQueue queue;
    ThreadPool pool;
    pool.setNotifyTarget(queue.target(), countMessage);

    auto queueJobs = [&] {
        for (int i = 0; i < perThread; ++i)
            pool.queue(
                std::make_unique<TestJob>(queue.target(), [](TestJob &) { std::this_thread::yield(); }));
    };
    std::thread first(queueJobs);
    std::thread second(queueJobs);
    first.join();
    second.join();

    long long lastCount = 0;
    int removals = 0;
    int deliveries = 0;
    int counts = 0;
    std::set<std::uint32_t> ids;
    while (counts < 4 * perThread) {
        std::optional<Message> message = next(queue);
        ASSERT_TRUE(message) << "after " << counts << " counts";
        if (message->id == deliveryMessage) {
            std::unique_ptr<TestJob> job = takeJob(*message);
            ASSERT_TRUE(job);
            EXPECT_TRUE(job->isDone());
            EXPECT_TRUE(ids.insert(job->jobId()).second) << "job " << job->jobId() << " delivered twice";
            ++deliveries;
            continue;
        }
        ASSERT_EQ(message->id, countMessage);
        ++counts;
        const long long step = message->lParam - lastCount;
        ASSERT_TRUE(step == 1 || step == -1) << "count went from " << lastCount << " to " << message->lParam;
        if (step == -1)
            ++removals;
        ASSERT_GE(deliveries, removals) << "a count arrived before the delivery of a job it excludes";
        lastCount = message->lParam;
    }
    EXPECT_EQ(lastCount, 0);
    EXPECT_EQ(deliveries, 2 * perThread);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(2 * perThread));
    EXPECT_EQ(pool.jobCount(), 0u);
    EXPECT_FALSE(queue.tryNext());
}

// Jobs reserved and queued a few at a time: the count includes them all from the reservation on and does
// not move as they are queued; a caller waits for room while the queue-ahead limit is reached and goes on
// once half of it has started; what it does not queue it releases, and a shutdown drops the rest.
TEST(ThreadPoolTest, ReservedJobsAreCountedAtOnceAndQueuedAsRoomAppears)
{
    MessageQueue queue;
    ThreadPool pool(1);
    pool.setNotifyTarget(queue.target(), countMessage);
    const std::size_t limit = ThreadPool::queueAheadLimit;
    const std::size_t reserved = limit + 10;
    pool.reserve(reserved);
    std::optional<Message> count = next(queue);
    ASSERT_TRUE(count);
    EXPECT_EQ(static_cast<std::int64_t>(reserved), count->lParam);

    // The one worker is held by the first job: the queue fills up to the limit.
    ManualResetEvent go;
    ManualResetEvent started;
    std::atomic<int> ran{0};
    const auto job = [&] {
        return std::make_unique<TestJob>(queue.target(), [&](TestJob &) {
            started.set();
            go.wait(20s);
            ++ran;
        });
    };
    pool.queueReserved(job(), pool.currentGeneration());
    ASSERT_TRUE(started.wait(20s));
    for (std::size_t i = 0; i < limit; ++i) {
        ASSERT_TRUE(pool.waitForRoom(0ms)) << i;
        pool.queueReserved(job(), pool.currentGeneration());
    }
    EXPECT_EQ(reserved, pool.jobCount());
    EXPECT_FALSE(queue.tryNext()) << "queueing a reserved job changed the count";
    EXPECT_FALSE(pool.waitForRoom(50ms));

    pool.release(reserved - (limit + 1));
    std::optional<Message> released = next(queue);
    ASSERT_TRUE(released);
    EXPECT_EQ(static_cast<std::int64_t>(limit + 1), released->lParam);
    go.set();
    EXPECT_TRUE(pool.waitForRoom(20s));
    // Every job ran and the count came down to 0, after every delivery.
    int deliveries = 0;
    std::int64_t last = -1;
    while (last != 0) {
        std::optional<Message> message = next(queue);
        ASSERT_TRUE(message);
        if (message->id == deliveryMessage) {
            ++deliveries;
        } else {
            last = message->lParam;
            EXPECT_LE(last, static_cast<std::int64_t>(limit + 1));
        }
    }
    EXPECT_EQ(static_cast<int>(limit + 1), deliveries);
    EXPECT_EQ(static_cast<int>(limit + 1), ran.load());

    // A shutdown drops a reservation and lets a waiting caller go on (what it queues is dropped).
    pool.reserve(5);
    pool.shutdown();
    EXPECT_EQ(0u, pool.jobCount());
    EXPECT_TRUE(pool.waitForRoom(0ms));
}

TEST(ThreadPoolTest, CancelReachesARunningJob)
{
    MessageQueue queue;
    ThreadPool pool(2);
    auto started = std::make_shared<ManualResetEvent>();
    pool.queue(std::make_unique<TestJob>(queue.target(), [started](TestJob &job) {
        started->set();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!job.isCancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        job.cancelSeen = job.isCancelled();
    }));
    ASSERT_TRUE(started->wait(20s));

    pool.cancelAll();

    std::optional<Message> delivery = next(queue);
    ASSERT_TRUE(delivery);
    std::unique_ptr<TestJob> job = takeJob(*delivery);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->cancelSeen);
}

// Stop during a long refresh, then one more job (a new channel, the import dialog's fetch): the jobs of
// the refresh, running or still waiting, stay cancelled; only the new one runs to its end.
TEST(ThreadPoolTest, CancelThenQueueRunsNoneOfTheEarlierJobsToTheEnd)
{
    constexpr int earlier = 10;
    MessageQueue queue;
    ThreadPool pool(2);
    // Each works until it is cancelled, or for a long while: only an uncancelled job runs to its end.
    auto slow = [](TestJob &job) {
        const auto end = std::chrono::steady_clock::now() + 300ms;
        while (!job.isCancelled() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        job.cancelSeen = job.isCancelled();
    };
    for (int i = 0; i < earlier; ++i)
        pool.queue(std::make_unique<TestJob>(queue.target(), slow));
    pool.cancelAll();
    const std::uint32_t later = pool.queue(std::make_unique<TestJob>(queue.target(), slow));

    int cancelled = 0;
    for (int i = 0; i <= earlier; ++i) {
        std::optional<Message> delivery = next(queue);
        ASSERT_TRUE(delivery);
        std::unique_ptr<TestJob> job = takeJob(*delivery);
        ASSERT_TRUE(job);
        if (job->jobId() == later) {
            EXPECT_FALSE(job->cancelSeen) << "the job queued after Stop ran to its end";
            EXPECT_FALSE(job->isCancelled());
        } else {
            EXPECT_TRUE(job->cancelSeen) << "job " << job->jobId() << " ran to its end after Stop";
            cancelled += job->cancelSeen ? 1 : 0;
        }
    }
    EXPECT_EQ(cancelled, earlier);
}

// A refresh thread queues in the generation it started in: what it queues after a Stop is born cancelled,
// while the window's own job of the same moment is not.
TEST(ThreadPoolTest, JobQueuedInAnEarlierGenerationIsBornCancelled)
{
    MessageQueue queue;
    ThreadPool pool(1);
    const std::shared_ptr<const zandrel::CancelToken> refresh = pool.currentGeneration();
    EXPECT_FALSE(refresh->isCancelled());
    pool.cancelAll();
    EXPECT_TRUE(refresh->isCancelled());
    EXPECT_FALSE(pool.currentGeneration()->isCancelled());

    auto observing = [](TestJob &job) { job.cancelSeen = job.isCancelled(); };
    const std::uint32_t late = pool.queue(std::make_unique<TestJob>(queue.target(), observing), refresh);
    pool.queue(std::make_unique<TestJob>(queue.target(), observing));
    for (int i = 0; i < 2; ++i) {
        std::optional<Message> delivery = next(queue);
        ASSERT_TRUE(delivery);
        std::unique_ptr<TestJob> job = takeJob(*delivery);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->cancelSeen, job->jobId() == late) << "job " << job->jobId();
    }
}

// A job that looks only at the shutdown is left alone by Stop; the program's close ends it.
TEST(ThreadPoolTest, OnlyTheShutdownReachesJobsThatIgnoreStop)
{
    MessageQueue queue;
    ThreadPool pool(1);
    auto started = std::make_shared<ManualResetEvent>();
    pool.queue(std::make_unique<TestJob>(queue.target(), [started](TestJob &job) {
        started->set();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!job.isShuttingDown() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        job.cancelSeen = job.isShuttingDown();
    }));
    ASSERT_TRUE(started->wait(20s));
    pool.cancelAll();
    EXPECT_FALSE(queue.waitNext(50ms)) << "Stop ended the job";
    pool.beginShutdown();
    std::optional<Message> delivery = next(queue);
    ASSERT_TRUE(delivery);
    std::unique_ptr<TestJob> job = takeJob(*delivery);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->cancelSeen);
    EXPECT_TRUE(job->isCancelled());
}

TEST(ThreadPoolTest, JobWithoutReceiverIsDestroyedAfterItsRun)
{
    auto gone = std::make_unique<MessageQueue>();
    PostTarget goneTarget = gone->target();
    gone.reset();
    MessageQueue counts;
    ThreadPool pool(2);
    pool.setNotifyTarget(counts.target(), countMessage);
    std::atomic<int> runs = 0;
    auto work = [&runs](TestJob &) { ++runs; };
    pool.queue(std::make_unique<TestJob>(PostTarget(), work));
    pool.queue(std::make_unique<TestJob>(goneTarget, work));

    // Two queued, two removed.
    long long count = -1;
    for (int i = 0; i < 4; ++i) {
        std::optional<Message> message = next(counts);
        ASSERT_TRUE(message);
        count = message->lParam;
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(runs, 2);
}

TEST(ThreadPoolTest, ShutdownDropsWaitingJobsAndLaterOnes)
{
    MessageQueue queue;
    auto pool = std::make_unique<ThreadPool>(1);
    auto release = std::make_shared<ManualResetEvent>();
    std::atomic<int> runs = 0;
    pool->queue(std::make_unique<TestJob>(queue.target(), [&runs, release](TestJob &) {
        ++runs;
        release->wait(20s);
    }));
    for (int i = 0; i < 5; ++i)
        pool->queue(std::make_unique<TestJob>(queue.target(), [&runs](TestJob &) { ++runs; }));
    std::thread releaser([release] {
        std::this_thread::sleep_for(20ms);
        release->set();
    });

    pool->shutdown();
    releaser.join();
    pool->queue(std::make_unique<TestJob>(queue.target(), [&runs](TestJob &) { ++runs; }));
    pool.reset();

    EXPECT_LE(runs, 1);
}

// A worker that does not return within the shutdown wait is left to finish; when it does, after the pool
// object is gone, it must touch nothing that was freed (the sanitizer build watches this).
TEST(ThreadPoolTest, StuckWorkerOutlivesThePoolHarmlessly)
{
    MessageQueue queue;
    auto release = std::make_shared<ManualResetEvent>();
    auto pool = std::make_unique<ThreadPool>(1);
    pool->setNotifyTarget(queue.target(), countMessage);
    auto started = std::make_shared<ManualResetEvent>();
    pool->queue(std::make_unique<TestJob>(queue.target(), [release, started](TestJob &) {
        started->set();
        release->wait(20s);
    }));
    ASSERT_TRUE(started->wait(20s));

    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(pool->shutdown(30ms));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    // The program learns that it must not free what the job may still use.
    EXPECT_EQ(ThreadPool::abandonedWorkers(), 1);
    pool.reset();
    release->set();

    bool delivered = false;
    for (;;) {
        std::optional<Message> message = next(queue);
        ASSERT_TRUE(message);
        if (message->id == deliveryMessage)
            delivered = true;
        else if (message->lParam == 0 && delivered)
            break; // the worker's last post
    }
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (ThreadPool::abandonedWorkers() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(ThreadPool::abandonedWorkers(), 0);
}

TEST(ThreadPoolTest, ExceptionOutOfAJobLeavesTheWorkerRunning)
{
    MessageQueue queue;
    ThreadPool pool(1);
    pool.queue(
        std::make_unique<TestJob>(queue.target(), [](TestJob &) { throw std::runtime_error("job failed"); }));
    pool.queue(std::make_unique<TestJob>(queue.target()));

    std::optional<Message> delivery = next(queue);
    ASSERT_TRUE(delivery);
    std::unique_ptr<TestJob> job = takeJob(*delivery);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->jobId(), 1u);
    EXPECT_FALSE(queue.waitNext(20ms));
}

TEST(ThreadPoolTest, ProgramPoolIsOneInstance)
{
    EXPECT_EQ(&ThreadPool::instance(), &ThreadPool::instance());
}

} // namespace

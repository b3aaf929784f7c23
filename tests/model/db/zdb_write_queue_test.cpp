#include "model/db/zdb_transaction.h"
#include "model/db/zdb_write_queue.h"
#include "tests/model/db/zdb_test_db.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>

namespace zandrel::test {
namespace {

using namespace std::chrono_literals;

class ZdbWriteQueueTest : public ZdbTest {
protected:
    // Waits until `count` writes wait in the queue (the writer is busy with an earlier one meanwhile).
    void waitForWaiting(std::size_t count)
    {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (queue.waiting() != count && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(queue.waiting(), count);
    }

    // A write that adds a channel of that name on the queue's connection, in a level of its own.
    static ZdbWriteQueue::Write adding(const std::string &name)
    {
        return [name](Zdb &w) {
            ZdbTransaction level(w);
            ZdbChannel channel(name, "", "http://example.test/" + name, "");
            w.add_channel(channel);
            level.commit();
        };
    }

    bool stored(const std::string &name)
    {
        return scalar("SELECT count(*) FROM channels WHERE name = '" + name + "'") == 1;
    }

    ZdbWriteQueue queue{dbPath()};
};

// Writes that wait while a transaction runs go into the next one together; one that throws, even from a
// level nested inside it, is undone alone: the others of its transaction are kept, and their callers learn
// that they were written.
TEST_F(ZdbWriteQueueTest, AWriteThatFailsIsUndoneAloneAndTheOthersOfItsTransactionAreKept)
{
    Zdb holder(dbPath());
    holder.open();
    std::optional<ZdbTransaction> held;
    held.emplace(holder);
    auto first = std::async(std::launch::async, [&] { return queue.write(adding("first")); });
    // The writer has taken the first write and waits for the lock: the next ones wait for it together.
    waitForWaiting(0);
    std::this_thread::sleep_for(20ms);
    auto kept = std::async(std::launch::async, [&] { return queue.write(adding("kept")); });
    waitForWaiting(1);
    auto failing = std::async(std::launch::async, [&] {
        return queue.write([](Zdb &w) {
            adding("undone")(w);
            ZdbTransaction inner(w);
            throw std::runtime_error("No channel to update");
        });
    });
    waitForWaiting(2);
    auto last = std::async(std::launch::async, [&] { return queue.write(adding("last")); });
    waitForWaiting(3);
    held.reset();

    EXPECT_TRUE(first.get());
    EXPECT_TRUE(kept.get());
    try {
        failing.get();
        ADD_FAILURE() << "the failed write was reported as written";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "No channel to update");
    }
    EXPECT_TRUE(last.get());
    EXPECT_TRUE(stored("first"));
    EXPECT_TRUE(stored("kept"));
    EXPECT_FALSE(stored("undone"));
    EXPECT_TRUE(stored("last"));
    // The queue goes on writing after a failure.
    EXPECT_TRUE(queue.write(adding("after")));
    EXPECT_TRUE(stored("after"));
}

// The counts that writes of one transaction read each get a place of their own, in the order they were
// written, so that a window applies the later one last; the committed place covers both.
TEST_F(ZdbWriteQueueTest, EachWriteOfATransactionReadsItsCountsUnderAPlaceOfItsOwn)
{
    const channel_id_t a = addChannel("a");
    const channel_id_t b = addChannel("b");
    Zdb holder(dbPath());
    holder.open();
    std::optional<ZdbTransaction> held;
    held.emplace(holder);
    const auto countingWrite = [](channel_id_t cid, std::uint64_t &place) {
        return [cid, &place](Zdb &w) {
            ZdbTransaction level(w);
            w.insert(ZdbItem(cid, "t" + std::to_string(cid), "", "http://example.test/t", -1), cid);
            place = w.cached_counts_of_channel(cid).sequence;
            level.commit();
        };
    };
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    auto one = std::async(std::launch::async, [&] { return queue.write(adding("blocker")); });
    waitForWaiting(0);
    std::this_thread::sleep_for(20ms);
    auto two = std::async(std::launch::async, [&] { return queue.write(countingWrite(a, first)); });
    waitForWaiting(1);
    auto three = std::async(std::launch::async, [&] { return queue.write(countingWrite(b, second)); });
    waitForWaiting(2);
    held.reset();
    ASSERT_TRUE(one.get() && two.get() && three.get());
    EXPECT_NE(first, 0U);
    EXPECT_GT(second, first);
    EXPECT_GE(db.committed_counts_sequence(), second);
}

// Stop: a write that has not begun is taken back at once; a wait for the lock (another process holds it)
// ends once every write it would serve is cancelled, long before the busy limit. Nothing is written, and the
// queue writes again once the lock is free.
TEST_F(ZdbWriteQueueTest, CancelledWritesAreDroppedAndEndTheWaitForTheLock)
{
    Zdb holder(dbPath());
    holder.open();
    std::optional<ZdbTransaction> held;
    held.emplace(holder);
    std::atomic<bool> stopFirst{false};
    std::atomic<bool> stopSecond{false};
    auto first = std::async(std::launch::async,
                            [&] { return queue.write(adding("first"), [&] { return stopFirst.load(); }); });
    waitForWaiting(0);
    std::this_thread::sleep_for(20ms);
    auto second = std::async(
        std::launch::async, [&] { return queue.write(adding("second"), [&] { return stopSecond.load(); }); });
    waitForWaiting(1);

    const auto stopped = std::chrono::steady_clock::now();
    stopSecond = true;
    EXPECT_FALSE(second.get()) << "a write not begun was not taken back";
    EXPECT_EQ(queue.waiting(), 0U);
    stopFirst = true;
    EXPECT_FALSE(first.get()) << "a write whose wait for the lock was ended was reported as written";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
    held->commit();
    held.reset();
    EXPECT_FALSE(stored("first"));
    EXPECT_FALSE(stored("second"));
    EXPECT_TRUE(queue.write(adding("later")));
    EXPECT_TRUE(stored("later"));
}

// The queue follows a database file made anew in the same place, as the workers' connections do.
TEST_F(ZdbWriteQueueTest, WritesFollowADatabaseMadeAnew)
{
    ASSERT_TRUE(queue.write(adding("old")));
    db.recreate();
    ASSERT_TRUE(queue.write(adding("new")));
    EXPECT_TRUE(stored("new"));
    EXPECT_FALSE(stored("old"));
}

} // namespace
} // namespace zandrel::test

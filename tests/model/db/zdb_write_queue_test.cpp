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

// The window hands visited marks off while another connection (a refresh) holds the write lock: each hand-off
// returns at once, and the marks land, in the order they were handed, once the lock is free.
TEST_F(ZdbWriteQueueTest, AHandOffNeverWaitsForTheWriteLockAndLandsInOrder)
{
    const channel_id_t cid = addChannel("daily");
    const item_id_t iid = addItem(cid, "story");
    const std::string visited = "SELECT visited FROM items WHERE iid = " + std::to_string(iid);
    Zdb refresh(dbPath());
    refresh.open();
    {
        ZdbTransaction holding(refresh);
        refresh.set_locked(iid, true);
        // Each hand-off comes back while the lock is held (one that waited for it would never come back).
        queue.post([iid](Zdb &w) { w.set_visited(iid, true); });
        queue.post([iid](Zdb &w) { w.set_visited(iid, false); });
        queue.post([iid](Zdb &w) { w.set_visited(iid, true); });
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(scalar(visited), 0) << "nothing is written while the other connection holds the lock";
        holding.commit();
    }
    queue.flush();
    EXPECT_EQ(scalar(visited), 1);
    EXPECT_EQ(scalar("SELECT locked FROM items WHERE iid = " + std::to_string(iid)), 1);
}

// A hand-off that fails is undone alone and its caller is told what it threw; the rest are made, also those
// still waiting when the queue goes.
TEST_F(ZdbWriteQueueTest, AFailedHandOffIsUndoneAndToldAndTheRestAreMadeBeforeTheQueueGoes)
{
    const channel_id_t cid = addChannel("daily");
    const item_id_t first = addItem(cid, "first");
    const item_id_t second = addItem(cid, "second");
    std::string told;
    {
        ZdbWriteQueue writes(dbPath());
        writes.post(
            [first](Zdb &w) {
                w.set_visited(first, true);
                throw std::runtime_error("refused");
            },
            [&told](const std::exception_ptr &error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &thrown) {
                    told = thrown.what();
                }
            });
        for (int n = 0; n < 50; ++n)
            writes.post([second, n](Zdb &w) { w.set_visited(second, n % 2 == 0); });
    }
    EXPECT_EQ(told, "refused");
    EXPECT_EQ(scalar("SELECT visited FROM items WHERE iid = " + std::to_string(first)), 0);
    EXPECT_EQ(scalar("SELECT visited FROM items WHERE iid = " + std::to_string(second)), 0)
        << "the last write, 49";
}

} // namespace
} // namespace zandrel::test

// Connections of several threads on one file: a refreshing writer and a reader of counts, a writer whose
// wait for the lock is interrupted or runs out, and the update job's batch insertion with its counts.

#include "model/db/zdb_transaction.h"
#include "tests/model/db/zdb_test_db.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace zandrel::test {
namespace {

using namespace std::chrono_literals;
using ZdbConcurrency = ZdbTest;

// Forgets every cached count, as a file of an older release has them.
void forgetCounts(Zdb &db)
{
    sqlite_exec(db.get_handle(), "UPDATE channels SET num_items = NULL");
    sqlite_exec(db.get_handle(), "UPDATE folders SET num_items = NULL");
    db.set_num_items(-1);
}

ZdbItems itemsTitled(channel_id_t cid, const std::vector<std::string> &titles)
{
    ZdbItems items;
    for (const std::string &title : titles) {
        items.emplace_back(cid, title, "", "http://example.test/" + title, -1);
    }
    return items;
}

// While another connection holds the write lock (a refresh in its transaction), reading counts that were
// never computed answers the committed counts at once and writes nothing.
TEST_F(ZdbConcurrency, ReadingUncountedCountsUnderAnotherWriterNeitherWaitsNorWrites)
{
    const channel_id_t cid = addChannel("c");
    const folder_id_t fid = db.add_folder(-1, "f");
    db.add_folder_channel(fid, cid);
    db.add_new_items(cid, itemsTitled(cid, {"a", "b", "c"}));
    forgetCounts(db);

    Zdb writer(dbPath());
    writer.open();
    ZdbTransaction refresh(writer);
    writer.add_new_items(cid, itemsTitled(cid, {"d", "e"}));

    Zdb reader(dbPath());
    reader.open();
    reader.set_busy_limit(60s);
    const int changesBefore = sqlite3_total_changes(reader.get_handle());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(reader.item_count(), 3);
    EXPECT_EQ(reader.items_in_channel(cid), 3);
    EXPECT_EQ(reader.item_count(fid), 3);
    EXPECT_EQ(reader.item_count(folder_ids_t{fid}), 3);
    std::map<channel_id_t, int> counts;
    reader.get_channel_counts(counts);
    EXPECT_EQ(counts[cid], 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the reader waited for the writer";
    EXPECT_EQ(sqlite3_total_changes(reader.get_handle()), changesBefore) << "the reader wrote";

    refresh.commit();
    // The lock is free now: the first read counts and stores.
    EXPECT_EQ(reader.items_in_channel(cid), 5);
    EXPECT_EQ(reader.cache_get_items_in_channel(cid), 5);
    EXPECT_EQ(reader.item_count(), 5);
    EXPECT_EQ(reader.get_num_items(), 5);
}

// A refresh writing batch after batch on one connection while another keeps reading counts that keep being
// forgotten: no read fails, every read lies between the counts before and after, and the caches end equal to
// a recount.
TEST_F(ZdbConcurrency, RefreshAndCountReaderOnTwoConnectionsNeverFail)
{
    const channel_id_t cid = addChannel("c");
    const folder_id_t fid = db.add_folder(-1, "f");
    db.add_folder_channel(fid, cid);
    forgetCounts(db);
    constexpr int batches = 60;
    constexpr int perBatch = 10;

    std::atomic<bool> writing{true};
    std::atomic<int> writerFailures{0};
    std::thread refresher([&] {
        try {
            Zdb own(dbPath());
            own.open();
            for (int b = 0; b < batches; ++b) {
                std::vector<std::string> titles;
                for (int i = 0; i < perBatch; ++i) {
                    titles.push_back("t" + std::to_string(b) + "-" + std::to_string(i));
                }
                ZdbTransaction transaction(own);
                own.retire_items(cid);
                own.add_new_items(cid, itemsTitled(cid, titles));
                transaction.commit();
                if (b % 10 == 0) {
                    forgetCounts(own);
                }
            }
        } catch (const std::exception &) {
            ++writerFailures;
        }
        writing = false;
    });

    Zdb reader(dbPath());
    reader.open();
    int readerFailures = 0;
    int reads = 0;
    while (writing) {
        try {
            for (int n : {reader.item_count(), reader.items_in_channel(cid), reader.item_count(fid)}) {
                EXPECT_GE(n, 0);
                EXPECT_LE(n, batches * perBatch);
            }
            ++reads;
        } catch (const ZdbException &e) {
            ++readerFailures;
            ADD_FAILURE() << e.what();
        }
    }
    refresher.join();
    EXPECT_EQ(writerFailures, 0);
    EXPECT_EQ(readerFailures, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(reader.items_in_channel(cid), batches * perBatch);
    EXPECT_EQ(reader.item_count(), batches * perBatch);
    EXPECT_EQ(reader.item_count(fid), batches * perBatch);
    EXPECT_EQ(db.items_in_channel_impl(cid), batches * perBatch);
}

// A writer waiting for another connection's lock gives up when its interrupt check says so (a cancelled
// job) or when its bound runs out; it fails with SQLITE_BUSY and has stored nothing.
TEST_F(ZdbConcurrency, WaitForTheLockEndsWhenInterruptedOrBounded)
{
    const channel_id_t cid = addChannel("c");
    Zdb holder(dbPath());
    holder.open();
    ZdbTransaction held(holder);

    struct Case {
        const char *name;
        bool interrupt;
        std::chrono::milliseconds limit;
    };
    for (const Case &c : {Case{"interrupted", true, 60s}, Case{"bounded", false, 300ms}}) {
        Zdb waiting(dbPath());
        waiting.open();
        waiting.set_busy_limit(c.limit);
        std::atomic<bool> cancel{false};
        waiting.set_interrupt_check([&] { return cancel.load(); });
        std::thread canceller([&] {
            std::this_thread::sleep_for(200ms);
            if (c.interrupt) {
                cancel = true;
            }
        });
        const auto start = std::chrono::steady_clock::now();
        try {
            waiting.add_new_items(cid, itemsTitled(cid, {"x"}));
            ADD_FAILURE() << c.name << ": the write did not wait";
        } catch (const ZdbException &e) {
            EXPECT_EQ(e.get_code() & 0xff, SQLITE_BUSY) << c.name;
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        canceller.join();
        EXPECT_GE(waited, 150ms) << c.name;
        EXPECT_LT(waited, 10s) << c.name << ": the wait did not end";
    }
    held.commit();
    EXPECT_EQ(scalar("SELECT count() FROM items"), 0);
}

// When the write lock comes free, a foreground connection (the window's) waiting for it gets it before the
// background ones (pool jobs) that were waiting first.
TEST_F(ZdbConcurrency, ForegroundWriterGoesBeforeWaitingBackgroundWriters)
{
    const channel_id_t cid = addChannel("c");
    Zdb holder(dbPath());
    holder.open();
    auto held = std::make_unique<ZdbTransaction>(holder);

    auto writer = [&](const char *title, bool background) {
        return std::thread([&, title, background] {
            Zdb own(dbPath());
            own.open();
            own.set_background(background);
            own.add_new_items(cid, itemsTitled(cid, {title}));
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(writer("background 1", true));
    threads.push_back(writer("background 2", true));
    std::this_thread::sleep_for(200ms);
    threads.push_back(writer("foreground", false));
    std::this_thread::sleep_for(200ms);
    held->commit();
    held.reset();
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(text("SELECT title FROM items ORDER BY iid LIMIT 1"), "foreground");
    EXPECT_EQ(scalar("SELECT count() FROM items"), 3);
}

// Writers that find the lock taken get it in the order they began to wait: each commit wakes the next in
// line only, so none of the later ones slips ahead of it.
TEST_F(ZdbConcurrency, WaitingWritersTakeTheLockInTheOrderTheyCame)
{
    const channel_id_t cid = addChannel("c");
    Zdb holder(dbPath());
    holder.open();
    auto held = std::make_unique<ZdbTransaction>(holder);

    constexpr int writers = 6;
    std::vector<std::thread> threads;
    // The next one starts once the last one waits (its busy handler has asked whether to stop).
    std::array<std::atomic<bool>, writers> waiting{};
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            Zdb own(dbPath());
            own.open();
            own.set_background(true);
            own.set_interrupt_check([&waiting, i] {
                waiting[static_cast<std::size_t>(i)] = true;
                return false;
            });
            own.add_new_items(cid, itemsTitled(cid, {"w" + std::to_string(i)}));
        });
        while (!waiting[static_cast<std::size_t>(i)]) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(20ms);
    }
    held->commit();
    held.reset();
    for (std::thread &t : threads) {
        t.join();
    }
    SQLiteStmt stmt(db.get_handle(), "SELECT title FROM items ORDER BY iid");
    std::vector<std::string> order;
    while (stmt.next_row()) {
        order.push_back(stmt.column_string(0));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"w0", "w1", "w2", "w3", "w4", "w5"}));
}

// The batch insertion of a refresh: new titles only (one title twice in the list is stored once), and
// the counts of the channel, of every folder holding it and of the library moved exactly, uncounted
// caches left uncounted.
TEST_F(ZdbConcurrency, BatchInsertionMovesTheCountsOnce)
{
    const channel_id_t cid = addChannel("c");
    const channel_id_t other = addChannel("other");
    const folder_id_t holding = db.add_folder(-1, "holding");
    const folder_id_t alsoHolding = db.add_folder(-1, "also");
    const folder_id_t notHolding = db.add_folder(-1, "not");
    const folder_id_t uncounted = db.add_folder(-1, "uncounted");
    for (folder_id_t f : {holding, alsoHolding, uncounted}) {
        db.add_folder_channel(f, cid);
    }
    db.add_folder_channel(notHolding, other);
    addItem(cid, "old");
    addItem(other, "x");
    for (folder_id_t f : {holding, alsoHolding, notHolding}) {
        db.item_count(f);
    }
    db.cache_set_item_count(uncounted, -1);
    db.items_in_channel(cid);
    db.item_count();

    EXPECT_EQ(db.add_new_items(cid, itemsTitled(cid, {"old", "n1", "n2", "n1", "n3"})), 3);
    EXPECT_EQ(db.cache_get_items_in_channel(cid), 4);
    EXPECT_EQ(db.cache_get_item_count(holding), 4);
    EXPECT_EQ(db.cache_get_item_count(alsoHolding), 4);
    EXPECT_EQ(db.cache_get_item_count(notHolding), 1);
    EXPECT_EQ(db.cache_get_item_count(uncounted), -1);
    EXPECT_EQ(db.get_num_items(), 5);
    EXPECT_EQ(scalar("SELECT count() FROM items WHERE cid = " + std::to_string(cid) + " AND new = 1"), 4);
    // What a refresh hands the window: the same caches, read, the uncounted one as -1.
    const Zdb::ChannelCounts carried = db.cached_counts_of_channel(cid);
    EXPECT_EQ(carried.channel, 4);
    EXPECT_EQ(carried.total, 5);
    EXPECT_EQ(carried.folders,
              (std::vector<std::pair<folder_id_t, int>>{{holding, 4}, {alsoHolding, 4}, {uncounted, -1}}));

    // Nothing new: nothing written.
    const int before = sqlite3_total_changes(db.get_handle());
    EXPECT_EQ(db.add_new_items(cid, itemsTitled(cid, {"old", "n1"})), 0);
    EXPECT_EQ(sqlite3_total_changes(db.get_handle()), before);
}

// A refresh's transaction counts the caches that were never counted (a file of an older release, a channel
// or folder counted never since) and stores them with its writes, so the counts it hands the window are
// whole; outside a transaction nothing is counted.
// A channel's first items (none stored yet) and a later batch: each title once, every row with all its
// values, in the list's order, across the statements that store many rows at once.
TEST_F(ZdbConcurrency, BatchInsertionKeepsTheListsOrderAndEachTitleOnce)
{
    const channel_id_t cid = addChannel("c");
    std::vector<std::string> titles;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        titles.push_back("t" + std::to_string(i));
        if (i % 7 == 3)
            titles.push_back("t" + std::to_string(i - 1)); // a title twice in the list
    }
    for (int i = 0; i < 40; ++i)
        expected.push_back("t" + std::to_string(i));
    ZdbItems first = itemsTitled(cid, titles);
    for (ZdbItem &item : first)
        item.set_uid("uid of " + item.get_title());
    EXPECT_EQ(db.add_new_items(cid, first), 40);
    EXPECT_EQ(db.add_new_items(cid, itemsTitled(cid, {"t39", "u0", "u1", "u0"})), 2);
    expected.insert(expected.end(), {"u0", "u1"});

    SQLiteStmt stmt(db.get_handle(), "SELECT title FROM items WHERE cid = ? ORDER BY iid");
    stmt.bind(1, cid);
    std::vector<std::string> order;
    while (stmt.next_row())
        order.push_back(stmt.column_string(0));
    EXPECT_EQ(order, expected);
    for (const char *title : {"t0", "t15", "t16", "t33", "t39"}) {
        EXPECT_EQ(text(std::string("SELECT uid FROM items WHERE title = '") + title + "'"),
                  std::string("uid of ") + title);
        EXPECT_EQ(text(std::string("SELECT url FROM items WHERE title = '") + title + "'"),
                  std::string("http://example.test/") + title);
    }
    EXPECT_EQ(db.cache_get_items_in_channel(cid), 42);
}

TEST_F(ZdbConcurrency, CountsCarriedFromATransactionAreCountedAndStored)
{
    const channel_id_t cid = addChannel("c");
    const channel_id_t other = addChannel("other");
    const folder_id_t holding = db.add_folder(-1, "holding");
    const folder_id_t notHolding = db.add_folder(-1, "not");
    db.add_folder_channel(holding, cid);
    db.add_folder_channel(holding, other);
    db.add_folder_channel(notHolding, other);
    addItem(cid, "a");
    addItem(other, "x");
    forgetCounts(db);

    const Zdb::ChannelCounts outside = db.cached_counts_of_channel(cid);
    EXPECT_EQ(outside.channel, -1);
    EXPECT_EQ(outside.total, -1);
    EXPECT_EQ(outside.folders, (std::vector<std::pair<folder_id_t, int>>{{holding, -1}}));

    Zdb::ChannelCounts carried;
    {
        ZdbTransaction transaction(db);
        EXPECT_EQ(db.add_new_items(cid, itemsTitled(cid, {"a", "b", "c"})), 2);
        carried = db.cached_counts_of_channel(cid);
        transaction.commit();
    }
    EXPECT_EQ(carried.channel, 3);
    EXPECT_EQ(carried.total, 4);
    EXPECT_EQ(carried.folders, (std::vector<std::pair<folder_id_t, int>>{{holding, 4}}));
    EXPECT_NE(carried.sequence, 0U);
    // Stored: the next transaction only reads them; the folder that does not hold the channel is untouched.
    EXPECT_EQ(db.cache_get_items_in_channel(cid), 3);
    EXPECT_EQ(db.cache_get_item_count(holding), 4);
    EXPECT_EQ(db.cache_get_item_count(notHolding), -1);
    EXPECT_EQ(db.get_num_items(), 4);
}

// Retiring touches only the rows still marked new: a second retirement writes nothing.
TEST_F(ZdbConcurrency, RetiringTwiceWritesOnce)
{
    const channel_id_t cid = addChannel("c");
    db.add_new_items(cid, itemsTitled(cid, {"a", "b"}));
    int before = sqlite3_total_changes(db.get_handle());
    db.retire_items(cid);
    EXPECT_EQ(sqlite3_total_changes(db.get_handle()) - before, 2);
    before = sqlite3_total_changes(db.get_handle());
    db.retire_items(cid);
    EXPECT_EQ(sqlite3_total_changes(db.get_handle()), before);
    EXPECT_EQ(scalar("SELECT count() FROM items WHERE new <> 0"), 0);
}

// The record without its document: every other field as stored, the document read on its own.
TEST_F(ZdbConcurrency, ChannelRecordWithoutTheDocument)
{
    ZdbChannel channel("named", "descr", "http://example.test/feed", "http://example.test/");
    channel.set_raw(std::string(100000, 'r'));
    channel.set_etag("\"e\"");
    channel.set_charset("koi8-r");
    const channel_id_t cid = db.add_channel(channel);
    ZdbChannel without;
    ASSERT_TRUE(db.get_channel_without_raw(cid, without));
    EXPECT_TRUE(without.get_raw().empty());
    without.set_raw(db.get_channel_raw(cid));
    ZdbChannel full;
    ASSERT_TRUE(db.get_channel(cid, full));
    EXPECT_EQ(without, full);
    EXPECT_TRUE(db.channel_exists(cid));
    EXPECT_FALSE(db.channel_exists(cid + 100));
    EXPECT_FALSE(db.get_channel_without_raw(cid + 100, without));
}

// A connection whose file was made anew in its place (recreate on another connection) closes without
// touching the new file's log: what was committed to the new file stays.
TEST_F(ZdbConcurrency, ClosingAConnectionToAReplacedFileLeavesTheNewFileWhole)
{
    Zdb stale(dbPath());
    stale.open();
    stale.item_count();
    db.recreate();
    const channel_id_t cid = addChannel("after");
    addItem(cid, "kept");
    stale.close();
    db.close();
    Zdb check(dbPath());
    check.open();
    EXPECT_EQ(check.channel_count(), 1);
    EXPECT_EQ(check.items_in_channel_impl(cid), 1);
}

} // namespace
} // namespace zandrel::test

#include "model/db/zdb_transaction.h"
#include "tests/model/db/zdb_test_db.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zandrel::test {
namespace {

// Every statement the connection runs, as text, to see which transaction statements reach SQLite.
int recordStatement(unsigned, void *context, void *stmt, void *)
{
    auto *log = static_cast<std::vector<std::string> *>(context);
    log->push_back(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)));
    return 0;
}

std::vector<std::string> transactionStatements(const std::vector<std::string> &log)
{
    std::vector<std::string> out;
    for (const std::string &s : log) {
        if (s.rfind("BEGIN", 0) == 0 || s == "COMMIT" || s == "ROLLBACK") {
            out.push_back(s);
        }
    }
    return out;
}

int refuseCommit(void *)
{
    return 1;
}

using ZdbTransactions = ZdbTest;

TEST_F(ZdbTransactions, NestedLevelsRunOneBeginAndOneCommit)
{
    Zdb other(dbPath());
    other.open();
    std::vector<std::string> log;
    sqlite3_trace_v2(db.get_handle(), SQLITE_TRACE_STMT, recordStatement, &log);
    {
        ZdbTransaction outer(db);
        {
            ZdbTransaction inner(db);
            addChannel("a");
            inner.commit();
        }
        EXPECT_EQ(other.channel_count(), 0) << "visible before the outermost commit";
        outer.commit();
    }
    sqlite3_trace_v2(db.get_handle(), 0, nullptr, nullptr);
    EXPECT_EQ(other.channel_count(), 1);
    EXPECT_EQ(transactionStatements(log),
              (std::vector<std::string>{"BEGIN IMMEDIATE TRANSACTION", "COMMIT"}));
}

TEST_F(ZdbTransactions, InnerRollbackUndoesTheOuterLevelAndItsCommitFails)
{
    std::vector<std::string> log;
    {
        ZdbTransaction outer(db);
        addChannel("outer");
        {
            ZdbTransaction inner(db);
            addChannel("inner");
        } // rolled back
        sqlite3_trace_v2(db.get_handle(), SQLITE_TRACE_STMT, recordStatement, &log);
        EXPECT_THROW(outer.commit(), ZdbException) << "lost work must not be reported as committed";
    } // the outer guard ends its level without running a statement
    sqlite3_trace_v2(db.get_handle(), 0, nullptr, nullptr);
    EXPECT_TRUE(transactionStatements(log).empty());
    EXPECT_EQ(db.channel_count(), 0);

    // The connection is usable again.
    ZdbTransaction next(db);
    addChannel("next");
    next.commit();
    EXPECT_EQ(db.channel_count(), 1);
}

TEST_F(ZdbTransactions, ExceptionLeavesNothingBehind)
{
    try {
        ZdbTransaction transaction(db);
        channel_id_t cid = addChannel("c");
        folder_id_t fid = db.add_folder(-1, "f");
        db.add_folder_channel(fid, cid);
        addItem(cid, "i");
        throw std::runtime_error("caller fails");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(db.channel_count(), 0);
    EXPECT_EQ(scalar("SELECT count() FROM folders"), 0);
    EXPECT_EQ(scalar("SELECT count() FROM items"), 0);
    EXPECT_EQ(scalar("SELECT count() FROM folder_channels"), 0);
    EXPECT_EQ(db.item_count(), 0);
}

TEST_F(ZdbTransactions, CommittedGuardDoesNothingOnDestruction)
{
    {
        ZdbTransaction transaction(db);
        addChannel("c");
        transaction.commit();
    }
    EXPECT_EQ(db.channel_count(), 1);
    // A commit with no transaction open is no failure.
    EXPECT_NO_THROW(db.transaction_commit());
    EXPECT_NO_THROW(db.transaction_rollback());
}

TEST_F(ZdbTransactions, FailedCommitRollsBackAndReleasesTheFile)
{
    channel_id_t cid = addChannel("c");
    sqlite3_commit_hook(db.get_handle(), refuseCommit, nullptr);
    {
        ZdbTransaction transaction(db);
        addItem(cid, "lost");
        try {
            transaction.commit();
            FAIL() << "commit succeeded";
        } catch (const ZdbException &e) {
            EXPECT_EQ(e.get_message(), "Error committing database transaction");
            EXPECT_EQ(e.get_function(), "Zdb::transaction_commit");
        }
    }
    sqlite3_commit_hook(db.get_handle(), nullptr, nullptr);
    EXPECT_NE(sqlite3_get_autocommit(db.get_handle()), 0) << "the connection still holds a transaction";

    // Another connection can write at once: no lock is left behind.
    Zdb other(dbPath());
    other.open();
    other.insert(ZdbItem(cid, "other", "", "u", -1), cid);
    EXPECT_EQ(db.items_in_channel_impl(cid), 1);
    EXPECT_EQ(db.items_in_channel(cid), 1);
}

// A trigger of the test's own makes one title impossible to store.
void refuseTitle(Zdb &db, const char *title)
{
    std::string sql = std::string("CREATE TRIGGER refuse BEFORE INSERT ON items WHEN NEW.title = '") + title +
                      "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    ASSERT_EQ(sqlite_exec(db.get_handle(), sql.c_str()), SQLITE_OK);
}

TEST_F(ZdbTransactions, FailedInsertFailsTheWholeTransaction)
{
    channel_id_t cid = addChannel("c");
    EXPECT_EQ(db.items_in_channel(cid), 0);
    EXPECT_EQ(db.item_count(), 0);
    refuseTitle(db, "bad");
    {
        ZdbTransaction transaction(db);
        addItem(cid, "good 1");
        try {
            addItem(cid, "bad");
            FAIL() << "insert succeeded";
        } catch (const ZdbException &e) {
            EXPECT_EQ(e.get_message(), "Error adding items");
            EXPECT_EQ(e.get_function(), "Zdb::insert");
        }
        // A caller that swallows the failure cannot go on as if nothing happened.
        EXPECT_THROW(addItem(cid, "good 2"), ZdbException);
        EXPECT_THROW(transaction.commit(), ZdbException);
    }
    EXPECT_EQ(scalar("SELECT count() FROM items"), 0);
    EXPECT_EQ(db.items_in_channel(cid), 0);
    EXPECT_EQ(db.item_count(), 0);
}

TEST_F(ZdbTransactions, WriterWaitsForTheOtherConnectionsTransaction)
{
    channel_id_t cid = addChannel("c");
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    ZdbTransaction holding(db);
    addItem(cid, "first");
    std::thread writer([&] {
        Zdb other(dbPath());
        other.open();
        started = true;
        other.insert(ZdbItem(cid, "second", "", "u", -1), cid);
        done = true;
    });
    while (!started) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "the second writer did not wait";
    holding.commit();
    writer.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(db.items_in_channel_impl(cid), 2);
}

// Two update-job-like writers on their own connections: each reads (the duplicate test) and then writes
// in one transaction, at the same time and on the same channels. Both must finish; nothing may be lost.
TEST_F(ZdbTransactions, ConcurrentReadThenWriteLosesNothing)
{
    constexpr int channels = 4;
    constexpr int rounds = 15;
    constexpr int items_per_round = 5;
    std::vector<channel_id_t> cids;
    folder_id_t fid = db.add_folder(-1, "all");
    for (int c = 0; c < channels; ++c) {
        cids.push_back(addChannel("c" + std::to_string(c)));
        db.add_folder_channel(fid, cids.back());
        db.items_in_channel(cids.back());
    }
    db.item_count();
    db.item_count(fid);

    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        try {
            Zdb own(dbPath());
            own.open();
            for (int r = 0; r < rounds; ++r) {
                channel_id_t cid = cids[static_cast<std::size_t>((r + id) % channels)];
                ZdbTransaction transaction(own);
                for (int i = 0; i < items_per_round; ++i) {
                    ZdbItem item(cid,
                                 "w" + std::to_string(id) + "-" + std::to_string(r) + "-" + std::to_string(i),
                                 "", "http://x", -1);
                    if (own.is_unique(item, cid)) {
                        own.insert(item, cid);
                    }
                }
                transaction.commit();
            }
        } catch (const std::exception &) {
            ++failures;
        }
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();

    EXPECT_EQ(failures, 0);
    constexpr int total = 2 * rounds * items_per_round;
    EXPECT_EQ(scalar("SELECT count() FROM items"), total);
    EXPECT_EQ(db.item_count(), total);
    EXPECT_EQ(db.item_count(fid), total);
    int sum = 0;
    for (channel_id_t cid : cids) {
        EXPECT_EQ(db.items_in_channel(cid), db.items_in_channel_impl(cid));
        sum += db.items_in_channel(cid);
    }
    EXPECT_EQ(sum, total);
}

} // namespace
} // namespace zandrel::test

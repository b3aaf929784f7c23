#include "engine/refresh_records.h"

#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::RefreshRecords;
using zandrel::test::TempHome;

// A library of a few batches of channels, each with an address and validators of its own.
class RefreshRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        db.recreate();
        ZdbTransaction transaction(db);
        for (int i = 0; i < 200; ++i) {
            ZdbChannel channel("c" + std::to_string(i), "", "http://example.org/" + std::to_string(i), "");
            channel.set_etag("\"" + std::to_string(i) + "\"");
            cids.push_back(db.add_channel(channel));
        }
        transaction.commit();
    }

    std::string path() const { return (home.home() / "zandrel.db").string(); }
    static bool never() { return false; }

    TempHome home;
    Zdb db{(home.home() / "zandrel.db").string()};
    std::vector<channel_id_t> cids;
};

TEST_F(RefreshRecordsTest, EachChannelOfTheRefreshGetsItsOwnRecordOnce)
{
    RefreshRecords records(cids, path());
    // A job of a later batch may come first; the earlier ones still get theirs.
    for (std::size_t i :
         {std::size_t{150}, std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{199}}) {
        const std::unique_ptr<ZdbChannel> record = records.take(cids[i], never);
        ASSERT_TRUE(record) << i;
        EXPECT_EQ(cids[i], record->get_cid());
        EXPECT_EQ("http://example.org/" + std::to_string(i), record->get_url());
        EXPECT_EQ("\"" + std::to_string(i) + "\"", record->get_etag());
        EXPECT_TRUE(record->get_raw().empty());
    }
    // Handed out already, or no channel of this refresh.
    EXPECT_FALSE(records.take(cids[0], never));
    EXPECT_FALSE(records.take(cids.back() + 1000, never));
}

TEST_F(RefreshRecordsTest, ARecordIsReadWhenItsBatchComesNotWhenTheRefreshStarts)
{
    RefreshRecords records(cids, path());
    ASSERT_TRUE(records.take(cids[0], never));
    // Changed and deleted after the refresh queued its jobs, before their batch was read.
    ZdbChannel edited;
    ASSERT_TRUE(db.get_channel(cids[150], edited));
    edited.set_url("http://example.org/moved");
    db.update(edited);
    db.delete_channel(cids[151]);

    const std::unique_ptr<ZdbChannel> record = records.take(cids[150], never);
    ASSERT_TRUE(record);
    EXPECT_EQ("http://example.org/moved", record->get_url());
    // The job of a deleted channel reads it itself and finds it gone.
    EXPECT_FALSE(records.take(cids[151], never));
}

TEST_F(RefreshRecordsTest, ReadingAheadHoldsAFewBatchesAndEndsWhenStopped)
{
    RefreshRecords records(cids, path());
    std::atomic<bool> stopped{false};
    std::thread reader([&] { records.readAhead([&] { return stopped.load(); }); });
    const std::size_t most = RefreshRecords::readAheadBatches * Zdb::channel_batch_limit;
    const auto waitForHeld = [&](std::size_t count) {
        for (int i = 0; i < 500 && records.held() < count; ++i)
            std::this_thread::sleep_for(10ms);
        return records.held();
    };
    EXPECT_EQ(most, waitForHeld(most));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(most, records.held()) << "read more than it may hold";

    // As jobs take theirs, the next batch is read.
    for (std::size_t i = 0; i < Zdb::channel_batch_limit; ++i)
        ASSERT_TRUE(records.take(cids[i], never));
    EXPECT_EQ(most, waitForHeld(most));

    // Stop: the jobs left take nothing, and the reader ends without reading the rest.
    stopped = true;
    const auto stop = std::chrono::steady_clock::now();
    reader.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 1s);
    EXPECT_EQ(most, records.held());
}

TEST_F(RefreshRecordsTest, ReadingAheadEndsOnceEveryRecordIsRead)
{
    const std::vector<channel_id_t> few(cids.begin(), cids.begin() + 10);
    RefreshRecords records(few, path());
    records.readAhead([] { return false; });
    EXPECT_EQ(few.size(), records.held());
    for (channel_id_t cid : few)
        EXPECT_TRUE(records.take(cid, never));
    EXPECT_EQ(0u, records.held());
}

TEST_F(RefreshRecordsTest, AReadThatFailsIsTheJobsToReport)
{
    RefreshRecords records(cids, (home.home() / "missing" / "zandrel.db").string());
    EXPECT_ANY_THROW(records.take(cids[0], never));
    // A read-ahead that cannot read leaves it to the jobs.
    records.readAhead([] { return false; });
    EXPECT_EQ(0u, records.held());
}

} // namespace

// The copying of the database log on a thread of its own: commits never copy it themselves while a
// checkpointer exists, the log stays short however much is written, and the end of a refresh cuts it to
// nothing.

#include "model/db/zdb_checkpointer.h"
#include "model/db/zdb_transaction.h"
#include "tests/model/db/zdb_test_db.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace zandrel::test {
namespace {

using namespace std::chrono_literals;
using ZdbCheckpoints = ZdbTest;

std::uintmax_t sizeOf(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// About `pages` pages of new items for the channel, in one transaction.
void writePages(Zdb &db, channel_id_t cid, int pages, int round)
{
    ZdbItems items;
    for (int i = 0; i < pages; ++i) {
        const std::string title = "r" + std::to_string(round) + "-" + std::to_string(i);
        items.emplace_back(cid, title, std::string(3500, 's'), "http://example.test/" + title, -1);
    }
    db.add_new_items(cid, items);
}

// With a checkpointer that is never due, commits leave the log alone far past SQLite's own threshold of
// 1,000 frames: the file itself does not grow, the log does.
TEST_F(ZdbCheckpoints, CommitsNeverCopyTheLogWhileACheckpointerExists)
{
    const channel_id_t cid = addChannel("c");
    ZdbCheckpointer::Policy never;
    never.start_frames = 1 << 30;
    ZdbCheckpointer checkpointer(dbPath(), never);
    const std::uintmax_t fileBefore = sizeOf(dbPath());
    for (int round = 0; round < 30; ++round) {
        writePages(db, cid, 50, round);
    }
    EXPECT_GT(sizeOf(dbPath() + "-wal"), 1500u * 4096u);
    EXPECT_EQ(sizeOf(dbPath()), fileBefore);
    EXPECT_EQ(checkpointer.counts().passive, 0);
}

// The log is copied and started over once it is long enough, on the checkpointer's thread: however much
// is written, the log file stays near that length; truncate() cuts it to nothing.
TEST_F(ZdbCheckpoints, LogStaysShortAndIsCutAtTheEnd)
{
    const channel_id_t cid = addChannel("c");
    ZdbCheckpointer::Policy small;
    small.start_frames = 200;
    ZdbCheckpointer checkpointer(dbPath(), small);
    std::uintmax_t largest = 0;
    for (int round = 0; round < 60; ++round) {
        writePages(db, cid, 40, round);
        largest = std::max(largest, sizeOf(dbPath() + "-wal"));
        // Each commit may only come so far ahead of the thread that copies.
        checkpointer.wait_idle(5s);
    }
    EXPECT_LT(largest, 400u * 4200u) << "the log was not started over";
    EXPECT_GT(checkpointer.counts().restarts, 3);
    EXPECT_EQ(db.items_in_channel_impl(cid), 60 * 40);

    checkpointer.truncate();
    ASSERT_TRUE(checkpointer.wait_idle(10s));
    EXPECT_EQ(sizeOf(dbPath() + "-wal"), 0u);
    EXPECT_EQ(checkpointer.counts().truncates, 1);
    // Everything is in the file itself now.
    Zdb reader(dbPath());
    reader.open();
    EXPECT_EQ(reader.items_in_channel_impl(cid), 60 * 40);
}

// Two checkpointers of one file (two Engines): the one that goes leaves the other in charge.
TEST_F(ZdbCheckpoints, ACheckpointerThatGoesLeavesTheOtherInCharge)
{
    const channel_id_t cid = addChannel("c");
    ZdbCheckpointer::Policy small;
    small.start_frames = 200;
    ZdbCheckpointer staying(dbPath(), small);
    std::make_unique<ZdbCheckpointer>(dbPath(), small).reset();
    for (int round = 0; round < 20; ++round) {
        writePages(db, cid, 40, round);
        staying.wait_idle(5s);
    }
    EXPECT_GT(staying.counts().restarts, 1);
}

// A checkpointer of a file that does not exist yet makes none.
TEST(ZdbCheckpointerAlone, MakesNoFile)
{
    TempDir dir;
    const std::string path = (dir.path() / "zandrel.db").string();
    {
        ZdbCheckpointer checkpointer(path);
        checkpointer.truncate();
        EXPECT_TRUE(checkpointer.wait_idle(10s));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace zandrel::test

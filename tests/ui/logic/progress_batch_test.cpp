/*
 * Tests ProgressBatch, which gathers row changes, per-channel counts and status changes during a
 * refresh so the window can show them in batches. A row keeps only its last state per channel and
 * is handed out as soon as it is asked for. Counts and status are held back to at most one showing
 * per interval, and nextDue tells the caller how long to wait before coming back. When two counts
 * for a channel arrive, their sequence numbers decide which one is kept.
 */
#include "ui/logic/progress_batch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ProgressBatch::Clock;

// channel is the value the checks read back to tell which Counts was kept, and sequence is what
// decides between arrivals.
Zdb::ChannelCounts countsAt(int channel, std::uint64_t sequence)
{
    Zdb::ChannelCounts counts;
    counts.channel = channel;
    counts.total = channel;
    counts.sequence = sequence;
    return counts;
}

TEST(ProgressBatch, RowsShowTheLastStateOfEachChannelOnce)
{
    ProgressBatch batch;
    batch.rowChanged(7, true);
    batch.rowChanged(3, true);
    batch.rowChanged(7, false);
    const std::vector<std::pair<channel_id_t, bool>> expected{{3, true}, {7, false}};
    // Channel 3 comes before 7 although 7 changed first, and 7 shows only its later state, false.
    EXPECT_EQ(batch.takeRows(), expected);
    EXPECT_TRUE(batch.takeRows().empty());
    EXPECT_TRUE(batch.empty());
}

TEST(ProgressBatch, KeepsTheNewerCountsOfAChannel)
{
    struct Case {
        const char *name;
        std::vector<ProgressBatch::Counts> arriving;
        std::optional<int> shown; // the channel count kept; nothing: read from the database
    };
    // A nullopt stands for reading the channel from the database. It replaces earlier carried
    // counts, and later carried counts do not replace it.
    const Case cases[] = {
        {"newer replaces older", {countsAt(1, 10), countsAt(2, 11)}, 2},
        {"older arriving late is dropped", {countsAt(2, 11), countsAt(1, 10)}, 2},
        {"the same sequence: the later", {countsAt(1, 10), countsAt(2, 10)}, 2},
        {"a database read wins over carried counts", {countsAt(1, 10), std::nullopt}, std::nullopt},
        {"carried counts after a database read still read it", {std::nullopt, countsAt(2, 11)}, std::nullopt},
    };
    for (const Case &c : cases) {
        ProgressBatch batch;
        for (const ProgressBatch::Counts &counts : c.arriving)
            batch.countsChanged(5, counts);
        // Channel 6 adds a second entry, so every case expects two, with channel 5 first.
        batch.countsChanged(6, countsAt(9, 1));
        const ProgressBatch::Shown shown = batch.takeCounts(Clock::now());
        ASSERT_EQ(shown.counts.size(), 2u) << c.name;
        EXPECT_EQ(shown.counts[0].first, 5) << c.name;
        const ProgressBatch::Counts &kept = shown.counts[0].second;
        EXPECT_EQ(kept.has_value(), c.shown.has_value()) << c.name;
        if (kept && c.shown) {
            EXPECT_EQ(kept->channel, *c.shown) << c.name;
        }
        EXPECT_EQ(shown.counts[1].second->channel, 9) << c.name;
        EXPECT_FALSE(shown.status) << c.name;
    }
}

TEST(ProgressBatch, CountsAndStatusAreShownAtMostOncePerInterval)
{
    // The interval is 50 ms; the batch starts empty, so nothing is due and there is no time to
    // come back.
    ProgressBatch batch(50ms);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(batch.countsDue(start));
    EXPECT_EQ(batch.nextDue(start), std::nullopt);

    // The first change of a refresh shows at once.
    batch.statusChanged();
    EXPECT_TRUE(batch.countsDue(start));
    EXPECT_EQ(batch.nextDue(start), Clock::duration::zero());
    EXPECT_TRUE(batch.takeCounts(start).status);
    EXPECT_TRUE(batch.empty());

    // Within the interval the next ones wait, and the batch says when to come back.
    batch.countsChanged(1, countsAt(1, 1));
    EXPECT_FALSE(batch.holdsStatus());
    batch.statusChanged();
    EXPECT_TRUE(batch.holdsStatus());
    EXPECT_FALSE(batch.countsDue(start + 20ms));
    // The last showing was at start, so at start+20ms the 50 ms interval leaves 30 ms to wait.
    EXPECT_EQ(batch.nextDue(start + 20ms), Clock::duration(30ms));
    // Rows are not held back by the interval.
    batch.rowChanged(1, false);
    // A waiting row makes nextDue zero, although the counts are still not due.
    EXPECT_EQ(batch.nextDue(start + 20ms), Clock::duration::zero());
    EXPECT_FALSE(batch.countsDue(start + 20ms));
    batch.takeRows();

    EXPECT_TRUE(batch.countsDue(start + 50ms));
    const ProgressBatch::Shown shown = batch.takeCounts(start + 50ms);
    EXPECT_EQ(shown.counts.size(), 1u);
    EXPECT_TRUE(shown.status);
    EXPECT_FALSE(batch.holdsStatus());
    // The interval runs from the last showing.
    batch.statusChanged();
    EXPECT_FALSE(batch.countsDue(start + 99ms));
    // The showing at start+50ms moves the next allowed one to start+100ms, so 99 ms is still too
    // early.
    EXPECT_TRUE(batch.countsDue(start + 100ms));
}

} // namespace

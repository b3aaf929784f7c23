/*
 * Exercises the item side of Zdb through the ZdbTest fixture's db: storing and reading items,
 * sorted listing, uniqueness, purging by a channel's keep time, the cached counts per channel,
 * folder and total, clearing, retiring the new mark, and vacuuming. Most tests build channels and
 * items with the fixture's addChannel and addItem helpers. They then read back through get_item,
 * get_items, the count calls or a raw SQL scalar. The purgeCases table is shared by two tests, so
 * purge_channel and the refresh read stored_items are held to the same expectations.
 */
#include "model/db/zdb_transaction.h"
#include "tests/model/db/zdb_test_db.h"

#include <climits>
#include <ctime>
#include <string>
#include <unordered_set>

namespace zandrel::test {
namespace {

// Seconds in a day, since keep times and ages are all in seconds; for example, 31 * day is
// 2678400.
constexpr std::time_t day = 86400;

// A channel's keep time, how old its deleted (or kept) items are, and whether a purge removes them.
struct PurgeCase {
    // Passed to set_keep as it stands. With keep 0, an item 31 days old is purged and one 29 days
    // old is not; -1 also purges at 31 days.
    int keep;
    // How far before the shared now the dated item's time is set.
    std::time_t age;
    // When false, both items stay live, and the 400-day row shows that age alone removes nothing.
    bool deleted;
    // Expected fate of the dated item only; the item without a time is expected to stay in every
    // case.
    bool purged;
};
// {7 * day, 8 * day} is purged because it is a day past a seven-day keep, while 6 days stays.
// INT_MAX seconds is about 68 years, so even a 4000-day-old deleted item is kept.
constexpr PurgeCase purgeCases[] = {{0, 31 * day, true, true},         {0, 29 * day, true, false},
                                    {-1, 31 * day, true, true},        {0, 400 * day, false, false},
                                    {7 * day, 8 * day, true, true},    {7 * day, 6 * day, true, false},
                                    {INT_MAX, 4000 * day, true, false}};

// Adds to ZdbTest the one helper that turns a PurgeCase into a stored channel.
class ZdbItemOps : public ZdbTest {
protected:
    struct PurgeChannel {
        channel_id_t cid;
        item_id_t old;      // the item of the case's age, deleted if the case says so
        item_id_t timeless; // an item without a time, deleted alike
    };

    // A channel set up as the case says: its keep time, and two items deleted (or kept) as it says.
    PurgeChannel addPurgeCase(const PurgeCase &c, std::time_t now)
    {
        // Only keep matters to the purge cases; the name repeats, so cases sharing one database
        // are told apart by cid alone.
        ZdbChannel channel("c", "", "http://x/", "");
        channel.set_keep(c.keep);
        const channel_id_t cid = db.add_channel(channel);
        // Braced initialisation runs left to right, so "old" is stored before "no time". Time -1
        // gives an item that no keep may remove.
        const PurgeChannel added{cid, addItem(cid, "old", now - c.age), addItem(cid, "no time", -1)};
        // Both items are stored live first and only then marked, so the purge sees deleted rows
        // with the case's ages.
        if (c.deleted) {
            db.set_deleted(cid, added.old, true);
            db.set_deleted(cid, added.timeless, true);
        }
        return added;
    }
};

// The title and URL carry quotes, a semicolon and comment dashes, so a field stored or matched
// wrongly shows up in the reads below.
TEST_F(ZdbItemOps, InsertStoresEveryFieldMarkedNewUnderTheGivenChannel)
{
    channel_id_t cid = addChannel("c");
    // The item's own cid of 999 differs from the channel passed to insert, and the read checks
    // that the given channel is the one stored.
    ZdbItem item(999, "It's \"quoted\"; --", "<b>sub</b>", "http://x/1?a='b'", 1173864413);
    item.set_uid("urn:1");
    item.set_author_name("Ann \xc3\x84");
    item.set_author_email("ann@x");
    item.set_comments_url("http://x/c");
    item.set_comments_feed("http://x/cf");
    item.set_visited(true);
    item.set_locked(true);
    item.set_rating(3);
    item.set_score(12);
    item.set_encl_url("http://x/e.mp3");
    item.set_encl_loc("/tmp/e.mp3");
    // Cleared on purpose: the stored row must still read back as new.
    item.set_new(false);
    item_id_t iid = db.insert(item, cid);
    EXPECT_GT(iid, 0);

    ZdbItem read;
    ASSERT_TRUE(db.get_item(iid, read));
    EXPECT_EQ(read.get_iid(), iid);
    EXPECT_EQ(read.get_cid(), cid) << "the channel given, not the item's";
    EXPECT_TRUE(read.get_new()) << "a stored item is always new";
    EXPECT_EQ(read.get_title(), item.get_title());
    EXPECT_EQ(read.get_subtitle(), item.get_subtitle());
    EXPECT_EQ(read.get_uid(), "urn:1");
    EXPECT_EQ(read.get_author_name(), item.get_author_name());
    EXPECT_EQ(read.get_author_email(), "ann@x");
    EXPECT_EQ(read.get_url(), item.get_url());
    EXPECT_EQ(read.get_comments_url(), "http://x/c");
    EXPECT_EQ(read.get_comments_feed(), "http://x/cf");
    EXPECT_EQ(read.get_time(), 1173864413);
    EXPECT_TRUE(read.get_visited());
    EXPECT_TRUE(read.get_locked());
    EXPECT_FALSE(read.get_deleted());
    EXPECT_EQ(read.get_rating(), 3);
    EXPECT_EQ(read.get_score(), 12);
    EXPECT_EQ(read.get_encl_url(), "http://x/e.mp3");
    EXPECT_EQ(read.get_encl_loc(), "/tmp/e.mp3");
    // is_unique looks up this title in cid, so false shows the quoted title is matched once
    // stored.
    EXPECT_FALSE(db.is_unique(item, cid)) << "a title with quotes is found again";
    EXPECT_TRUE(db.is_locked(iid));
    // No item is stored under iid + 100 in this test, so is_locked reports false instead of
    // failing.
    EXPECT_FALSE(db.is_locked(iid + 100));

    // A failed get_item must return false and leave the output record untouched.
    ZdbItem untouched(1, "keep", "", "", 5);
    EXPECT_FALSE(db.get_item(iid + 100, untouched));
    EXPECT_EQ(untouched.get_title(), "keep");
}

// Titles b, a, c, d get times 200, 300, 100, 400, and a is deleted. By title (column 2) ascending
// this gives b, c, d. By time (column 10) it gives c, b, d, and order 7 reverses that just as 1
// does. By iid (column 0) descending it gives insertion order reversed: d, c, b.
TEST_F(ZdbItemOps, SortedItemsFollowColumnAndOrderAndSkipDeleted)
{
    channel_id_t cid = addChannel("c");
    addItem(cid, "b", 200);
    item_id_t gone = addItem(cid, "a", 300);
    addItem(cid, "c", 100);
    addItem(cid, "d", 400);
    db.set_deleted(cid, gone, true);

    struct {
        int column;
        int order;
        std::vector<std::string> titles;
    } cases[] = {{2, 0, {"b", "c", "d"}},
                 {2, 1, {"d", "c", "b"}},
                 {10, 0, {"c", "b", "d"}},
                 {10, 7, {"d", "b", "c"}},
                 {0, 1, {"d", "c", "b"}}};
    for (const auto &c : cases) {
        ZdbItems items;
        // The return value counts live items, so it is 3 with "a" excluded.
        EXPECT_EQ(db.get_items_sorted(cid, items, c.column, c.order), 3);
        std::vector<std::string> titles;
        for (const ZdbItem &item : items) {
            titles.push_back(item.get_title());
        }
        EXPECT_EQ(titles, c.titles) << "column " << c.column << " order " << c.order;
    }
    ZdbItems unsorted;
    // The unsorted listing skips the deleted item too.
    EXPECT_EQ(db.get_items(cid, unsorted), 3);
}

TEST_F(ZdbItemOps, UniquenessSeesDeletedItemsUntilPurgedAndOnlyInItsChannel)
{
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    // The item is old enough that purge_channel below removes it once it is deleted.
    item_id_t iid = addItem(a, "title", std::time(nullptr) - 40 * day);
    // Only the title is made to match; the time -1 differs from the stored item's.
    ZdbItem same(a, "title", "", "", -1);
    EXPECT_FALSE(db.is_unique(same, a));
    // The same title in another channel still counts as unique.
    EXPECT_TRUE(db.is_unique(same, b));
    db.set_deleted(a, iid, true);
    EXPECT_FALSE(db.is_unique(same, a)) << "a deleted item is not stored again";
    db.purge_channel(a);
    // Once the purge removes the row, the title may be stored again.
    EXPECT_TRUE(db.is_unique(same, a));
}

TEST_F(ZdbItemOps, PurgeRemovesOnlyDeletedItemsOlderThanTheKeepTime)
{
    // One now for every case, so the ages written by addPurgeCase are exact.
    std::time_t now = std::time(nullptr);
    for (const PurgeCase &c : purgeCases) {
        // Each case gets its own channel and is purged before the next case adds rows.
        const PurgeChannel added = addPurgeCase(c, now);
        db.purge_channel(added.cid);
        ZdbItem item;
        // get_item fails only when the row is gone, so its result must be the negation of purged.
        EXPECT_EQ(db.get_item(added.old, item), !c.purged) << "keep " << c.keep << " age " << c.age / day;
        EXPECT_TRUE(db.get_item(added.timeless, item)) << "an item without a time has no age";
    }
}

TEST_F(ZdbItemOps, CountsOfANewChannelOfAnUncountedOneAndOfACountedOne)
{
    channel_id_t fresh = addChannel("fresh");
    // A channel added this way starts counted at 0, not at the uncounted -1.
    EXPECT_EQ(db.cache_get_items_in_channel(fresh), 0) << "a new channel is stored counted";
    for (const char *title : {"1", "2", "3"}) {
        addItem(fresh, title);
    }
    EXPECT_EQ(db.cache_get_items_in_channel(fresh), 3) << "a new channel's count moves with its items";

    // A cache never counted (a file of an older release) is not moved: it is counted when it is read.
    channel_id_t uncounted = addChannel("uncounted");
    // -1 marks the channel's cache as never counted.
    db.cache_set_items_in_channel(uncounted, -1);
    for (const char *title : {"1", "2"}) {
        addItem(uncounted, title);
    }
    EXPECT_EQ(db.cache_get_items_in_channel(uncounted), -1) << "an uncounted cache stays uncounted";
    // With the cache at -1, items_in_channel counts the rows and finds the two added.
    EXPECT_EQ(db.items_in_channel(uncounted), 2);

    channel_id_t counted = addChannel("counted");
    // The channel holds no items, so a result of 6 proves the cache of 5 was moved by one; a
    // recount would have given 1.
    db.cache_set_items_in_channel(counted, 5);
    addItem(counted, "x");
    EXPECT_EQ(db.items_in_channel(counted), 6) << "a counted cache moves by one without recounting";
}

TEST_F(ZdbItemOps, DeletingTwiceLowersTheCountsOnce)
{
    channel_id_t cid = addChannel("c");
    channel_id_t other = addChannel("other");
    folder_id_t fid = db.add_folder(-1, "f");
    db.add_folder_channel(fid, cid);
    item_id_t iid = addItem(cid, "x");
    addItem(cid, "y");
    // These calls fill the total and folder caches; without them the total stays -1, as the next
    // test shows.
    EXPECT_EQ(db.item_count(), 2);
    EXPECT_EQ(db.item_count(fid), 2);

    struct {
        bool deleted;
        int expected;
    } steps[] = {{true, 1}, {true, 1}, {false, 2}, {false, 2}, {true, 1}};
    for (const auto &step : steps) {
        // The caller names the wrong channel: the counts still follow the item's own.
        db.set_deleted(other, iid, step.deleted);
        EXPECT_EQ(db.get_num_items(), step.expected);
        EXPECT_EQ(db.cache_get_items_in_channel(cid), step.expected);
        EXPECT_EQ(db.cache_get_item_count(fid), step.expected);
    }
    // No item was ever stored or counted under other.
    EXPECT_EQ(db.items_in_channel(other), 0);
}

TEST_F(ZdbItemOps, UncountedTotalStaysUncountedOnDeletion)
{
    channel_id_t cid = addChannel("c");
    item_id_t iid = addItem(cid, "x");
    // No item_count() call came first, so the total cache is still uncounted after the insert.
    EXPECT_EQ(db.get_num_items(), -1);
    db.set_deleted(cid, iid, true);
    EXPECT_EQ(db.get_num_items(), -1);
    // Deletion leaves the -1 in place, while item_count() counts afresh and finds 0 live items.
    EXPECT_EQ(db.item_count(), 0);
}

TEST_F(ZdbItemOps, ClearingLeavesLockedItems)
{
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    folder_id_t fid = db.add_folder(-1, "f");
    db.add_folder_channel(fid, a);
    item_id_t locked_a = addItem(a, "locked");
    db.set_locked(locked_a, true);
    addItem(a, "free");
    item_id_t locked_b = addItem(b, "locked");
    db.set_locked(locked_b, true);
    addItem(b, "free 1");
    addItem(b, "free 2");
    // Counting first fills the caches, so the clears below must lower them.
    db.item_count();
    db.item_count(fid);

    // Clearing a keeps its locked item: a's and the folder's caches drop from 2 to 1, and the
    // total drops from 5 to 4.
    db.clear_channel(a);
    EXPECT_EQ(db.cache_get_items_in_channel(a), 1);
    EXPECT_EQ(db.cache_get_item_count(fid), 1);
    EXPECT_EQ(db.get_num_items(), 4);
    EXPECT_EQ(db.items_in_channel(b), 3);

    // Every channel keeps only its locked item, so the total falls to 2 and b's cache to 1.
    db.set_all_deleted();
    EXPECT_EQ(db.cache_get_items_in_channel(b), 1);
    EXPECT_EQ(db.get_num_items(), 2);
    ZdbItems left;
    db.get_items(b, left);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].get_iid(), locked_b);
}

TEST_F(ZdbItemOps, FlagsAndRetirement)
{
    channel_id_t cid = addChannel("c");
    item_id_t iid = addItem(cid, "x");
    db.set_visited(iid, true);
    db.set_locked(iid, true);
    ZdbItem item;
    ASSERT_TRUE(db.get_item(iid, item));
    EXPECT_TRUE(item.get_visited());
    EXPECT_TRUE(item.get_locked());
    EXPECT_TRUE(item.get_new());
    // The item is still locked here, and the read shows retirement ends its new mark anyway.
    db.retire_items(cid);
    db.set_locked(iid, false);
    ASSERT_TRUE(db.get_item(iid, item));
    EXPECT_FALSE(item.get_new());
    EXPECT_FALSE(item.get_locked());
    EXPECT_NO_THROW(db.vacuum());
}

TEST_F(ZdbItemOps, TheRefreshReadTellsWhatThePurgeWouldRemove)
{
    // The same cases as the purge's own: the read must agree with it, and spare what the feed carries.
    std::time_t now = std::time(nullptr);
    for (const PurgeCase &c : purgeCases) {
        const channel_id_t cid = addPurgeCase(c, now).cid;
        // An empty list of feed titles spares nothing, so expired must match the purge outcome.
        const Zdb::StoredItems stored = db.stored_items(cid, {});
        EXPECT_EQ(stored.expired, c.purged) << "keep " << c.keep << " age " << c.age / day;
        // expired_items lists something exactly when stored_items reports expired.
        EXPECT_EQ(stored.expired, !db.expired_items(cid, {}).empty());
        // titles holds both items, deleted or not, so a refresh can recognise them.
        EXPECT_EQ(stored.titles, (std::unordered_set<std::string>{"old", "no time"}));
        // Naming "old" among the feed's titles spares it, and the timeless item never expires, so
        // nothing is expired.
        EXPECT_FALSE(db.stored_items(cid, {"old"}).expired) << "a deleted item the feed still carries stays";
    }
}

TEST_F(ZdbItemOps, RetiringThroughTheRefreshReadEndsTheMarkOfEveryNewRowOfTheChannelAlone)
{
    // What may happen between the read and the write, and how the channel's rows lie in the table.
    struct Case {
        const char *name;
        int spread;         // rows of another channel stored between two of this channel's new rows
        bool stored_later;  // a new row of the channel stored after the read
        bool retired_later; // the channel's rows retired by another writer after the read
        bool counter_known; // the read found the table's id counter
    } cases[] = {
        {"close together", 0, false, false, true},
        {"another channel's rows between", 3, false, false, true},
        {"far apart", 300, false, false, true},
        {"a row stored after the read", 0, true, false, true},
        {"retired meanwhile", 0, false, true, true},
        {"no counter", 3, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database, so the rows lie as the case sets them.
        db.recreate();
        channel_id_t cid = addChannel("c");
        channel_id_t other = addChannel("o");
        addItem(cid, "retired before");
        // This item's mark ends before the read, so only "first" and "second" are marked, hence a
        // count of 2.
        db.retire_items(cid);
        addItem(cid, "first");
        // spread rows of the other channel lie between "first" and "second" in id order.
        for (int i = 0; i < c.spread; ++i)
            addItem(other, "between " + std::to_string(i));
        addItem(cid, "second");
        // A new row of the other channel after "second" must keep its mark.
        addItem(other, "after");
        Zdb::StoredItems stored = db.stored_items(cid, {});
        EXPECT_EQ(stored.marked.count, 2);
        // issued is the table's id counter as read, never below the last marked id.
        EXPECT_GE(stored.marked.issued, stored.marked.last);
        if (!c.counter_known)
            stored.marked.issued = -1;
        if (c.stored_later)
            addItem(cid, "later");
        if (c.retired_later)
            db.retire_items(cid);
        // Every new row of cid must lose its mark, including one stored after the read, in every
        // case.
        db.retire_items(cid, stored.marked);
        EXPECT_EQ(scalar("SELECT count() FROM items WHERE cid = " + std::to_string(cid) + " AND new <> 0"),
                  0);
        EXPECT_EQ(scalar("SELECT count() FROM items WHERE cid = " + std::to_string(other) + " AND new = 0"),
                  0)
            << "another channel's rows keep their mark";
        // A fresh read then finds no marked rows.
        EXPECT_FALSE(db.stored_items(cid, {}).marked.count);
    }
}

TEST_F(ZdbItemOps, VacuumShrinksTheFileItself)
{
    channel_id_t cid = addChannel("big");
    // 500 titles of just over 2000 bytes each make about a megabyte of rows.
    const std::string padding(2000, 'x');
    for (int i = 0; i < 500; ++i)
        addItem(cid, padding + std::to_string(i));
    db.delete_channel(cid);
    // The size is taken after the delete, so the drop below a quarter comes from vacuum alone.
    const auto before = std::filesystem::file_size(db.get_path());
    db.vacuum();
    // The compacted pages must be in the database file, not only in its write-ahead log.
    EXPECT_LT(std::filesystem::file_size(db.get_path()), before / 4);
}

TEST_F(ZdbItemOps, ClearingAFolderTreeClearsEveryChannelBelowOnce)
{
    folder_id_t top = db.add_folder(-1, "top");
    folder_id_t sub = db.add_folder(top, "sub");
    folder_id_t outside = db.add_folder(-1, "outside");
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    channel_id_t c = addChannel("c");
    db.add_folder_channel(top, a);
    // a is linked under both top and its child sub, so the tree reaches it twice.
    db.add_folder_channel(sub, a);
    db.add_folder_channel(sub, b);
    db.add_folder_channel(outside, c);
    for (channel_id_t cid : {a, b, c}) {
        addItem(cid, "1");
        addItem(cid, "2");
    }
    // a and b lie under top and are cleared; c sits outside, so it keeps two items, which are also
    // the whole total.
    db.clear_folder_tree(top);
    EXPECT_EQ(db.items_in_channel(a), 0);
    EXPECT_EQ(db.items_in_channel(b), 0);
    EXPECT_EQ(db.items_in_channel(c), 2);
    EXPECT_EQ(db.item_count(), 2);
    // No folder with id 9999 is made here, and clearing that tree throws.
    EXPECT_THROW(db.clear_folder_tree(9999), ZdbException);
}

} // namespace
} // namespace zandrel::test

// The cached counts of undeleted items (per channel, per folder, in total) must equal a recount after any
// sequence of operations. A long random sequence with a fixed seed drives every operation that moves
// items or links; after each step every counted cache is compared with a recount.

#include "model/db/zdb_transaction.h"
#include "tests/model/db/zdb_test_db.h"

#include <ctime>
#include <random>
#include <stdexcept>
#include <vector>

namespace zandrel::test {
namespace {

// Fixture that drives random operations from a seeded generator. items is only ever appended to
// and never pruned, so it can hold ids of rows that later steps removed and can list one id more
// than once; a drawn id may therefore name no row.
class CountsProperty : public ZdbTest {
protected:
    // Draws a uniformly random element. values must not be empty, since size() - 1 would wrap to
    // the largest size_t; every caller checks for emptiness first.
    template <typename T> T pick(const std::vector<T> &values)
    {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
    }

    // Returns 0 to n - 1 inclusive; for example, roll(4) gives 0, 1, 2 or 3.
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    channel_ids_t channels()
    {
        channel_ids_t ids;
        db.get_all_channels(ids);
        return ids;
    }

    folder_ids_t folders()
    {
        folder_ids_t ids;
        db.get_folder_ids(ids);
        return ids;
    }

    // When earlier steps have deleted every channel, a new one is added so the step still has a
    // target. Otherwise the ids are copied into a vector for pick.
    channel_id_t someChannel()
    {
        channel_ids_t ids = channels();
        return ids.empty() ? addChannel("c") : pick(std::vector<channel_id_t>(ids.begin(), ids.end()));
    }

    // Same fallback as someChannel: if no folder is left, a new top-level folder is made.
    folder_id_t someFolder()
    {
        folder_ids_t ids = folders();
        return ids.empty() ? db.add_folder(-1, "f") : pick(std::vector<folder_id_t>(ids.begin(), ids.end()));
    }

    // -1 when no item id has been recorded yet; the operations then receive -1 as the item.
    item_id_t someItem() { return items.empty() ? -1 : pick(items); }

    void insertBatch()
    {
        // Like an update: retire, then add the unique ones in one transaction, item by item or as the
        // update job does (counts moved once for the whole batch).
        channel_id_t cid = someChannel();
        db.retire_items(cid);
        // A batch holds 1 to 4 items.
        int n = 1 + roll(4);
        ZdbItems batch;
        for (int i = 0; i < n; ++i) {
            // Titles come from only 40 values, so repeats within a batch and against stored titles
            // are frequent. Dates go back 0 to 59 days.
            batch.emplace_back(cid, "t" + std::to_string(roll(40)), "", "http://x",
                               std::time(nullptr) - roll(60) * 86400);
        }
        // Half the batches use add_new_items. It returns a count, not ids, so every iid of the
        // channel is read back afterwards, including ids already recorded.
        if (roll(2) == 0) {
            db.add_new_items(cid, batch);
            SQLiteStmt stmt(db.get_handle(), "SELECT iid FROM items WHERE cid = ?");
            stmt.bind(1, cid);
            while (stmt.next_row()) {
                items.push_back(stmt.column_int64(0));
            }
            return;
        }
        // The other half checks and inserts item by item inside one committed transaction,
        // recording each id that insert returns.
        ZdbTransaction transaction(db);
        for (const ZdbItem &item : batch) {
            if (db.is_unique(item, cid)) {
                items.push_back(db.insert(item, cid));
            }
        }
        transaction.commit();
    }

    // Writes inside a transaction and then leaves its scope by exception without calling commit.
    // The id of the added item is still recorded, so later steps may target it.
    void abandonedTransaction()
    {
        try {
            ZdbTransaction transaction(db);
            channel_id_t cid = someChannel();
            items.push_back(addItem(cid, "abandoned" + std::to_string(roll(1000))));
            db.set_deleted(cid, someItem(), true);
            db.clear_channel(someChannel());
            throw std::runtime_error("abandon");
        } catch (const std::runtime_error &) {
        }
    }

    std::string step()
    {
        // roll(22) gives 0 to 21. The weights are: inserting 4/22, marking deleted 3/22, linking
        // 2/22. The default branch only catches 21, so an abandoned transaction happens 1/22 of
        // the time.
        switch (roll(22)) {
        case 0:
            addChannel("c" + std::to_string(roll(1000)));
            return "add channel";
        case 1:
            // In one draw of three the new folder is top-level; otherwise it goes under an
            // existing folder.
            db.add_folder(roll(3) == 0 ? -1 : someFolder(), "f");
            return "add folder";
        case 2:
        case 3:
            db.add_folder_channel(someFolder(), someChannel());
            return "link";
        case 4:
            db.delete_folder_channels(someFolder(), {someChannel()});
            return "unlink";
        case 5:
        case 6:
        case 7:
        case 8:
            insertBatch();
            return "insert";
        case 9:
            db.set_visited(someItem(), roll(2) == 0);
            return "visited";
        case 10:
            db.set_locked(someItem(), roll(2) == 0);
            return "locked";
        case 11:
        case 12:
        case 13:
            // The channel named may be the wrong one.
            db.set_deleted(someChannel(), someItem(), roll(3) != 0);
            return "deleted";
        case 14:
            db.clear_channel(someChannel());
            return "clear channel";
        case 15:
            db.clear_folder_tree(someFolder());
            return "clear folder tree";
        case 16:
            // The destructive delete-all runs only one time in four when this case comes up.
            if (roll(4) == 0) {
                db.set_all_deleted();
            }
            return "delete all";
        case 17:
            db.purge_channel(someChannel());
            return "purge";
        case 18:
            // Deletes a channel one time in three. Otherwise it deletes a folder, with a random
            // choice of whether its channels go too.
            if (roll(3) == 0) {
                db.delete_channel(someChannel());
            } else {
                db.delete_folder(someFolder(), roll(2) == 0);
            }
            return "delete channel or folder";
        case 19:
            // Read the caches, which counts the uncounted ones.
            db.item_count();
            db.items_in_channel(someChannel());
            db.item_count(someFolder());
            return "read counts";
        case 20:
            // Forget a cache, as an older file would have it.
            if (roll(2) == 0) {
                db.cache_set_items_in_channel(someChannel(), -1);
            } else {
                db.set_num_items(-1);
            }
            return "forget a cache";
        default:
            abandonedTransaction();
            return "abandoned transaction";
        }
    }

    // Caches holding -1 are uncounted and are skipped; only counted ones must equal a recount.
    // ASSERT stops at the first mismatch, and the message names the step.
    void expectCachesMatchRecounts(const std::string &after)
    {
        for (channel_id_t cid : channels()) {
            int cached = db.cache_get_items_in_channel(cid);
            if (cached != -1) {
                ASSERT_EQ(cached, db.items_in_channel_impl(cid)) << "channel " << cid << " after " << after;
            }
        }
        for (folder_id_t fid : folders()) {
            int cached = db.cache_get_item_count(fid);
            if (cached != -1) {
                ASSERT_EQ(cached, db.item_count_impl(fid)) << "folder " << fid << " after " << after;
            }
        }
        std::int64_t total = db.get_num_items();
        if (total != -1) {
            ASSERT_EQ(total, db.item_total_impl()) << "total after " << after;
        }
    }

    // A fixed seed makes every run draw the same sequence, so a failing step number can be
    // reproduced.
    std::mt19937 rng{20070314};
    std::vector<item_id_t> items;
};

TEST_F(CountsProperty, CachedCountsEqualRecountsAfterEveryStep)
{
    for (int i = 0; i < 4; ++i) {
        addChannel("seed" + std::to_string(i));
        db.add_folder(-1, "seed");
    }
    for (int i = 0; i < 500; ++i) {
        std::string what = step();
        // ASSERT inside the helper only returns from the helper; this wrapper ends the loop at the
        // first mismatch instead of running on.
        ASSERT_NO_FATAL_FAILURE(expectCachesMatchRecounts("step " + std::to_string(i) + ": " + what));
    }
    // Finally every cache is read and must equal its recount.
    for (channel_id_t cid : channels()) {
        EXPECT_EQ(db.items_in_channel(cid), db.items_in_channel_impl(cid));
    }
    for (folder_id_t fid : folders()) {
        EXPECT_EQ(db.item_count(fid), db.item_count_impl(fid));
    }
    EXPECT_EQ(db.item_count(), db.item_total_impl());
}

} // namespace
} // namespace zandrel::test

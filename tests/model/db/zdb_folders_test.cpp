/*
 * Checks Zdb's folder tree: parents, levels and lineage strings, and which folders a tree holds.
 * It also checks folder–channel links with their ordering and their effect on cached item counts,
 * and deleting folders or whole trees with or without their channels. Finally it covers renaming
 * and expanding, and a stored folder and channel selection read back on a second connection. Each
 * test builds its own folders and channels through the fixture's db and compares the results with
 * what the reads and the cache getters return.
 */
#include "tests/model/db/zdb_test_db.h"

namespace zandrel::test {
namespace {

using ZdbFolderOps = ZdbTest;

TEST_F(ZdbFolderOps, LevelsAndLineagesFollowTheParents)
{
    folder_id_t top = db.add_folder(-1, "top");
    folder_id_t child = db.add_folder(top, "child");
    folder_id_t grandchild = db.add_folder(child, "grandchild");
    folder_id_t orphan = db.add_folder(777, "orphan");

    // One row per folder: the expected parent, level, lineage string and ancestor ids.
    struct {
        folder_id_t fid;
        folder_id_t parent;
        int level;
        std::string lineage;
        folder_ids_t ancestors;
    } cases[] = {
        {top, -1, 0, "/", {}},
        {child, top, 1, "/" + std::to_string(top) + "/", {top}},
        {grandchild, child, 2, "/" + std::to_string(top) + "/" + std::to_string(child) + "/", {top, child}},
        {orphan, 777, 0, "/", {}}};
    for (const auto &c : cases) {
        ZdbFolder folder;
        ASSERT_TRUE(db.get_folder(c.fid, folder));
        EXPECT_EQ(folder.get_parent_fid(), c.parent);
        EXPECT_EQ(folder.get_level(), c.level);
        EXPECT_EQ(folder.get_lineage(), c.lineage);
        folder_ids_t ancestors;
        Zdb::get_lineage_ids(folder, ancestors);
        EXPECT_EQ(ancestors, c.ancestors);
    }

    ZdbFolders at_top;
    db.get_folders_at_level(0, at_top);
    // Two folders sit at level 0: top and orphan.
    EXPECT_EQ(at_top.size(), 2u);
    folder_ids_t all;
    db.get_folder_ids(all);
    EXPECT_EQ(all, (folder_ids_t{top, child, grandchild, orphan}));
    // All of them in one read, level by level, as the levels' reads give them.
    ZdbFolders every;
    db.get_all_folders(every);
    std::vector<folder_id_t> order;
    for (const ZdbFolder &folder : every)
        order.push_back(folder.get_fid());
    // Listed level by level (top and orphan, then child, then grandchild), not in creation order,
    // which had orphan last.
    EXPECT_EQ(order, (std::vector<folder_id_t>{top, orphan, child, grandchild}));
}

// Every link in one read, ordered by channel, each once however often it was made.
TEST_F(ZdbFolderOps, LinksAreReadOrderedByChannel)
{
    const folder_id_t first = db.add_folder(-1, "first");
    const folder_id_t second = db.add_folder(-1, "second");
    const channel_id_t a = db.add_new_channel("a", "http://example.com/a");
    const channel_id_t b = db.add_new_channel("b", "http://example.com/b");
    db.add_new_channel("loose", "http://example.com/loose");
    db.add_folder_channel(second, b);
    db.add_folder_channel(second, a);
    db.add_folder_channel(first, b);
    // The repeated link must not be counted twice.
    db.add_folder_channel(first, b);
    std::vector<std::pair<channel_id_t, folder_id_t>> links;
    // Three links, not four: the duplicate appears once, and the unlinked channel is absent. Rows
    // are ordered by channel, then by folder.
    EXPECT_EQ(db.get_folder_links(links), 3);
    EXPECT_EQ(links,
              (std::vector<std::pair<channel_id_t, folder_id_t>>{{a, second}, {b, first}, {b, second}}));
}

TEST_F(ZdbFolderOps, TreeHoldsDescendantsOnlyNotFoldersWithSimilarIds)
{
    // Twelve top-level folders: 1 and 12 share their first digit; only 1 gets children.
    std::vector<folder_id_t> tops;
    for (int i = 1; i <= 12; ++i) {
        tops.push_back(db.add_folder(-1, "f" + std::to_string(i)));
    }
    folder_id_t one = tops[0];
    folder_id_t twelve = tops[11];
    // Guards the premise: twelve's id written in decimal must start with one's id (for example
    // "12" and "1"). Without that, the test would not exercise ids that share leading digits.
    ASSERT_EQ(std::to_string(twelve).rfind(std::to_string(one), 0), 0u);
    folder_id_t a = db.add_folder(one, "a");
    folder_id_t b = db.add_folder(a, "b");
    folder_id_t under_twelve = db.add_folder(twelve, "c");

    folder_ids_t tree;
    // The count includes the root itself: one, a and b.
    EXPECT_EQ(db.get_folder_tree(one, tree), 3);
    EXPECT_EQ(tree, (folder_ids_t{one, a, b}));
    folder_ids_t other;
    db.get_folder_tree(twelve, other);
    // twelve's tree must not pick up a or b, which sit under one, even though twelve's id starts
    // with one's digits.
    EXPECT_EQ(other, (folder_ids_t{twelve, under_twelve}));

    try {
        db.get_folder_tree(9999, tree);
        FAIL() << "missing folder accepted";
    } catch (const ZdbException &e) {
        // An unknown root raises ZdbException with code 1 and a message naming both calls.
        EXPECT_EQ(e.get_code(), 1);
        EXPECT_EQ(e.get_message(), "get_folder() in get_folder_tree()");
    }
}

TEST_F(ZdbFolderOps, LinkingTwiceMakesOneLinkInOrder)
{
    folder_id_t fid = db.add_folder(-1, "f");
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    addItem(a, "x");
    db.add_folder_channel(fid, a);
    // Linking a channel that holds one item sets the folder's cache to 1.
    EXPECT_EQ(db.cache_get_item_count(fid), 1);
    // Setting a value no recount would give shows whether the repeated link below recounts.
    db.cache_set_item_count(fid, 42);
    db.add_folder_channel(fid, a);
    EXPECT_EQ(db.cache_get_item_count(fid), 42) << "an existing link recounts nothing";
    db.add_folder_channel(fid, b);
    // Linking again through the _impl call must not throw, and it adds no second link (the count
    // stays 2).
    db.add_folder_channel_impl(fid, b); // an existing link is accepted
    EXPECT_EQ(db.folder_channel_count(fid), 2);
    // channel_order follows the order the links were first made: 0 for a, 1 for b.
    EXPECT_EQ(scalar("SELECT channel_order FROM folder_channels WHERE cid = " + std::to_string(a)), 0);
    EXPECT_EQ(scalar("SELECT channel_order FROM folder_channels WHERE cid = " + std::to_string(b)), 1);
    EXPECT_TRUE(db.is_channel_in_folder(a, fid));
    folder_ids_t holding;
    EXPECT_EQ(db.get_folders_with_channel(b, holding), 1);
}

TEST_F(ZdbFolderOps, DeletingAFolderWithOrWithoutItsChannels)
{
    // Runs the same setup twice. New folders and channels are added each time, so results are
    // compared with the counts taken just before deletion.
    for (bool delete_channels : {false, true}) {
        folder_id_t doomed = db.add_folder(-1, "doomed");
        folder_id_t other = db.add_folder(-1, "other");
        channel_id_t shared = addChannel("shared");
        channel_id_t own = addChannel("own");
        db.add_folder_channel(doomed, shared);
        db.add_folder_channel(doomed, own);
        db.add_folder_channel(other, shared);
        addItem(shared, "s");
        addItem(own, "o");
        int channels_before = db.channel_count();
        int total_before = db.item_count();
        // Reads the other folder's count so its cache holds 1. The check below then shows the
        // deletion moved that cache too.
        db.item_count(other);

        db.delete_folder(doomed, delete_channels);
        ZdbFolder folder;
        EXPECT_FALSE(db.get_folder(doomed, folder));
        EXPECT_EQ(db.channel_count(), channels_before - (delete_channels ? 2 : 0));
        EXPECT_EQ(db.item_count(), total_before - (delete_channels ? 2 : 0));
        EXPECT_EQ(db.item_count_impl(other), delete_channels ? 0 : 1);
        // When channels are deleted, the shared channel's item leaves the other folder as well,
        // taking its cache from 1 to 0.
        EXPECT_EQ(db.cache_get_item_count(other), delete_channels ? 0 : 1);
        EXPECT_EQ(db.is_channel_in_folder(shared, other), !delete_channels);
    }
}

TEST_F(ZdbFolderOps, DeletingATreeRemovesEveryFolderBelowAtOnce)
{
    folder_id_t top = db.add_folder(-1, "top");
    folder_id_t mid = db.add_folder(top, "mid");
    folder_id_t low = db.add_folder(mid, "low");
    folder_id_t kept = db.add_folder(-1, "kept");
    channel_id_t cid = addChannel("c");
    db.add_folder_channel(low, cid);
    addItem(cid, "x");
    // Deleting top also removes mid and low. With true, the channel linked to low and its item go
    // too, while kept is untouched.
    db.delete_folder_tree(top, true);
    folder_ids_t left;
    db.get_folder_ids(left);
    EXPECT_EQ(left, (folder_ids_t{kept}));
    EXPECT_EQ(db.channel_count(), 0);
    EXPECT_EQ(db.item_count(), 0);
}

TEST_F(ZdbFolderOps, UnlinkingChannelsKeepsThemAndRecounts)
{
    folder_id_t fid = db.add_folder(-1, "f");
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    channel_id_t c = addChannel("c");
    for (channel_id_t cid : {a, b, c}) {
        db.add_folder_channel(fid, cid);
        addItem(cid, "x");
    }
    EXPECT_EQ(db.item_count(fid), 3);
    // Unlinking a and b drops the cached count from 3 to 1 while all three channels remain.
    db.delete_folder_channels(fid, {a, b});
    EXPECT_EQ(db.cache_get_item_count(fid), 1);
    EXPECT_EQ(db.channel_count(), 3);
    channel_ids_t linked;
    db.get_channels(fid, linked);
    EXPECT_EQ(linked, (channel_ids_t{c}));
}

TEST_F(ZdbFolderOps, RenamingAndExpandingStoreTheirValues)
{
    folder_id_t fid = db.add_folder(-1, "f");
    // A name with quotes, a semicolon and SQL text must come back unchanged.
    db.rename_folder(fid, "Bob's 'news'; DROP TABLE folders; --");
    db.set_expanded(fid, true);
    ZdbFolder folder;
    ASSERT_TRUE(db.get_folder(fid, folder));
    EXPECT_EQ(folder.get_name(), "Bob's 'news'; DROP TABLE folders; --");
    EXPECT_TRUE(folder.get_exp());
}

TEST_F(ZdbFolderOps, StoredSelectionRoundTrip)
{
    folder_id_t fid = db.add_folder(-1, "f");
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    // Before anything is stored, every selection reads -1.
    EXPECT_EQ(db.get_cur_fid(), -1);
    EXPECT_EQ(db.get_lib_sel_cid(), -1);
    EXPECT_EQ(db.get_sel_cid(fid), -1);

    db.set_cur_fid(fid);
    db.set_sel_cid(fid, a);
    // A folder id of -1 stores the library-level selection, which get_lib_sel_cid reads back.
    db.set_sel_cid(-1, b);

    // Another connection sees what was stored.
    Zdb other(dbPath());
    other.open();
    EXPECT_EQ(other.get_cur_fid(), fid);
    EXPECT_EQ(other.get_sel_cid(fid), a);
    EXPECT_EQ(other.get_lib_sel_cid(), b);
    EXPECT_EQ(other.get_sel_cid(-1), -1) << "the library level's selection lives in the props";
    // The library selection is kept in props under lib_sel_cid as the decimal text of the channel
    // id.
    EXPECT_EQ(text("SELECT value FROM props WHERE name = 'lib_sel_cid'"), std::to_string(b));
}

} // namespace
} // namespace zandrel::test

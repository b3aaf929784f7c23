#include "ui/logic/library_tree_model.h"

#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

namespace {

class LibraryTreeModelTest : public testing::Test {
protected:
    LibraryTreeModelTest() : db_((home_.home() / "zandrel.db").string()) { db_.recreate(); }

    channel_id_t channelWithItems(const std::string &name, int items)
    {
        const channel_id_t cid = db_.add_new_channel(name, "http://example.com/" + name);
        for (int i = 0; i < items; ++i)
            db_.insert(
                ZdbItem(cid, name + " item " + std::to_string(i), "", "http://example.com/i", 1000 + i), cid);
        return cid;
    }
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_.get_handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }
    const LibraryTreeNode *find(const std::vector<LibraryTreeNode> &nodes, folder_id_t fid)
    {
        for (const LibraryTreeNode &node : nodes)
            if (node.id == fid)
                return &node;
        return nullptr;
    }

    zandrel::test::TempHome home_;
    Zdb db_;
};

TEST_F(LibraryTreeModelTest, LevelsCountsAndBold)
{
    const folder_id_t news = db_.add_folder(-1, "News");
    const folder_id_t world = db_.add_folder(news, "World");
    const folder_id_t empty = db_.add_folder(-1, "Empty");
    db_.add_folder_channel(world, channelWithItems("a", 5));
    db_.add_folder_channel(news, channelWithItems("b", 2));
    channelWithItems("c", 1); // in the library only
    db_.set_expanded(news, true);

    const std::vector<LibraryTreeNode> nodes = buildLibraryTree(db_);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].id, -1);
    EXPECT_EQ(nodes[0].text, "Library (8)");
    EXPECT_TRUE(nodes[0].bold);
    EXPECT_FALSE(nodes[0].parent);

    const LibraryTreeNode *newsNode = find(nodes, news);
    ASSERT_NE(newsNode, nullptr);
    EXPECT_EQ(newsNode->text, "News (7)"); // its own channel and the subfolder's
    EXPECT_TRUE(newsNode->expanded);
    EXPECT_FALSE(newsNode->parent);
    const LibraryTreeNode *worldNode = find(nodes, world);
    ASSERT_NE(worldNode, nullptr);
    EXPECT_EQ(worldNode->text, "World (5)");
    EXPECT_EQ(worldNode->parent, news);
    const LibraryTreeNode *emptyNode = find(nodes, empty);
    ASSERT_NE(emptyNode, nullptr);
    EXPECT_EQ(emptyNode->text, "Empty");
    EXPECT_FALSE(emptyNode->bold);

    // A parent always comes before its children.
    EXPECT_LT(newsNode - nodes.data(), worldNode - nodes.data());
}

// The counts a refresh's transaction read, as its result carries them.
Zdb::ChannelCounts refreshOn(Zdb &writer, channel_id_t cid, const std::vector<std::string> &titles)
{
    ZdbTransaction transaction(writer);
    ZdbItems items;
    for (const std::string &title : titles)
        items.emplace_back(cid, title, "", "http://example.com/" + title, 2000);
    writer.add_new_items(cid, items);
    Zdb::ChannelCounts counts = writer.cached_counts_of_channel(cid);
    transaction.commit();
    return counts;
}

// The window's kept counts move by what refreshes carry, without a query: the folder and every folder
// above it change, and they read as a fresh tree would; a result older than the one already taken (results
// arrive in any order), or one already in what was loaded, changes nothing; a count forgotten meanwhile is
// counted by the refresh; links changed since the tree was read send the caller back to the database.
TEST_F(LibraryTreeModelTest, KeptCountsFollowTheRefreshesResults)
{
    const folder_id_t news = db_.add_folder(-1, "News");
    const folder_id_t world = db_.add_folder(news, "World");
    const folder_id_t other = db_.add_folder(-1, "Other");
    const channel_id_t a = channelWithItems("a", 5);
    db_.add_folder_channel(world, a);
    db_.add_folder_channel(other, channelWithItems("b", 2));
    // The window has read the counts (its rows did), so they are counted from now on.
    db_.item_count();
    db_.items_in_channel(a);
    const Zdb::ChannelCounts before = [&] {
        Zdb writer(db_.get_path());
        writer.open();
        return refreshOn(writer, a, {"early"});
    }();

    LibraryCounts counts;
    counts.load(db_);
    EXPECT_EQ(counts.node(news)->text, "News (6)");
    Zdb writer(db_.get_path());
    writer.open();
    const Zdb::ChannelCounts first = refreshOn(writer, a, {"n1", "n2"});
    const Zdb::ChannelCounts second = refreshOn(writer, a, {"n3"});
    EXPECT_LT(first.sequence, second.sequence);

    const std::optional<folder_ids_t> changed = counts.apply(a, second);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, (folder_ids_t{news, world}));
    const std::vector<LibraryTreeNode> fresh = buildLibraryTree(db_);
    for (folder_id_t fid : {news, world, other})
        EXPECT_EQ(counts.node(fid)->text, find(fresh, fid)->text) << fid;
    EXPECT_EQ(counts.rootNode().text, "Library (11)");

    ASSERT_TRUE(counts.apply(a, first));
    ASSERT_TRUE(counts.apply(a, before));
    EXPECT_EQ(counts.node(news)->text, "News (9)");
    EXPECT_EQ(counts.rootNode().text, "Library (11)");

    // A folder's count forgotten since is counted again by the refresh, which carries it whole.
    exec("UPDATE folders SET num_items = NULL WHERE fid = " + std::to_string(world));
    ASSERT_TRUE(counts.apply(a, refreshOn(writer, a, {"n4"})));
    EXPECT_EQ(counts.node(news)->text, find(buildLibraryTree(db_), news)->text);
    // Links that changed after the tree was read send the caller back to the database.
    db_.add_folder_channel(other, a);
    EXPECT_FALSE(counts.apply(a, refreshOn(writer, a, {"n5"})));
}

// An imported outline links each channel into every folder that encloses it. A folder counts the items of
// the distinct channels in it and below it, so no folder ever holds more than the library; the kept counts,
// moved by a refresh's result, read as a recount from the database does.
TEST_F(LibraryTreeModelTest, NestedFoldersCountEachChannelOnce)
{
    const folder_id_t walk = db_.add_folder(-1, "Walk");
    const folder_id_t news = db_.add_folder(walk, "News");
    const folder_id_t local = db_.add_folder(news, "Local");
    const folder_id_t sport = db_.add_folder(walk, "Sport");
    const channel_id_t deep = channelWithItems("deep", 7);   // Walk/News/Local
    const channel_id_t mid = channelWithItems("mid", 3);     // Walk/News
    const channel_id_t twice = channelWithItems("twice", 2); // Walk/News/Local and Walk/Sport
    channelWithItems("loose", 4);                            // the library only
    for (folder_id_t fid : {walk, news, local})
        db_.add_folder_channel(fid, deep);
    for (folder_id_t fid : {walk, news})
        db_.add_folder_channel(fid, mid);
    for (folder_id_t fid : {walk, news, local, sport})
        db_.add_folder_channel(fid, twice);

    const auto expectCounts = [&](const std::vector<LibraryTreeNode> &nodes, int d, int m, int t, int loose) {
        EXPECT_EQ(nodes[0].count, d + m + t + loose);
        EXPECT_EQ(find(nodes, walk)->count, d + m + t);
        EXPECT_EQ(find(nodes, news)->count, d + m + t);
        EXPECT_EQ(find(nodes, local)->count, d + t);
        EXPECT_EQ(find(nodes, sport)->count, t);
        for (const LibraryTreeNode &node : nodes) {
            EXPECT_LE(node.count, nodes[0].count) << node.text;
            if (node.id != -1) {
                EXPECT_EQ(folderNode(db_, node.id)->count, node.count) << node.text;
            }
        }
    };
    LibraryCounts counts;
    const std::vector<LibraryTreeNode> nodes = buildLibraryTree(db_, counts);
    expectCounts(nodes, 7, 3, 2, 4);
    EXPECT_EQ(find(nodes, walk)->text, "Walk (12)");

    // A refresh of the channel linked twice moves every folder above both of its links.
    Zdb writer(db_.get_path());
    writer.open();
    const Zdb::ChannelCounts result = refreshOn(writer, twice, {"t1", "t2", "t3"});
    const std::optional<folder_ids_t> changed = counts.apply(twice, result);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, (folder_ids_t{walk, news, local, sport}));
    std::vector<LibraryTreeNode> kept{counts.rootNode()};
    for (folder_id_t fid : counts.order())
        kept.push_back(*counts.node(fid));
    expectCounts(kept, 7, 3, 5, 4);
    const std::vector<LibraryTreeNode> recounted = buildLibraryTree(db_);
    for (const LibraryTreeNode &node : kept)
        EXPECT_EQ(node.text, (node.id == -1 ? recounted[0] : *find(recounted, node.id)).text);

    // A link made since the tree was read sends the window back to the database.
    db_.add_folder_channel(sport, mid);
    EXPECT_FALSE(counts.apply(mid, refreshOn(writer, mid, {"m1"})));
}

// Filling the tree costs what it shows: the top level, and below the folders stored open their folders (and
// so on down); a collapsed folder with folders below it is marked to get them when it is expanded, and its
// count already holds their channels. The folders above one that must have an item are named top first.
TEST_F(LibraryTreeModelTest, TheFillHoldsTheTopLevelAndTheOpenFoldersOnly)
{
    const folder_id_t open = db_.add_folder(-1, "Open");
    const folder_id_t shut = db_.add_folder(open, "Shut");
    const folder_id_t deep = db_.add_folder(shut, "Deep");
    const folder_id_t leaf = db_.add_folder(open, "Leaf");
    const folder_id_t closed = db_.add_folder(-1, "Closed");
    const folder_id_t inner = db_.add_folder(closed, "Inner");
    const folder_id_t innermost = db_.add_folder(inner, "Innermost");
    const folder_id_t alone = db_.add_folder(-1, "Alone");
    db_.set_expanded(open, true);
    db_.set_expanded(leaf, true); // open, but with nothing below it
    db_.set_expanded(inner, true);
    db_.add_folder_channel(deep, channelWithItems("deep", 4));
    db_.add_folder_channel(innermost, channelWithItems("innermost", 3));

    LibraryCounts counts;
    counts.load(db_);
    const LibraryTreeFill start = libraryTreeFill(counts, -1);
    std::vector<folder_id_t> ids;
    for (const LibraryTreeNode &node : start.nodes)
        ids.push_back(node.id);
    EXPECT_EQ(ids, (std::vector<folder_id_t>{open, closed, alone, shut, leaf}));
    EXPECT_EQ(start.filled, (folder_ids_t{-1, open}));
    const auto nodeOf = [](const LibraryTreeFill &fill, folder_id_t fid) {
        for (const LibraryTreeNode &node : fill.nodes)
            if (node.id == fid)
                return node;
        ADD_FAILURE() << "no node " << fid;
        return LibraryTreeNode{};
    };
    EXPECT_TRUE(nodeOf(start, shut).hasChildren);
    EXPECT_EQ(nodeOf(start, shut).parent, open);
    EXPECT_TRUE(nodeOf(start, closed).hasChildren);
    EXPECT_EQ(nodeOf(start, closed).text, "Closed (3)") << "the count holds the folders not inserted";
    EXPECT_FALSE(nodeOf(start, leaf).hasChildren);
    EXPECT_FALSE(nodeOf(start, alone).hasChildren);
    EXPECT_FALSE(nodeOf(start, alone).parent);

    // Expanding the collapsed folder brings its folders, and those of the open one below it.
    const LibraryTreeFill expanded = libraryTreeFill(counts, closed);
    ids.clear();
    for (const LibraryTreeNode &node : expanded.nodes)
        ids.push_back(node.id);
    EXPECT_EQ(ids, (std::vector<folder_id_t>{inner, innermost}));
    EXPECT_EQ(expanded.filled, (folder_ids_t{closed, inner}));
    EXPECT_EQ(nodeOf(expanded, innermost).text, "Innermost (3)");

    EXPECT_EQ(libraryTreePathTo(counts, deep), (std::vector<folder_id_t>{open, shut}));
    EXPECT_EQ(libraryTreePathTo(counts, innermost), (std::vector<folder_id_t>{closed, inner}));
    EXPECT_TRUE(libraryTreePathTo(counts, alone).empty());
    EXPECT_TRUE(libraryTreePathTo(counts, 424242).empty());
}

TEST_F(LibraryTreeModelTest, EmptyLibraryIsRegular)
{
    const std::vector<LibraryTreeNode> nodes = buildLibraryTree(db_);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].text, "Library");
    EXPECT_FALSE(nodes[0].bold);
}

TEST_F(LibraryTreeModelTest, OrphansAndGapsAppearAtTheTopLevel)
{
    const folder_id_t top = db_.add_folder(-1, "Top");
    // A folder whose parent is gone, and one two levels below the top with nothing in between.
    exec("INSERT INTO folders (name, type, parent_fid, level, lineage) VALUES ('Orphan', 0, 424242, 1, "
         "'/424242/')");
    exec("INSERT INTO folders (name, type, parent_fid, level, lineage) VALUES ('Deep', 0, " +
         std::to_string(top) + ", 3, '/" + std::to_string(top) + "/')");
    const std::vector<LibraryTreeNode> nodes = buildLibraryTree(db_);
    ASSERT_EQ(nodes.size(), 4u);
    int topLevel = 0;
    for (const LibraryTreeNode &node : nodes) {
        if (node.name == "Orphan") {
            EXPECT_FALSE(node.parent);
            ++topLevel;
        }
        if (node.name == "Deep") {
            // Its parent is in the tree, so it stays under it even after the gap.
            EXPECT_EQ(node.parent, top);
            ++topLevel;
        }
    }
    EXPECT_EQ(topLevel, 2);
}

// Whatever the links, the counts read at once for the whole tree are those of each folder counted on its
// own: channels in several folders of one tree, in a folder and the folders above it, in none, and links
// to a folder or a channel that is gone.
TEST_F(LibraryTreeModelTest, TheTreeCountsMatchEachFolderCountedAlone)
{
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        db_.recreate();
        std::mt19937 random(seed);
        const auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
        std::vector<folder_id_t> folders;
        for (int f = 0; f < 12; ++f)
            folders.push_back(db_.add_folder(f == 0 || below(3) == 0 ? -1 : folders[below(f)],
                                             "Folder " + std::to_string(f)));
        std::vector<channel_id_t> channels;
        for (int c = 0; c < 40; ++c) {
            channels.push_back(channelWithItems("c" + std::to_string(c), below(4)));
            for (int links = below(4); links > 0; --links)
                db_.add_folder_channel(folders[below(12)], channels.back());
        }
        exec("INSERT INTO folder_channels (fid, cid, channel_order) VALUES (987654, " +
             std::to_string(channels[0]) + ", 0)");
        exec("INSERT INTO folder_channels (fid, cid, channel_order) VALUES (" + std::to_string(folders[0]) +
             ", 876543, 0)");

        const std::vector<LibraryTreeNode> nodes = buildLibraryTree(db_);
        ASSERT_EQ(nodes.size(), folders.size() + 1);
        for (const LibraryTreeNode &node : nodes) {
            if (node.id != -1) {
                EXPECT_EQ(node.count, folderNode(db_, node.id)->count) << node.text;
            }
        }
    }
}

TEST_F(LibraryTreeModelTest, IdsAbove32BitsSurvive)
{
    const folder_id_t big = 5'000'000'000LL;
    exec("INSERT INTO folders (fid, name, type, parent_fid, level, lineage) VALUES (" + std::to_string(big) +
         ", 'Big', 0, -1, 0, '/')");
    exec("INSERT INTO folders (name, type, parent_fid, level, lineage) VALUES ('Child', 0, " +
         std::to_string(big) + ", 1, '/" + std::to_string(big) + "/')");
    const std::vector<LibraryTreeNode> nodes = buildLibraryTree(db_);
    const LibraryTreeNode *bigNode = find(nodes, big);
    ASSERT_NE(bigNode, nullptr);
    bool childUnderBig = false;
    for (const LibraryTreeNode &node : nodes)
        childUnderBig |= node.name == "Child" && node.parent == big;
    EXPECT_TRUE(childUnderBig);
}

} // namespace

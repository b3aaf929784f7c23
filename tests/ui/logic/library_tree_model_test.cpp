#include "ui/logic/library_tree_model.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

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

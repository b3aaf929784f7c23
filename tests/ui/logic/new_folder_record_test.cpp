/*
 * Checks that newFolderRecord builds a folder record either at the top level (parent fid -1, level
 * 0, lineage "/") or below a given folder, one level deeper and with the parent's id added to its
 * lineage. The records are stored in a database under a temporary home, so the ids in the lineages
 * are ones add_folder really gave.
 */
#include "ui/logic/new_folder_record.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

TEST(NewFolderRecord, TopLevelOrBelowTheSelectedFolder)
{
    zandrel::test::TempHome home;
    Zdb db((home.home() / "zandrel.db").string());
    // The database file is recreated before use, so the folders added here are the only ones it
    // holds.
    db.recreate();

    const ZdbFolder top = newFolderRecord("News", nullptr);
    EXPECT_EQ(top.get_parent_fid(), -1);
    EXPECT_EQ(top.get_level(), 0);
    EXPECT_EQ(top.get_lineage(), "/");

    const folder_id_t news = db.add_folder(top);
    ZdbFolder newsRecord;
    // The parent is read back from the database so the record handed to newFolderRecord carries
    // the id add_folder gave it.
    ASSERT_TRUE(db.get_folder(news, newsRecord));
    const folder_id_t world = db.add_folder(newFolderRecord("World", &newsRecord));
    ZdbFolder worldRecord;
    ASSERT_TRUE(db.get_folder(world, worldRecord));
    EXPECT_EQ(worldRecord.get_parent_fid(), news);
    EXPECT_EQ(worldRecord.get_level(), 1);
    EXPECT_EQ(worldRecord.get_lineage(), "/" + std::to_string(news) + "/");

    const ZdbFolder europe = newFolderRecord("Europe", &worldRecord);
    EXPECT_EQ(europe.get_level(), 2);
    // Europe's lineage lists both ancestors in order: with News stored as 1 and World as 2 it
    // would be "/1/2/".
    EXPECT_EQ(europe.get_lineage(), "/" + std::to_string(news) + "/" + std::to_string(world) + "/");
    // The folder tree below News now reaches the new folder.
    const folder_id_t europeId = db.add_folder(europe);
    folder_ids_t tree;
    db.get_folder_tree(news, tree);
    EXPECT_TRUE(std::find(tree.begin(), tree.end(), europeId) != tree.end());
}

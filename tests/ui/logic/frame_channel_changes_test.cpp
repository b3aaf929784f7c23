/*
 * Tests removeChannels and linkChannelsIntoFolder against a real Zdb database in a temporary home.
 * Each run starts from two folders, "News" and "Other", and two channels A and B linked into News.
 * Removals are judged by whether A is still in News and still in the library, links by the count
 * returned and the folder membership afterwards. A FakeConfirmation stands in for the question
 * removeChannels asks through its callback.
 */
#include "ui/logic/frame_channel_changes.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using zandrel::test::TempHome;

namespace {

class FrameChannelChanges : public testing::Test {
protected:
    void SetUp() override
    {
        // recreate gives an empty library every time, which is what lets the table test below call
        // SetUp again for each case.
        db.recreate();
        folder = db.add_folder(invalid_id, "News");
        other = db.add_folder(invalid_id, "Other");
        a = db.add_new_channel("A", "http://127.0.0.1/a");
        b = db.add_new_channel("B", "http://127.0.0.1/b");
        db.add_folder_channel(folder, a);
        db.add_folder_channel(folder, b);
    }

    // A channel is in the library while get_channel still finds it, whatever folders it sits in.
    bool inLibrary(channel_id_t cid)
    {
        ZdbChannel channel;
        return db.get_channel(cid, channel);
    }

    TempHome home;
    // The database file lives under the temporary home, so home must be constructed before db,
    // which the declaration order here ensures.
    Zdb db{(home.home() / "zandrel.db").string()};
    folder_id_t folder = invalid_id;
    folder_id_t other = invalid_id;
    channel_id_t a = invalid_id;
    channel_id_t b = invalid_id;
};

// A confirmation that answers as told and counts how often it was asked.
struct FakeConfirmation {
    bool goOn = true;
    bool alsoFromLibrary = false;
    int asked = 0;

    // The lambda holds this, so the FakeConfirmation must outlive every call of the returned
    // callback; each call counts itself, answers the library box through also and returns goOn as
    // the decision to go on.
    ConfirmChannelRemoval callback()
    {
        return [this](const channel_ids_t &, bool &also) {
            ++asked;
            also = alsoFromLibrary;
            return goOn;
        };
    }
};

} // namespace

TEST_F(FrameChannelChanges, DeletionRoads)
{
    struct Case {
        const char *name;
        bool fromLibraryView; // the current folder is the whole library
        bool ask;
        bool goOn;
        bool alsoFromLibrary;
        ChannelRemoval removal;
        int asked;
    };
    // Folder -1 stands for the whole library view, where removal is from the library even with the
    // box unticked; without asking, the callback is never called and removal is from the folder.
    const Case cases[] = {
        {"confirmed in a folder: the folder only", false, true, true, false, ChannelRemoval::fromFolder, 1},
        {"confirmed with the library box", false, true, true, true, ChannelRemoval::fromLibrary, 1},
        {"cancelled", false, true, false, true, ChannelRemoval::none, 1},
        {"not asked", false, false, false, false, ChannelRemoval::fromFolder, 0},
        {"from the whole library", true, true, true, false, ChannelRemoval::fromLibrary, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case re-creates the database, so an earlier removal does not carry over into the
        // next case.
        SetUp();
        FakeConfirmation confirm{c.goOn, c.alsoFromLibrary};
        const ChannelRemoval removal =
            removeChannels(db, c.fromLibraryView ? -1 : folder, {a}, c.ask, false, confirm.callback());
        EXPECT_EQ(removal, c.removal);
        EXPECT_EQ(confirm.asked, c.asked);
        // A stays in News only when nothing was removed, and stays in the library unless the
        // removal was from the library.
        EXPECT_EQ(db.is_channel_in_folder(a, folder), removal == ChannelRemoval::none);
        EXPECT_EQ(inLibrary(a), removal != ChannelRemoval::fromLibrary);
        EXPECT_TRUE(db.is_channel_in_folder(b, folder)) << "only the chosen channels go";
    }
}

TEST_F(FrameChannelChanges, NothingToDeleteAsksNothing)
{
    FakeConfirmation confirm;
    EXPECT_EQ(removeChannels(db, folder, {}, true, false, confirm.callback()), ChannelRemoval::none);
    EXPECT_EQ(confirm.asked, 0);
}

TEST_F(FrameChannelChanges, LinksOnlyExistingChannelsIntoRealFolders)
{
    // An id 1000 above the last one is taken as one that no channel has.
    const channel_id_t missing = b + 1000;
    EXPECT_EQ(linkChannelsIntoFolder(db, other, {a, missing}), 1U);
    EXPECT_TRUE(db.is_channel_in_folder(a, other));
    EXPECT_FALSE(db.is_channel_in_folder(missing, other)) << "a stale id is not linked";
    // The count is of new links only: A is already in Other, so only B adds to the total of 1.
    EXPECT_EQ(linkChannelsIntoFolder(db, other, {a, b}), 1U) << "a channel already there counts once";

    EXPECT_EQ(linkChannelsIntoFolder(db, -1, {a, b}), 0U) << "the Library is no folder";
    EXPECT_FALSE(db.is_channel_in_folder(a, -1));
    EXPECT_EQ(linkChannelsIntoFolder(db, other + 1000, {a}), 0U) << "a folder that does not exist";
    EXPECT_FALSE(db.is_channel_in_folder(a, other + 1000));
}

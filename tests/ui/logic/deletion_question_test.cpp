/*
 * Tests the texts and choices of the deletion and folder dialogs. It covers the question asked
 * before deleting channels or a folder, which of the dialog's two boxes is enabled, when a "do not
 * ask" answer takes effect, the add-to-folder menu label, and how a rename edit is read. A
 * database fixture checks the overloads that read a channel's name by id and count the channels
 * under a folder tree in a real Zdb.
 */
#include "ui/logic/deletion_question.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

struct QuestionCase {
    const char *name;
    folder_id_t folder;
    std::size_t count;
    std::optional<std::string> channelName;
    // Compared by value: the question text, then two flags that are true and false when deleting
    // from the library (folder -1) and false and true when deleting from a folder.
    ChannelDeletionQuestion expected;
};

TEST(ChannelDeletionQuestion, Table)
{
    const std::string folder = "News & Views";
    // The specific question naming the channel is used only when the count is one and a name is
    // given; any other count, including zero, gets the generic plural question.
    const QuestionCase cases[] = {
        {"one channel, library",
         -1,
         1,
         "Daily",
         {"Do you want to delete channel \"Daily\" from the library?", true, false}},
        {"one channel, folder",
         7,
         1,
         "Daily",
         {"Do you want to delete channel \"Daily\" from folder \"News & Views\"?", false, true}},
        {"three channels, library",
         -1,
         3,
         std::nullopt,
         {"Do you want to delete the selected channels from the library?", true, false}},
        {"three channels, folder",
         7,
         3,
         std::nullopt,
         {"Do you want to delete the selected channels from folder \"News & Views\"?", false, true}},
        {"no channel, folder",
         7,
         0,
         std::nullopt,
         {"Do you want to delete the selected channels from folder \"News & Views\"?", false, true}},
        // A channel that cannot be read gets the generic question, never an empty one.
        {"unreadable channel, library",
         -1,
         1,
         std::nullopt,
         {"Do you want to delete the selected channels from the library?", true, false}},
        {"unreadable channel, folder",
         7,
         1,
         std::nullopt,
         {"Do you want to delete the selected channels from folder \"News & Views\"?", false, true}},
        // Names are arguments, never formats; a bad byte shows as a replacement character.
        {"name with %s and a bad byte",
         -1,
         1,
         "100%s \xC3",
         {"Do you want to delete channel \"100%s \xEF\xBF\xBD\" from the library?", true, false}},
    };
    for (const QuestionCase &c : cases)
        EXPECT_EQ(channelDeletionQuestion(c.folder, folder, c.count, c.channelName), c.expected) << c.name;
}

TEST(FolderDeletionQuestion, BoxOfferedOnlyWhenChannelsWouldGo)
{
    EXPECT_EQ(folderDeletionQuestion("Tech", 0),
              (FolderDeletionQuestion{"Do you want to delete folder \"Tech\" from the library?", false}));
    // With channels inside, the box to delete them too is enabled; with zero it is not.
    EXPECT_TRUE(folderDeletionQuestion("Tech", 2).alsoDeleteChannelsEnabled);
}

TEST(DeletionAnswer, DoNotAskCountsOnlyWhenConfirmed)
{
    // As the note on the next case says, the first flag is the confirmation and the third the
    // ticked box; asking stops only when both hold.
    EXPECT_TRUE(stopsAsking({true, false, true}));
    EXPECT_FALSE(stopsAsking({false, false, true})); // cancelled with the box ticked
    EXPECT_FALSE(stopsAsking({true, true, false}));
}

TEST(AddToFolderLabel, QuotesTheNameAndKeepsItsAmpersand)
{
    EXPECT_EQ(addToFolderLabel("Tech"), "&Add to \"Tech\"");
    // A single & in the name is doubled so the menu shows it as text, while the leading &A still
    // marks the access key.
    EXPECT_EQ(addToFolderLabel("R&D"), "&Add to \"R&&D\"");
    // An empty new folder name is not accepted; one character is enough.
    EXPECT_FALSE(newFolderNameAccepted(""));
    EXPECT_TRUE(newFolderNameAccepted("x"));
}

TEST(FolderRenameTo, AnEditEndingWithoutANameChangesNothing)
{
    struct Case {
        const char *edited;
        std::optional<std::string> name;
    };
    // Blank or whitespace-only edits give no rename; any other text is returned as typed,
    // surrounding spaces and "0" included.
    for (const Case &c : {Case{"", std::nullopt}, Case{" ", std::nullopt}, Case{" \t ", std::nullopt},
                          Case{"World", "World"}, Case{" Tech ", " Tech "}, Case{"0", "0"}}) {
        SCOPED_TRACE(c.edited);
        EXPECT_EQ(folderRenameTo(c.edited), c.name);
    }
}

class DeletionQuestionDb : public testing::Test {
protected:
    // Each test gets its own database file in a temporary home, recreated before use.
    DeletionQuestionDb() : db((home.home() / "zandrel.db").string()) { db.recreate(); }

    zandrel::test::TempHome home;
    Zdb db;
};

TEST_F(DeletionQuestionDb, ReadsTheOneChannelsName)
{
    const channel_id_t cid = db.add_new_channel("Morning Post", "http://example.com/feed");
    const folder_id_t fid = db.add_folder(-1, "Papers");
    ZdbFolder folder;
    ASSERT_TRUE(db.get_folder(fid, folder));
    EXPECT_EQ(channelDeletionQuestion(db, folder, channel_ids_t{cid}).text,
              "Do you want to delete channel \"Morning Post\" from folder \"Papers\"?");
    // An id that names no channel falls back to the generic question rather than failing.
    EXPECT_EQ(channelDeletionQuestion(db, folder, channel_ids_t{cid + 100}).text,
              "Do you want to delete the selected channels from folder \"Papers\"?");
}

TEST_F(DeletionQuestionDb, ChannelCountCoversTheWholeSubtree)
{
    const folder_id_t top = db.add_folder(-1, "Top");
    const folder_id_t middle = db.add_folder(top, "Middle");
    const folder_id_t bottom = db.add_folder(middle, "Bottom");
    const folder_id_t other = db.add_folder(-1, "Other");
    const channel_id_t a = db.add_new_channel("a", "http://example.com/a");
    const channel_id_t b = db.add_new_channel("b", "http://example.com/b");
    const channel_id_t c = db.add_new_channel("c", "http://example.com/c");
    db.add_folder_channel(bottom, a);
    db.add_folder_channel(bottom, b);
    // b is linked in both bottom and middle, and the counts for top and middle still see it only
    // once.
    db.add_folder_channel(middle, b); // one channel in two folders counts once
    db.add_folder_channel(other, c);

    // The count covers every descendant folder: top holds nothing directly but reaches a and b
    // through middle and bottom.
    EXPECT_EQ(channelsInFolderTree(db, top), 2); // no channel directly in it
    EXPECT_EQ(channelsInFolderTree(db, middle), 2);
    EXPECT_EQ(channelsInFolderTree(db, bottom), 2);
    EXPECT_EQ(channelsInFolderTree(db, other), 1);
    const folder_id_t empty = db.add_folder(-1, "Empty");
    EXPECT_EQ(channelsInFolderTree(db, empty), 0);
}

} // namespace

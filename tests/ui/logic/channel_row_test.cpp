#include "ui/logic/channel_row.h"

#include "foundation/time_stamp.h"

#include <gtest/gtest.h>

namespace {

ZdbChannel channel(int type, std::time_t published, std::time_t updated, const std::string &name = "Daily")
{
    ZdbChannel c(name, "", "http://example.com/feed", "");
    c.set_type(type);
    c.set_published(published);
    c.set_updated(updated);
    return c;
}

TEST(ChannelRow, TextsByCountTypeTimeAndUpdating)
{
    const std::time_t t1 = 1170493507;
    const std::time_t t2 = 1200000000;
    const std::string dot = " \xC2\xB7 ";
    // The texts and marks a case expects (the failure marks are tested on their own).
    struct Want {
        std::string name;
        std::string count;
        std::string secondLine;
        bool bold;
        int image;
    };
    struct Case {
        const char *name;
        ZdbChannel channel;
        int count;
        bool updating;
        Want want;
    } cases[] = {
        {"items: bold with a count",
         channel(0, t1, t2),
         3,
         false,
         {"Daily", "(3)", "RSS" + dot + TimeStamp(t1).localText(), true, 0}},
        {"no items: regular, no count",
         channel(2, t1, t2),
         0,
         false,
         {"Daily", "", "Atom" + dot + TimeStamp(t1).localText(), false, 2}},
        {"published unset: the update time",
         channel(1, -1, t2),
         0,
         false,
         {"Daily", "", "RDF" + dot + TimeStamp(t2).localText(), false, 1}},
        {"never updated: the format alone, no dangling separator",
         channel(3, -1, -1),
         0,
         false,
         {"Daily", "", "QEL", false, 3}},
        {"converted with time 0: no 1970 date", channel(0, 0, 0), 0, false, {"Daily", "", "RSS", false, 0}},
        {"published 0, updated known: the update time",
         channel(0, 0, t2),
         0,
         false,
         {"Daily", "", "RSS" + dot + TimeStamp(t2).localText(), false, 0}},
        {"updating: refresh image and state",
         channel(0, t1, t2),
         1,
         true,
         {"Daily", "(1)", "RSS" + dot + "Updating", true, 4}},
        {"type outside the codes", channel(42, -1, -1), 0, false, {"Daily", "", "???", false, 4}},
        {"name from a feed: one line",
         channel(0, -1, -1, "Two\nlines"),
         0,
         false,
         {"Two lines", "", "RSS", false, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelRowText row = channelRowText(c.channel, c.count, c.updating);
        EXPECT_EQ(row.name, c.want.name);
        EXPECT_EQ(row.count, c.want.count);
        EXPECT_EQ(row.secondLine, c.want.secondLine);
        EXPECT_EQ(row.bold, c.want.bold);
        EXPECT_EQ(row.image, c.want.image);
    }
}

// A channel whose last refresh failed is marked on its second line, keeps its last update time there, and
// says why in its tip: the reason of this run, or that the stored status says the last refresh failed.
TEST(ChannelRow, FailedChannelIsMarkedWithItsReason)
{
    const std::string dot = " \xC2\xB7 ";
    const std::time_t t1 = 1170493507;
    ZdbChannel failed = channel(0, t1, -1);
    failed.set_status(ChannelStatus::Failed);
    ChannelRowText row = channelRowText(failed, 2, false, "The server answered 404 (Not Found)");
    EXPECT_TRUE(row.failed);
    EXPECT_EQ(row.secondLine, "RSS" + dot + "Error" + dot + TimeStamp(t1).localText());
    EXPECT_EQ(row.tip, "The server answered 404 (Not Found)");

    row = channelRowText(failed, 2, false);
    EXPECT_EQ(row.tip, "The last refresh failed");

    ZdbChannel neverReached = channel(2, -1, -1);
    neverReached.set_status(ChannelStatus::Failed);
    EXPECT_EQ(channelRowText(neverReached, 0, false, "No answer").secondLine, "Atom" + dot + "Error");

    // While it updates again it reads "Updating", with no mark.
    row = channelRowText(failed, 2, true, "No answer");
    EXPECT_FALSE(row.failed);
    EXPECT_EQ(row.secondLine, "RSS" + dot + "Updating");
    EXPECT_EQ(row.tip, "");

    ZdbChannel fine = channel(0, t1, -1);
    fine.set_status(ChannelStatus::UpToDate);
    EXPECT_FALSE(channelRowText(fine, 0, false).failed);
    EXPECT_EQ(channelRowText(fine, 0, false).tip, "");

    // This run's refresh failed but its status could not be stored (a full disk): the record still says
    // up to date, the row says what happened.
    row = channelRowText(fine, 0, false, "the disk is full");
    EXPECT_TRUE(row.failed);
    EXPECT_EQ(row.secondLine, "RSS" + dot + "Error" + dot + TimeStamp(t1).localText());
    EXPECT_EQ(row.tip, "the disk is full");
}

TEST(ChannelRow, StateTexts)
{
    EXPECT_EQ(channelStateText(0), "Idle");
    EXPECT_EQ(channelStateText(1), "Updating");
    EXPECT_EQ(channelStateText(2), "Error");
    EXPECT_EQ(channelStateText(3), "Up to date");
    EXPECT_EQ(channelStateText(7), "Idle");
    EXPECT_EQ(channelStateText(-1), "Idle");
}

} // namespace

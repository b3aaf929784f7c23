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
    struct Case {
        const char *name;
        ZdbChannel channel;
        int count;
        bool updating;
        ChannelRowText want;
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
        {"no time at all: ends after the separator",
         channel(3, -1, -1),
         0,
         false,
         {"Daily", "", "QEL" + dot, false, 3}},
        {"updating: refresh image and state",
         channel(0, t1, t2),
         1,
         true,
         {"Daily", "(1)", "RSS" + dot + "Updating", true, 4}},
        {"type outside the codes", channel(42, -1, -1), 0, false, {"Daily", "", "???" + dot, false, 4}},
        {"name from a feed: one line",
         channel(0, -1, -1, "Two\nlines"),
         0,
         false,
         {"Two lines", "", "RSS" + dot, false, 0}},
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

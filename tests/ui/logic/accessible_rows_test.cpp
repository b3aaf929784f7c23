// What a screen reader is told of the rows of the channel list and the library tree.
#include "ui/logic/accessible_rows.h"

#include "model/db/zdb_channel.h"

#include <gtest/gtest.h>

namespace {

ZdbChannel rssChannel(int status = 0)
{
    ZdbChannel channel("Alpha", "", "http://example.com/feed", "");
    channel.set_type(0);
    channel.set_published(-1);
    channel.set_updated(-1);
    channel.set_status(status);
    return channel;
}

const AccessibleRowState kPlain{};

TEST(AccessibleRows, AChannelRowIsNamedWithItsCountAndDescribedByItsStateLine)
{
    const int failed = static_cast<int>(ChannelStatus::Failed);
    struct Case {
        const char *what;
        ChannelRowText row;
        std::string name;
        std::string description;
    } cases[] = {
        {"items: the count after the name", channelRowText(rssChannel(), 3, false), "Alpha (3)", "RSS"},
        {"no items: the name alone", channelRowText(rssChannel(), 0, false), "Alpha", "RSS"},
        {"updating: told in the description", channelRowText(rssChannel(), 2, true), "Alpha (2)",
         "RSS \xC2\xB7 Updating"},
        {"failed: the error and why", channelRowText(rssChannel(failed), 0, false, "Connection refused"),
         "Alpha", "RSS \xC2\xB7 Error: Connection refused"},
    };
    for (const Case &c : cases) {
        const AccessibleItem item = channelRowItem(c.row, kPlain);
        EXPECT_EQ(item.role, AccessibleItemRole::ListItem) << c.what;
        EXPECT_EQ(item.name, c.name) << c.what;
        EXPECT_EQ(item.description, c.description) << c.what;
    }
}

TEST(AccessibleRows, AFailureOlderThanTheRunIsToldAsTheTipSaysIt)
{
    const ChannelRowText row = channelRowText(rssChannel(static_cast<int>(ChannelStatus::Failed)), 0, false);
    const AccessibleItem item = channelRowItem(row, kPlain);
    EXPECT_EQ(item.description, row.secondLine + ": " + row.tip);
    EXPECT_FALSE(row.tip.empty());
}

TEST(AccessibleRows, ChannelAndFolderRowsAreToldTheStatesOfEveryListRow)
{
    const AccessibleRowState focused{true, true, true, true};
    EXPECT_EQ(channelRowItem({}, focused).states, listRowStates(focused));
    EXPECT_EQ(libraryRowItem("News", false, false, focused).states, listRowStates(focused));
    EXPECT_EQ(channelRowItem({}, kPlain).states, listRowStates(kPlain));
}

TEST(AccessibleRows, OnlyAFolderWithFoldersBelowIsExpandable)
{
    struct Case {
        bool hasChildren;
        bool expanded;
        bool expandable;
        bool shownExpanded;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        // Stored as expanded, but nothing below it any more.
        {false, true, false, false},
        {false, false, false, false},
    };
    for (const Case &c : cases) {
        const AccessibleItem item = libraryRowItem("News (6)", c.hasChildren, c.expanded, kPlain);
        EXPECT_EQ(item.role, AccessibleItemRole::TreeItem);
        EXPECT_EQ(item.name, "News (6)");
        EXPECT_EQ(item.has(kAccessibleExpandable), c.expandable) << c.hasChildren << c.expanded;
        EXPECT_EQ(item.has(kAccessibleExpanded), c.shownExpanded) << c.hasChildren << c.expanded;
    }
}

} // namespace

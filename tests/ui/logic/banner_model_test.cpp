#include "ui/logic/banner_model.h"

#include "foundation/time_stamp.h"
#include "tests/support/tz_guard.h"

#include <gtest/gtest.h>

namespace {

TEST(BannerModel, StatusLineByStatusAndCount)
{
    struct Case {
        int status;
        unsigned unread;
        const char *want;
    } cases[] = {
        {0, 0, "No unread items"}, {0, 1, "1 unread item"}, {3, 2, "2 unread items"}, {1, 5, "Updating"},
        {2, 5, "Error"},           {99, 5, "Idle"},         {-3, 0, "Idle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.unread));
        EXPECT_EQ(bannerStatusText(c.status, c.unread), c.want);
    }
}

TEST(BannerModel, LinesAndHeight)
{
    const BannerLineHeights heights{22, 16, 12};
    BannerContent content;
    content.title = "News";
    content.time = 1170493507; // 2007-02-03 09:05:07 UTC
    content.unread = 2;
    BannerLines lines = bannerLines(content);
    EXPECT_EQ(lines.title, "News");
    EXPECT_EQ(lines.description, "");
    EXPECT_EQ(lines.updated, "Last updated: " + TimeStamp(content.time).utcText());
    EXPECT_EQ(lines.status, "2 unread items");
    EXPECT_EQ(bannerHeight(lines, heights), 8 + 22 + 12 + 12);

    content.description = "Daily\nnews";
    lines = bannerLines(content);
    EXPECT_EQ(lines.description, "Daily news");
    EXPECT_EQ(bannerHeight(lines, heights), 8 + 22 + 16 + 12 + 12);

    // Without a time there is neither an update line nor a status line.
    content.time = -1;
    lines = bannerLines(content);
    EXPECT_TRUE(lines.updated.empty());
    EXPECT_TRUE(lines.status.empty());

    // An empty banner asks for no room.
    EXPECT_EQ(bannerHeight(bannerLines(BannerContent{}), heights), 0) << "no bare strip of margins";
}

} // namespace

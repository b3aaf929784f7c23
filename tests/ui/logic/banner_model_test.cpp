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
        {0, 0, "No unread items"},
        {0, 1, "1 unread item"},
        {3, 2, "2 unread items"},
        {1, 5, "Updating"},
        {2, 5, "Error: The last refresh failed"},
        {99, 5, "Idle"},
        {-3, 0, "Idle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.unread));
        EXPECT_EQ(bannerStatusText(c.status, c.unread), c.want);
    }
}

// A failed channel says so, with the reason when this run knows it, also when it never had an update.
TEST(BannerModel, FailureLine)
{
    BannerContent content;
    content.title = "News";
    content.status = 2;
    content.failure = "The server answered 404 (Not Found)";
    BannerLines lines = bannerLines(content);
    EXPECT_EQ(lines.updated, "");
    EXPECT_EQ(lines.status, "Error: The server answered 404 (Not Found)");
    EXPECT_TRUE(lines.failed);

    content.time = 1170493507;
    content.failure.clear();
    lines = bannerLines(content);
    EXPECT_EQ(lines.updated, "Last updated: " + TimeStamp(content.time).utcText());
    EXPECT_EQ(lines.status, "Error: The last refresh failed") << "a failure from before this run (a restart)";
    EXPECT_TRUE(lines.failed);

    // The failure could not be stored (a full disk): the record still says up to date.
    content.status = 3;
    content.failure = "the disk is full";
    lines = bannerLines(content);
    EXPECT_EQ(lines.status, "Error: the disk is full");
    EXPECT_TRUE(lines.failed);

    // Updating again: the failure waits for the outcome.
    content.status = 1;
    lines = bannerLines(content);
    EXPECT_EQ(lines.status, "Updating");
    EXPECT_FALSE(lines.failed);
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

    // Without a time there is neither an update line nor a status line; a time of 0 (a row converted from
    // an older library) is no time either.
    for (const std::time_t none : {std::time_t{-1}, std::time_t{0}}) {
        content.time = none;
        lines = bannerLines(content);
        EXPECT_TRUE(lines.updated.empty()) << none;
        EXPECT_TRUE(lines.status.empty()) << none;
    }

    // An empty banner asks for no room.
    EXPECT_EQ(bannerHeight(bannerLines(BannerContent{}), heights), 0) << "no bare strip of margins";
}

} // namespace

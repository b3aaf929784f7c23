/*
 * Tests the text and icon helpers behind the status bar and the tray: the queue, schedule, counts
 * and failure panes, the %-format time span, the tray picture index and tooltip, and ChangedText,
 * which reports whether a pane's text really changed. sqlite3.h is included for the result codes
 * that refreshFailedText turns into plain words.
 */
#include "ui/logic/frame_status_texts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

TEST(FrameStatusTexts, QueuePaneShowsTheJobCountWhileRefreshing)
{
    // The pane is empty only when no refresh runs and no job is queued; a running refresh shows
    // its count even at zero.
    EXPECT_EQ(queuePaneText(false, 0), "");
    EXPECT_EQ(queuePaneText(true, 0), "Queued 0 channel(s)") << "a refresh that is still queueing";
    EXPECT_EQ(queuePaneText(true, 12), "Queued 12 channel(s)");
    EXPECT_EQ(queuePaneText(false, 3), "Queued 3 channel(s)") << "jobs from another road";
}

TEST(FrameStatusTexts, AFailedRefreshSaysWhyInPlainWords)
{
    // SQLITE_IOERR_READ is an extended code and must still map to the disk text; a code the helper
    // does not recognise gets the generic text.
    EXPECT_EQ(refreshFailedText(SQLITE_CORRUPT), "Refresh failed: the file is damaged");
    EXPECT_EQ(refreshFailedText(SQLITE_IOERR_READ),
              "Refresh failed: the disk reported an error while reading or writing it");
    EXPECT_EQ(refreshFailedText(-1), "Refresh failed: an unexpected database error occurred");
}

TEST(FrameStatusTexts, TimeSpansCountWholeDays)
{
    struct Case {
        std::int64_t seconds;
        const char *text;
    };
    // %D counts whole days without padding and %H, %M and %S take two digits, so 12 days 5 hours 7
    // seconds is "12.05:00:07"; negative spans show as zero.
    for (const Case &c :
         {Case{0, "0.00:00:00"}, Case{59, "0.00:00:59"}, Case{3661, "0.01:01:01"}, Case{86399, "0.23:59:59"},
          Case{86400, "1.00:00:00"}, Case{12 * 86400 + 5 * 3600 + 7, "12.05:00:07"}, Case{-5, "0.00:00:00"}})
        EXPECT_EQ(formatTimeSpan("%D.%H:%M:%S", c.seconds), c.text) << c.seconds;
    // %% gives one percent sign, while an unknown directive and a lone trailing percent sign are
    // kept as written.
    EXPECT_EQ(formatTimeSpan("%% %X %", 1), "% %X %");
}

TEST(FrameStatusTexts, SchedulePaneOnlyWhileTheScheduleWaits)
{
    // Text appears only when the first flag is set and neither the second nor the third is; 90061
    // seconds is 1 day, 1 hour, 1 minute and 1 second, and from 86400 seconds on the days field is
    // shown.
    EXPECT_EQ(schedulePaneText(true, false, false, 90061), "Refresh in 1.01:01:01");
    // Less than a day: no days field.
    EXPECT_EQ(schedulePaneText(true, false, false, 0), "Refresh in 00:00:00");
    EXPECT_EQ(schedulePaneText(true, false, false, 3), "Refresh in 00:00:03");
    EXPECT_EQ(schedulePaneText(true, false, false, 86399), "Refresh in 23:59:59");
    EXPECT_EQ(schedulePaneText(true, false, false, 86400), "Refresh in 1.00:00:00");
    EXPECT_EQ(schedulePaneText(true, false, false, -1), "") << "no next run known";
    EXPECT_EQ(schedulePaneText(false, false, false, 60), "");
    EXPECT_EQ(schedulePaneText(true, true, false, 60), "") << "the page is being rebuilt";
    EXPECT_EQ(schedulePaneText(true, false, true, 60), "") << "a refresh runs";
}

TEST(FrameStatusTexts, DaysFieldLeftOut)
{
    // The days directive goes together with the separator that follows it; at the end of a format
    // only %D itself is removed.
    EXPECT_EQ(withoutDaysField("%D.%H:%M:%S"), "%H:%M:%S");
    EXPECT_EQ(withoutDaysField("%H:%M"), "%H:%M");
    EXPECT_EQ(withoutDaysField("%H:%M %D"), "%H:%M ");
}

TEST(FrameStatusTexts, FailedChannelsAfterARefresh)
{
    EXPECT_EQ(failedChannelsText(0), "");
    EXPECT_EQ(failedChannelsText(1), "1 channel failed");
    EXPECT_EQ(failedChannelsText(3), "3 channels failed");
}

TEST(FrameStatusTexts, CountsPane)
{
    EXPECT_EQ(countsPaneText(3, 42), "Channels: 3, unread items: 42");
    // A negative unread count is shown as zero.
    EXPECT_EQ(countsPaneText(0, -1), "Channels: 0, unread items: 0");
}

TEST(FrameStatusTexts, TrayPictureByState)
{
    struct Case {
        bool refreshing, unread, schedule;
        int index;
        const char *name;
    };
    // The index is the unread flag plus 0 for idle, 2 while refreshing and 4 while a schedule
    // waits; refreshing outranks the schedule, so all three flags give 3.
    for (const Case &c :
         {Case{false, false, false, 0, "TRAY_IDLE"}, Case{false, true, false, 1, "TRAY_UNREAD"},
          Case{true, false, false, 2, "TRAY_REFRESHING"},
          Case{true, true, false, 3, "TRAY_REFRESHING_UNREAD"},
          Case{true, true, true, 3, "TRAY_REFRESHING_UNREAD"}, Case{false, false, true, 4, "TRAY_SCHEDULE"},
          Case{false, true, true, 5, "TRAY_SCHEDULE_UNREAD"}}) {
        const int index = trayIconIndex(c.refreshing, c.unread, c.schedule);
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(trayIconName(index), c.name);
        // Only the idle picture is the program's own icon, which the icon theme has when installed.
        EXPECT_EQ(trayThemeIconName(index), index == 0 ? "zandrel3" : "") << c.name;
    }
    // Outside 0 to 5 there is no picture name.
    EXPECT_EQ(trayIconName(6), "");
    EXPECT_EQ(trayIconName(-1), "");
    EXPECT_EQ(trayThemeIconName(-1), "");
}

TEST(FrameStatusTexts, TrayTip)
{
    EXPECT_EQ(trayTipText("Zandrel", false, 0), "Zandrel");
    EXPECT_EQ(trayTipText("Zandrel", false, 5), "Zandrel - 5 Unread");
    EXPECT_EQ(trayTipText("Zandrel", true, 0), "Updating - Zandrel");
    EXPECT_EQ(trayTipText("Zandrel", true, 5), "Updating - Zandrel - 5 Unread");
    // A percent sign in the title is copied as it stands, never read as a format directive.
    EXPECT_EQ(trayTipText("100% %s", false, 1), "100% %s - 1 Unread") << "the title is text, not a format";
}

TEST(FrameStatusTexts, ChangedTextReportsOnlyChanges)
{
    ChangedText text;
    // A new ChangedText holds no text yet, so even an empty first text counts as a change.
    EXPECT_TRUE(text.update("")) << "the first text replaces the pane's placeholder";
    EXPECT_FALSE(text.update(""));
    EXPECT_TRUE(text.update("Queued 1 channel(s)"));
    EXPECT_FALSE(text.update("Queued 1 channel(s)"));
    EXPECT_TRUE(text.update(""));
    EXPECT_EQ(text.last(), "");
}

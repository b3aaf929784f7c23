#pragma once
// The texts of the main window's status panes and tray icon, and which tray picture shows.

#include <cstdint>
#include <string>
#include <string_view>

// The queue pane: "Queued %lu channel(s)" while a refresh runs or jobs are queued; else empty.
std::string queuePaneText(bool refreshing, std::int64_t jobCount);
// The queue pane after a refresh whose database work failed (code: the SQLite code, -1 for another
// error): "Refresh failed: " and the reason in plain words.
std::string refreshFailedText(int code);

// A span of seconds in a time-span format: %D whole days, %H, %M and %S hours, minutes and seconds of two
// digits each, %% a percent sign; other characters as they stand. Negative spans count as 0.
std::string formatTimeSpan(std::string_view format, std::int64_t seconds);

// A time-span format without its days field and the separator after it ("%D.%H:%M:%S" gives "%H:%M:%S").
std::string withoutDaysField(std::string_view format);

// The schedule pane: "Refresh in 1.02:03:04" while the schedule runs, the page is not being rebuilt and
// no refresh runs ("Refresh in 00:00:03" while less than a day remains); empty otherwise, and empty while
// no next run is known (seconds -1).
std::string schedulePaneText(bool scheduleRunning, bool headlineUpdating, bool refreshing,
                             std::int64_t secondsToNextRun);

// The message pane after a refresh in which channels failed: "1 channel failed", "%d channels failed";
// empty when none failed.
std::string failedChannelsText(int failed);

// The counts pane: "Channels: %lu, unread items: %lu".
std::string countsPaneText(std::int64_t channels, std::int64_t items);

// Tray pictures: 0 idle, 1 unread, 2 refreshing, 3 refreshing with unread, 4 schedule, 5 schedule with
// unread.
int trayIconIndex(bool refreshing, bool unread, bool scheduleRunning);
// The picture's resource name ("TRAY_IDLE"...); empty for an index out of range.
std::string_view trayIconName(int index);
// The picture's name in the installed icon theme: the idle picture is the program's own icon "zandrel3";
// the others are the program's alone (empty).
std::string_view trayThemeIconName(int index);

// The tray tip: the title, "Updating - " before it while refreshing, " - %lu Unread" after it while the
// library holds undeleted items.
std::string trayTipText(std::string_view title, bool refreshing, std::int64_t items);

// Remembers the last text given to a control, so that it is set only when it changes.
class ChangedText {
public:
    // True (and remembered) when text differs from the last one.
    bool update(const std::string &text);
    const std::string &last() const { return last_; }

private:
    std::string last_;
    bool set_ = false;
};

/*
 * Builds the texts of the status panes, the tray tip and the tray picture from counts and flags,
 * using formats from the string table. formatTimeSpan and withoutDaysField together turn seconds
 * into the schedule countdown. ChangedText lets the window skip setting a control to the text it
 * already shows.
 */
#include "ui/logic/frame_status_texts.h"

#include "foundation/translation.h"
#include "ui/logic/start_up_problem.h"
#include "ui/res/string_table.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <array>

namespace {

unsigned long unsignedCount(std::int64_t count)
{
    // The counts go through %lu, so a negative count is shown as 0 rather than wrapping to a huge
    // number.
    return count > 0 ? static_cast<unsigned long>(count) : 0UL;
}

} // namespace

std::string refreshFailedText(int code)
{
    return translate("Refresh failed: ") + plainDatabaseReason(code);
}

std::string queuePaneText(bool refreshing, std::int64_t jobCount)
{
    if (!refreshing && jobCount == 0)
        return {};
    // A running refresh shows the pane even with no jobs, as "Queued 0 channel(s)".
    return fmt::sprintf(loadString(kStrQueuedChannels), unsignedCount(jobCount));
}

std::string formatTimeSpan(std::string_view format, std::int64_t seconds)
{
    const std::int64_t span = seconds > 0 ? seconds : 0;
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A lone % at the end of the format is copied as it stands.
        if (c != '%' || i + 1 == format.size()) {
            text += c;
            continue;
        }
        switch (format[++i]) {
        case 'D':
            // Example: 93784 seconds give D 1, H 02 (26 hours % 24), M 03 and S 04.
            text += fmt::format("{}", span / 86400);
            break;
        case 'H':
            text += fmt::format("{:02}", span / 3600 % 24);
            break;
        case 'M':
            text += fmt::format("{:02}", span / 60 % 60);
            break;
        case 'S':
            text += fmt::format("{:02}", span % 60);
            break;
        case '%':
            text += '%';
            break;
        default:
            // An unknown directive such as %X is kept, percent sign included.
            text += '%';
            text += format[i];
        }
    }
    return text;
}

std::string withoutDaysField(std::string_view format)
{
    std::string text(format);
    // The days and the separator that follows them.
    if (const std::size_t days = text.find("%D"); days != std::string::npos)
        text.erase(days, days + 2 < text.size() ? 3 : 2);
    return text;
}

std::string schedulePaneText(bool scheduleRunning, bool headlineUpdating, bool refreshing,
                             std::int64_t secondsToNextRun)
{
    if (!scheduleRunning || headlineUpdating || refreshing || secondsToNextRun < 0)
        return {};
    const std::string format = loadString(kStrTimeSpanFormat);
    return fmt::sprintf(
        loadString(kStrRefreshIn),
        formatTimeSpan(secondsToNextRun < 86400 ? withoutDaysField(format) : format, secondsToNextRun));
}

std::string failedChannelsText(int failed)
{
    if (failed <= 0)
        return {};
    return fmt::sprintf(loadString(failed == 1 ? kStrChannelFailed : kStrChannelsFailed), failed);
}

std::string countsPaneText(std::int64_t channels, std::int64_t items)
{
    return fmt::sprintf(loadString(kStrCounts), unsignedCount(channels), unsignedCount(items));
}

int trayIconIndex(bool refreshing, bool unread, bool scheduleRunning)
{
    const int unreadPart = unread ? 1 : 0;
    // While refreshing, the schedule flag is ignored, giving 2 or 3. Otherwise the index is 0 or
    // 1, plus 4 for a running schedule, so a schedule with unread items gives 5.
    if (refreshing)
        return 2 + unreadPart;
    return unreadPart + (scheduleRunning ? 4 : 0);
}

std::string_view trayIconName(int index)
{
    static constexpr std::array<std::string_view, 6> names{"TRAY_IDLE",       "TRAY_UNREAD",
                                                           "TRAY_REFRESHING", "TRAY_REFRESHING_UNREAD",
                                                           "TRAY_SCHEDULE",   "TRAY_SCHEDULE_UNREAD"};
    if (index < 0 || index >= static_cast<int>(names.size()))
        return {};
    return names[static_cast<std::size_t>(index)];
}

std::string_view trayThemeIconName(int index)
{
    // Only the idle picture has a theme name; every other index gets an empty name.
    return index == trayIconIndex(false, false, false) ? "zandrel3" : "";
}

std::string trayTipText(std::string_view title, bool refreshing, std::int64_t items)
{
    const std::string name(title);
    if (items > 0)
        return fmt::sprintf(loadString(refreshing ? kStrTipUpdatingUnread : kStrTipUnread), name,
                            unsignedCount(items));
    return fmt::sprintf(loadString(refreshing ? kStrTipUpdating : kStrTipIdle), name);
}

bool ChangedText::update(const std::string &text)
{
    // The first update always reports a change, even for an empty text, because set_ starts false.
    if (set_ && text == last_)
        return false;
    set_ = true;
    last_ = text;
    return true;
}

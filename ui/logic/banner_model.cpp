#include "ui/logic/banner_model.h"

#include "foundation/time_stamp.h"
#include "ui/logic/channel_row.h"
#include "ui/logic/display_text.h"
#include "ui/res/string_table.h"

#include <fmt/printf.h>

namespace {

// A failure met in this run counts whatever the record says: the record may not have been written (the
// disk was full). Only a channel updating again says so instead.
int shownStatus(int status, const std::string &failure)
{
    return status != 1 && !failure.empty() ? 2 : status;
}

} // namespace

std::string bannerStatusText(int status, unsigned unread, const std::string &failure)
{
    status = shownStatus(status, failure);
    // A failure older than this run: its reason went with the run that met it.
    if (status == 2)
        return channelStateText(status) + ": " + (failure.empty() ? loadString(kStrFailEarlier) : failure);
    if (status != 0 && status != 3)
        return channelStateText(status);
    if (unread == 0)
        return loadString(kStrNoUnreadItems);
    return fmt::sprintf(loadString(unread == 1 ? kStrUnreadItem : kStrUnreadItems),
                        static_cast<unsigned long>(unread));
}

BannerLines bannerLines(const BannerContent &content)
{
    BannerLines lines;
    lines.title = displayText(content.title);
    lines.description = displayText(content.description);
    if (lines.title.empty())
        return lines;
    const bool timeKnown = content.time > 0;
    if (timeKnown)
        lines.updated = loadString(kStrLastUpdated) + ": " + TimeStamp(content.time).utcText();
    const int status = shownStatus(content.status, content.failure);
    if (timeKnown || status == 1 || status == 2) {
        lines.status = bannerStatusText(status, content.unread, content.failure);
        lines.failed = status == 2;
    }
    return lines;
}

bool bannerEmpty(const BannerLines &lines)
{
    return lines.title.empty() && lines.description.empty() && lines.updated.empty() && lines.status.empty();
}

int bannerHeight(const BannerLines &lines, const BannerLineHeights &heights)
{
    if (bannerEmpty(lines))
        return 0;
    int height = 2 * kBannerMargin;
    if (!lines.title.empty())
        height += heights.title;
    if (!lines.description.empty())
        height += heights.description;
    if (!lines.updated.empty())
        height += heights.info;
    if (!lines.status.empty())
        height += heights.info;
    return height;
}

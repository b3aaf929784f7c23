#include "ui/logic/refresh_tracker.h"

void RefreshTracker::started()
{
    ++pendingStarts_;
    refreshing_ = true;
}

bool RefreshTracker::queued()
{
    // A message with no start behind it (one that began before a Stop ended the refresh) changes nothing.
    if (pendingStarts_ == 0)
        return false;
    --pendingStarts_;
    return endIfDone();
}

bool RefreshTracker::jobCount(std::int64_t count)
{
    jobCount_ = count < 0 ? 0 : count;
    if (jobCount_ > 0) {
        refreshing_ = true;
        return false;
    }
    return endIfDone();
}

void RefreshTracker::stopRequested()
{
    if (refreshing_)
        stopping_ = true;
}

bool RefreshTracker::endIfDone()
{
    if (!refreshing_ || pendingStarts_ > 0 || jobCount_ > 0)
        return false;
    refreshing_ = false;
    stopping_ = false;
    return true;
}

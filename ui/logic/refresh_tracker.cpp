#include "ui/logic/refresh_tracker.h"

#include <algorithm>

void RefreshTracker::started(std::int64_t channels)
{
    ++pendingStarts_;
    askedFor_ += std::max<std::int64_t>(channels, 0);
    refreshing_ = true;
}

bool RefreshTracker::queued()
{
    // A message with no start behind it (one that began before a Stop ended the refresh) changes nothing.
    if (pendingStarts_ == 0)
        return false;
    --pendingStarts_;
    // What the starts queued is in the pool's count from here on.
    if (pendingStarts_ == 0)
        askedFor_ = 0;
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

std::int64_t RefreshTracker::queuedChannels() const
{
    return pendingStarts_ > 0 ? std::max(jobCount_, askedFor_) : jobCount_;
}

void RefreshTracker::stopRequested()
{
    if (!refreshing_)
        return;
    stopping_ = true;
    // The starts stop queueing: only what the pool counts is queued.
    askedFor_ = 0;
}

bool RefreshTracker::endIfDone()
{
    if (!refreshing_ || pendingStarts_ > 0 || jobCount_ > 0)
        return false;
    refreshing_ = false;
    stopping_ = false;
    return true;
}

#include "ui/logic/close_sequence.h"

#include <algorithm>

bool CloseSequence::request(Clock::time_point now)
{
    if (closing_)
        return false;
    closing_ = true;
    deadline_ = now + workerWait_;
    return true;
}

bool CloseSequence::mayDestroy(Clock::time_point now, bool workOnStack, bool jobsIdle) const
{
    // Work on the stack is waited for however long it takes: it has been told to stop and ends after
    // its current step. Jobs are waited for only so long; one that does not end is left behind.
    if (!closing_ || workOnStack)
        return false;
    return jobsIdle || now >= deadline_;
}

std::chrono::milliseconds CloseSequence::remainingWait(Clock::time_point now) const
{
    if (!closing_ || now >= deadline_)
        return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now);
}

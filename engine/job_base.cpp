/*
 * Stores a job's target and message, works out cancellation from two shared tokens, and posts a
 * finished copy of the job to its target.
 */
#include "engine/job_base.h"

namespace zandrel {

JobBase::JobBase(platform::PostTarget target, std::uint32_t messageId)
    : target_(std::move(target)), messageId_(messageId)
{
}

bool JobBase::isCancelled() const
{
    // A job run outside a pool has neither token, so it is never cancelled.
    return (generation_ && generation_->isCancelled()) || isShuttingDown();
}

bool JobBase::isShuttingDown() const
{
    return shutdown_ && shutdown_->isCancelled();
}

bool JobBase::notify(std::unique_ptr<JobBase> copy) const
{
    if (!copy || target_.isNull() || messageId_ == 0)
        return false;
    return target_.post(messageId_, 0, 0, std::move(copy));
}

} // namespace zandrel

#include "engine/job_base.h"

#include <chrono>

namespace zandrel {

JobBase::JobBase(platform::PostTarget target, std::uint32_t messageId)
    : target_(std::move(target)), messageId_(messageId)
{
}

bool JobBase::isCancelled() const
{
    return cancelEvent_ && cancelEvent_->isSet();
}

bool JobBase::notify(std::unique_ptr<JobBase> copy) const
{
    if (!copy || target_.isNull() || messageId_ == 0)
        return false;
    return target_.post(messageId_, 0, 0, std::move(copy));
}

} // namespace zandrel

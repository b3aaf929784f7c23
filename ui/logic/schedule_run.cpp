/*
 * Holds the window's side of a running schedule. ScheduleQueue hands out copied channel ids in a
 * round that wraps. The two free functions map a When value to a fire's work and to whether a
 * resume is owed. ScheduledRun's one flag is set by fired and cleared by refreshEnded, so the
 * end-of-run steps are due once per fire.
 */
#include "ui/logic/schedule_run.h"

#include "engine/schedule_settings.h"

void ScheduleQueue::fill(const channel_ids_t &ids)
{
    ids_.assign(ids.begin(), ids.end()); // a std::set: ascending already
    position_ = 0;
}

void ScheduleQueue::clear()
{
    ids_.clear();
    position_ = 0;
}

std::optional<channel_id_t> ScheduleQueue::takeNext()
{
    if (ids_.empty())
        return std::nullopt;
    if (position_ >= ids_.size())
        position_ = 0;
    channel_id_t id = ids_[position_];
    // With three ids, position 2 yields ids_[2] and the position wraps back to 0.
    position_ = (position_ + 1) % ids_.size();
    return id;
}

ScheduleFireAction scheduleFireAction(int when)
{
    switch (when) {
    case ScheduleSettings::whenOnce:
    case ScheduleSettings::whenPeriodically:
        return ScheduleFireAction::RefreshFolder;
    case ScheduleSettings::whenContinuously:
        return ScheduleFireAction::RefreshNextChannel;
    default:
        return ScheduleFireAction::Nothing;
    }
}

bool scheduleResumesAfterRun(int when)
{
    return when == ScheduleSettings::whenPeriodically || when == ScheduleSettings::whenContinuously;
}

void ScheduledRun::fired(int when)
{
    if (scheduleResumesAfterRun(when))
        waiting_ = true;
}

bool ScheduledRun::refreshEnded()
{
    bool due = waiting_;
    waiting_ = false;
    return due;
}

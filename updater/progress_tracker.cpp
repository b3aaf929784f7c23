/*
 * Phase-weighted progress: percent gives each phase 100 / phaseCount points, counts the phases
 * before current_ as full and adds the current phase's done/total share. Every mutator does
 * nothing on an empty tracker, so current_ stays a valid index.
 */
#include "updater/progress_tracker.h"

#include <algorithm>

namespace updater {

void ProgressTracker::nextPhase()
{
    if (current_ + 1 < phases_.size())
        ++current_;
}

void ProgressTracker::setDone(std::uint32_t done)
{
    if (!phases_.empty())
        phases_[current_].done = std::min(done, phases_[current_].total);
}

void ProgressTracker::completePhase()
{
    if (!phases_.empty())
        phases_[current_].done = phases_[current_].total;
}

void ProgressTracker::step()
{
    if (phases_.empty())
        return;
    if (phases_[current_].done >= phases_[current_].total && current_ + 1 < phases_.size())
        ++current_;
    auto &phase = phases_[current_];
    phase.done = std::min(phase.done + 1, phase.total);
}

std::uint16_t ProgressTracker::percent() const
{
    if (phases_.empty())
        return 0;
    // With 4 phases, current_ 2 and done 30 of 60: 25 * 2 + 12.5 = 62.5, truncated to 62.
    const double share = 100.0 / double(phases_.size());
    const auto &phase = phases_[current_];
    const double within = phase.total == 0 ? 0.0 : share * double(phase.done) / double(phase.total);
    return static_cast<std::uint16_t>(share * double(current_) + within);
}

PhaseKind ProgressTracker::currentKind() const
{
    return phases_.empty() ? PhaseDownload : phases_[current_].kind;
}

} // namespace updater

/*
 * Gathers refresh changes between the window's slices of messages: rows_ keeps each channel's last
 * updating state, counts_ its newest counts, and status_ a pending status-bar update. The window
 * drains rows after every slice with takeRows. Counts and status are drained with takeCounts only
 * once countsDue allows, and lastShown_ paces them by the interval. nextDue tells the window when
 * to come back.
 */
#include "ui/logic/progress_batch.h"

ProgressBatch::ProgressBatch(Clock::duration countsInterval) : interval_(countsInterval)
{
}

void ProgressBatch::rowChanged(channel_id_t cid, bool updating)
{
    rows_[cid] = updating;
}

void ProgressBatch::countsChanged(channel_id_t cid, Counts counts)
{
    // A first report for a channel is stored as it comes; an entry already holding nothing stays
    // nothing, whatever arrives after it.
    const auto [held, added] = counts_.try_emplace(cid, counts);
    if (added || !held->second)
        return;
    // Results of concurrent refreshes arrive in any order: the older of two carried counts is dropped.
    if (!counts || counts->sequence >= held->second->sequence)
        held->second = std::move(counts);
}

void ProgressBatch::statusChanged()
{
    status_ = true;
}

bool ProgressBatch::empty() const
{
    return rows_.empty() && counts_.empty() && !status_;
}

bool ProgressBatch::countsDue(Clock::time_point now) const
{
    if (counts_.empty() && !status_)
        return false;
    // Counts never shown before are due at once.
    return !lastShown_ || now - *lastShown_ >= interval_;
}

std::optional<ProgressBatch::Clock::duration> ProgressBatch::nextDue(Clock::time_point now) const
{
    if (!rows_.empty() || countsDue(now))
        return Clock::duration::zero();
    if (counts_.empty() && !status_)
        return std::nullopt;
    // Reached only while something is held and not yet due, so lastShown_ is set: shown at t with
    // a 50 ms interval, now at t+20 ms gives 30 ms.
    return *lastShown_ + interval_ - now;
}

std::vector<std::pair<channel_id_t, bool>> ProgressBatch::takeRows()
{
    std::vector<std::pair<channel_id_t, bool>> rows(rows_.begin(), rows_.end());
    rows_.clear();
    return rows;
}

ProgressBatch::Shown ProgressBatch::takeCounts(Clock::time_point now)
{
    Shown shown;
    shown.counts.assign(std::make_move_iterator(counts_.begin()), std::make_move_iterator(counts_.end()));
    shown.status = status_;
    counts_.clear();
    status_ = false;
    lastShown_ = now;
    return shown;
}

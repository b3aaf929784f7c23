#pragma once
// The main window's side of a running schedule: the queue that a continuous schedule walks one channel
// per fire, what a fire does for each kind of schedule, and when the end-of-run steps (mark the run, store
// the schedule, let the scheduler count down again) are due: once, when the refresh that a fire started is
// over.

#include "model/db/zdb_ids.h"

#include <optional>
#include <vector>

// Channel ids in ascending order and a position that wraps round.
class ScheduleQueue {
public:
    void fill(const channel_ids_t &ids);
    void clear();
    // The channel at the position, advancing it; after the last channel the first comes again. Nothing
    // when the queue is empty.
    std::optional<channel_id_t> takeNext();
    bool empty() const { return ids_.empty(); }
    std::size_t size() const { return ids_.size(); }

private:
    std::vector<channel_id_t> ids_;
    std::size_t position_ = 0;
};

enum class ScheduleFireAction {
    // Once on a date and once every period: refresh the schedule's folder (-1 the whole library).
    RefreshFolder,
    // Continuously: refresh the next channel of the queue.
    RefreshNextChannel,
    Nothing,
};

// What a fire does for the schedule's When value.
ScheduleFireAction scheduleFireAction(int when);

// Whether the scheduler is paused after a fire of this kind and must be resumed when the refresh is over
// (every period and continuously; a single run ends the scheduler by itself).
bool scheduleResumesAfterRun(int when);

// The fired refresh still waiting for its end-of-run steps.
class ScheduledRun {
public:
    // A fire started a refresh for a schedule of this kind.
    void fired(int when);
    // The window's refresh is over. True exactly once per fire that needs the end-of-run steps.
    bool refreshEnded();
    // Stop deleted the scheduler: nothing is waiting any more.
    void cancel() { waiting_ = false; }
    bool waiting() const { return waiting_; }

private:
    bool waiting_ = false;
};

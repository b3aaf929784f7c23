#pragma once
// What a flood of refresh messages changes in the main window, gathered while the window takes a slice of
// messages and shown after it in one go, so that painting and input run between the slices however fast
// the results come. A channel's row (updating or not) is shown at the end of every slice, once however
// often it changed in it; the tree's counts and the status bar are shown at most once per interval
// (about three frames): a count that moves every 10 ms can be neither read nor painted. What is held when
// the messages stop is shown when the interval has passed (nextDue says when to come back), or at once
// by flush (the refresh is over, the user looks).

#include "model/db/zdb.h"
#include "model/db/zdb_ids.h"

#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class ProgressBatch {
public:
    using Clock = std::chrono::steady_clock;
    // A channel's counts as a finished update carried them; nothing: read them from the database.
    using Counts = std::optional<Zdb::ChannelCounts>;

    static constexpr Clock::duration kCountsInterval = std::chrono::milliseconds(50);

    explicit ProgressBatch(Clock::duration countsInterval = kCountsInterval);

    // A channel's update began (true) or ended (false); the last state of a slice is the one shown.
    void rowChanged(channel_id_t cid, bool updating);
    // A finished update changed a channel's counts. Of two for the same channel the newer (by the
    // database's sequence) is kept; one that must be read from the database stays so.
    void countsChanged(channel_id_t cid, Counts counts);
    // The status bar's texts may have changed (a job count, a refresh that began or ended).
    void statusChanged();

    bool empty() const;
    // Whether a change of the status bar is held back: the status bar is not to be updated before it is
    // due (each update of a pane paints the status bar at once).
    bool holdsStatus() const { return status_; }
    // Whether the held counts and status are to be shown at now: some are held and the interval since
    // they were last shown has passed.
    bool countsDue(Clock::time_point now) const;
    // When to come back for what is held and not due yet; nothing when nothing is held.
    std::optional<Clock::duration> nextDue(Clock::time_point now) const;

    // The rows to show now, each once, in the order of their channels' ids.
    std::vector<std::pair<channel_id_t, bool>> takeRows();
    struct Shown {
        std::vector<std::pair<channel_id_t, Counts>> counts;
        bool status = false;
    };
    // The counts and whether the status bar is to be updated; marks them shown at now.
    Shown takeCounts(Clock::time_point now);

private:
    Clock::duration interval_;
    std::map<channel_id_t, bool> rows_;
    std::map<channel_id_t, Counts> counts_;
    bool status_ = false;
    std::optional<Clock::time_point> lastShown_;
};

#pragma once
// When a refresh of the main window is over. Every road that starts one (Refresh, Refresh Channel, the
// folder menu's Refresh, a schedule's fire) counts a start, and the Engine ends each start with one
// refresh-queued message, also when it queued nothing. The thread pool reports its job count (queued plus
// running) after every change. A refresh is over when no start is waiting for its refresh-queued message
// and the last job count received is 0: a count of 0 that arrives while a refresh is still queueing ends
// nothing, and a refresh that queued nothing ends as soon as its message arrives.
//
// The refresh-queued message must come through the same message queue as the pool's counts, after the
// pool's count for the jobs it queued; a start whose jobs were queued on the window's own thread posts it
// to itself after queueing.
//
// The channels a start asks for are queued on another thread and their counts reach the window a moment
// later (the window takes posted messages between paints). Until every start has said it has queued its
// channels, the queue shows the channels the starts asked for when the pool has counted fewer: never
// "0 queued" while the channels of a refresh are on their way into the pool.

#include <cstdint>

class RefreshTracker {
public:
    // A refresh was asked of the Engine, for this many channels (0 when not known).
    void started(std::int64_t channels = 0);
    // Its refresh-queued message arrived. True when the refresh is over now.
    bool queued();
    // The pool's job count arrived. True when the refresh is over now.
    bool jobCount(std::int64_t count);
    // Stop was asked: nothing new may start until the refresh is over.
    void stopRequested();

    // From the first start (or the first job count above 0) until the refresh is over.
    bool isRefreshing() const { return refreshing_; }
    bool isStopping() const { return stopping_; }
    // Whether a road may start a refresh now: not while stopping.
    bool canStart() const { return !stopping_; }
    std::int64_t lastJobCount() const { return jobCount_; }
    // The number of channels to show as queued: the last job count, or while a start is still queueing,
    // the channels the starts asked for when that is more.
    std::int64_t queuedChannels() const;
    int pendingStarts() const { return pendingStarts_; }

private:
    bool endIfDone();

    int pendingStarts_ = 0;
    std::int64_t jobCount_ = 0;
    // The channels the starts still queueing asked for.
    std::int64_t askedFor_ = 0;
    bool refreshing_ = false;
    bool stopping_ = false;
};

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

#include <cstdint>

class RefreshTracker {
public:
    // A refresh was asked of the Engine.
    void started();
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
    int pendingStarts() const { return pendingStarts_; }

private:
    bool endIfDone();

    int pendingStarts_ = 0;
    std::int64_t jobCount_ = 0;
    bool refreshing_ = false;
    bool stopping_ = false;
};

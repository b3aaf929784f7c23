#pragma once
#include <atomic>

namespace zandrel {

// One generation of the pool's jobs: every job queued between two Stops shares one token, and a Stop
// cancels that token for good. A job queued after the Stop gets the next generation's token, so it runs
// uncancelled while the earlier ones stay cancelled; no token is ever made uncancelled again.
class CancelToken {
public:
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

} // namespace zandrel

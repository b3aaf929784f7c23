#pragma once
#include "engine/cancel_token.h"
#include "platform/post_target.h"

#include <cstdint>
#include <memory>

namespace zandrel {

class ByteBudget;
class ThreadPool;

// A piece of background work run once on a worker of the ThreadPool. When it has finished, a job delivers
// a copy of itself to its target as the payload of a message (the receiver owns it from then on); a copy
// that cannot be delivered (no target, a target that is gone, message 0) is destroyed at once.
class JobBase : public platform::MessagePayload {
public:
    JobBase(platform::PostTarget target, std::uint32_t messageId);
    JobBase(const JobBase &) = default;
    JobBase &operator=(const JobBase &) = delete;
    ~JobBase() override = default;

    // Runs on a pool worker. Jobs handle their own failures: an exception that escapes is dropped by the
    // worker.
    virtual void run() = 0;

    bool isDone() const { return done_; }
    // Given by ThreadPool::queue; 0 before.
    std::uint32_t jobId() const { return jobId_; }
    const platform::PostTarget &target() const { return target_; }
    std::uint32_t messageId() const { return messageId_; }
    // True once a Stop came after the job was queued (or the pool shuts down); it stays true.
    bool isCancelled() const;
    // True once the pool shuts down (the program closes); Stop alone does not set it.
    bool isShuttingDown() const;
    // The pool's budget for document bytes in flight; null for a job run outside a pool.
    ByteBudget *byteBudget() const { return budget_; }

protected:
    void setDone() { done_ = true; }
    // Delivers the finished copy; false when it was not delivered (and has been destroyed).
    bool notify(std::unique_ptr<JobBase> copy) const;

private:
    friend class ThreadPool;

    bool done_ = false;
    std::uint32_t jobId_ = 0;
    platform::PostTarget target_;
    std::uint32_t messageId_;
    // The generation the job was queued in, and the pool's own token, cancelled at shutdown.
    std::shared_ptr<const CancelToken> generation_;
    std::shared_ptr<const CancelToken> shutdown_;
    ByteBudget *budget_ = nullptr;
};

} // namespace zandrel

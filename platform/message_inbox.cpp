/*
 * Queues posted messages under a mutex and hands them to the window's handler in timed slices.
 * post() calls the wake callback only when awake_ is false, and drain() clears awake_ only after
 * finding the queue empty under the lock, so each wake-up is followed by drains until one reports
 * nothing left.
 */
#include "platform/message_inbox.h"

#include <optional>
#include <utility>

namespace zandrel::platform {

MessageInbox::MessageInbox(Wake wake) : wake_(std::move(wake))
{
}

bool MessageInbox::post(Message &&message)
{
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    if (!awake_) {
        awake_ = true;
        if (wake_)
            wake_();
    }
    return true;
}

bool MessageInbox::drain(const Handler &handler, std::chrono::steady_clock::duration slice)
{
    const auto end = std::chrono::steady_clock::now() + slice;
    for (;;) {
        std::optional<Message> next;
        {
            std::lock_guard lock(mutex_);
            if (messages_.empty()) {
                awake_ = false;
                return false;
            }
            next.emplace(std::move(messages_.front()));
            messages_.pop_front();
        }
        // The handler runs without the lock, so it may post or drain again; a nested drain takes
        // the next messages in order.
        handler(*next);
        if (std::chrono::steady_clock::now() >= end) {
            std::lock_guard lock(mutex_);
            if (messages_.empty()) {
                awake_ = false;
                return false;
            }
            return true;
        }
    }
}

std::size_t MessageInbox::size() const
{
    std::lock_guard lock(mutex_);
    return messages_.size();
}

} // namespace zandrel::platform

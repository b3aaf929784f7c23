#pragma once
// Posted messages for a window's thread, taken in slices of time. Senders' posts are kept in order in the
// inbox and the window is woken once when the inbox turns from empty to not empty; the window then takes
// messages for a slice of time at most and comes back for the rest later (a timer), so that between the
// slices it paints and takes its input however fast messages arrive. The window's own event queue then
// holds one wake-up at a time instead of one event per message, which it would handle to the last
// before it painted again.

#include "platform/post_target.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace zandrel::platform {

class MessageInbox {
public:
    // Called on the sender's thread (with the inbox's lock held: it must only queue a wake-up) when a
    // message arrives at an inbox that is not being emptied.
    using Wake = std::function<void()>;
    using Handler = std::function<void(Message &)>;

    explicit MessageInbox(Wake wake);
    MessageInbox(const MessageInbox &) = delete;
    MessageInbox &operator=(const MessageInbox &) = delete;

    // Queues a message (a PostEndpoint's sink); always takes it.
    bool post(Message &&message);

    // Hands the queued messages to the handler in order until none is left or the slice has passed (at
    // least one is handled). True when some are left: the receiver comes back for them; it is not woken
    // again until the inbox has been emptied. A handler may drain again (a nested loop): the order holds.
    bool drain(const Handler &handler, std::chrono::steady_clock::duration slice);

    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::deque<Message> messages_;
    Wake wake_;
    bool awake_ = false;
};

} // namespace zandrel::platform

#pragma once
// Messages between threads: the stand-in for window handles, PostMessage and registered window messages.
//
// A receiver (a frame, a dialog, a test queue) implements MessageReceiver. Senders hold a PostTarget, a
// copyable handle that refers to the receiver without keeping it alive. Posting to a handle whose
// receiver is gone or closed fails cleanly; the message and its payload are then destroyed with the
// failed call, so "the receiver frees the payload; a sender whose post fails frees it" holds by
// construction. Posts from one sender to one target arrive in the order they were made.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zandrel::platform {

// Message numbers with a meaning of their own. Application messages keep their historic values
// (kMessageApp + n); registered messages lie in [kFirstRegisteredMessage, kLastRegisteredMessage].
inline constexpr std::uint32_t kMessageClose = 0x0010;
inline constexpr std::uint32_t kMessageUser = 0x0400;
inline constexpr std::uint32_t kMessageApp = 0x8000;
inline constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr std::uint32_t kLastRegisteredMessage = 0xFFFF;

// Base of every object that travels with a message (a finished job, a block of text...). Whoever holds
// the message owns it; it is destroyed with the message.
class MessagePayload {
public:
    virtual ~MessagePayload() = default;
};

// A payload holding one value of any movable type, for senders that have no payload class of their own:
// `makePayload<std::string>("text")`, read back with `message.payloadAs<ValuePayload<std::string>>()`.
template <class T> class ValuePayload : public MessagePayload {
public:
    template <class... Args> explicit ValuePayload(Args &&...args) : value(std::forward<Args>(args)...) {}
    T value;
};

template <class T, class... Args> std::unique_ptr<MessagePayload> makePayload(Args &&...args)
{
    return std::make_unique<ValuePayload<T>>(std::forward<Args>(args)...);
}

struct Message {
    Message() = default;
    explicit Message(std::uint32_t id, std::uint64_t wParam = 0, std::int64_t lParam = 0,
                     std::unique_ptr<MessagePayload> payload = nullptr)
        : id(id), wParam(wParam), lParam(lParam), payload(std::move(payload))
    {
    }

    std::uint32_t id = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::unique_ptr<MessagePayload> payload;

    // The payload as the given type, or null when there is none or it has another type.
    template <class T> T *payloadAs() const { return dynamic_cast<T *>(payload.get()); }

    // Takes the payload out of the message when it has the given type; otherwise null and the message
    // keeps it.
    template <class T> std::unique_ptr<T> takePayload()
    {
        T *typed = dynamic_cast<T *>(payload.get());
        if (typed == nullptr)
            return nullptr;
        payload.release();
        return std::unique_ptr<T>(typed);
    }
};

// Anything that receives posted messages. deliver() is called on the sender's thread and must not block
// for long: it queues the message for the receiver's own thread (a wx window queues an event with
// wxQueueEvent, the test queue appends to its list). It returns true when the message was taken. When it
// returns false it must leave the message untouched; the sender's call then destroys it.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual bool deliver(Message &&message) = 0;
};

// The stand-in for a window handle: copyable, cheap, never keeps its receiver alive. A default-made
// target is the null handle; posting to it fails.
class PostTarget {
public:
    PostTarget() = default;
    explicit PostTarget(std::weak_ptr<MessageReceiver> receiver) : receiver_(std::move(receiver)) {}

    // True when the receiver still exists (the stand-in for IsWindow). A receiver that exists but has
    // been closed may still refuse posts: only post() tells for sure.
    bool isAlive() const { return !receiver_.expired(); }
    // True for the null handle (a default-made target, or one made from an empty pointer).
    bool isNull() const;

    // Posts a message; false when the receiver is gone, closed or refused it. On false the message and
    // its payload have been destroyed.
    bool post(Message message) const;
    bool post(std::uint32_t id, std::uint64_t wParam = 0, std::int64_t lParam = 0,
              std::unique_ptr<MessagePayload> payload = nullptr) const;

    // Two handles are equal when they refer to the same receiver (or are both null).
    friend bool operator==(const PostTarget &a, const PostTarget &b);

private:
    std::weak_ptr<MessageReceiver> receiver_;
};

// The number of a registered message: the same name (compared without regard to ASCII case) gives the
// same number for the whole run, different names give different numbers, all in
// [kFirstRegisteredMessage, kLastRegisteredMessage]. Thread-safe. 0 for an empty name or when the range
// is used up.
std::uint32_t registerMessage(std::string_view name);
// The name a registered number was given, or nothing.
std::optional<std::string> registeredMessageName(std::uint32_t id);

// Links a receiver with a lifetime of its own (a window) to the targets handed out for it. The owner
// keeps the endpoint as a member and gives out target(); the sink runs on the sender's thread for each
// post while the endpoint is open. close() (also done by the destructor) waits for a sink call in
// progress and then refuses every further post, so after it returns the sink is never called again; a
// window closes its endpoint first thing in its destructor. Posts through the endpoint are serialised,
// which keeps the order of posts; a sink must therefore not post to its own endpoint.
//
// A wx window, say, holds `PostEndpoint endpoint_{[this](Message &&m) { wxQueueEvent(this, new
// MessageEvent(std::move(m))); return true; }};` and calls endpoint_.close() at the top of its
// destructor; events still queued for it are deleted by wx with the window, and their payloads with them.
class PostEndpoint {
public:
    // Returns true when it took the message; false leaves it to the sender's call, which destroys it.
    using Sink = std::function<bool(Message &&)>;

    explicit PostEndpoint(Sink sink);
    ~PostEndpoint();
    PostEndpoint(const PostEndpoint &) = delete;
    PostEndpoint &operator=(const PostEndpoint &) = delete;

    PostTarget target() const;
    void close();
    bool isOpen() const;

private:
    class Link;
    std::shared_ptr<Link> link_;
};

// A plain blocking queue of messages, for tests and headless use of the engine. Posts from any thread
// are kept in order; the owner takes them with waitNext() or tryNext(). close() refuses further posts
// and wakes every waiter; messages already queued can still be taken, and are destroyed with the queue.
class MessageQueue {
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue &) = delete;
    MessageQueue &operator=(const MessageQueue &) = delete;

    PostTarget target() const;
    bool post(Message message);

    // The next message; without a time-out waits until one arrives or the queue is closed. Nothing when
    // the time ran out, or the queue is closed and empty.
    std::optional<Message> waitNext(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    std::optional<Message> tryNext();

    void close();
    bool isClosed() const;
    std::size_t size() const;

private:
    class State;
    std::shared_ptr<State> state_;
};

} // namespace zandrel::platform

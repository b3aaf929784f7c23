/*
 * Implements posting through weak handles. A PostTarget locks its weak pointer for the length of
 * one deliver() call, so the receiver cannot be destroyed mid-call, and the post fails once the
 * pointer has expired. PostEndpoint and MessageQueue each own their receiver through a shared_ptr
 * and hand out only weak targets; closing them makes deliver() refuse further messages. Registered
 * message names are kept in a process-wide table that is never freed.
 */
#include "platform/post_target.h"

#include <condition_variable>
#include <deque>
#include <unordered_map>
#include <vector>

namespace zandrel::platform {

bool PostTarget::isNull() const
{
    // A weak pointer that never referred to anything is "before" no other and no other is before it.
    std::weak_ptr<MessageReceiver> empty;
    // Comparing owners rather than pointers tells a null handle from one whose receiver has died:
    // an expired pointer still shares an owner block, so it is not null.
    return !receiver_.owner_before(empty) && !empty.owner_before(receiver_);
}

bool PostTarget::post(Message message) const
{
    // The locked shared_ptr keeps the receiver alive until deliver() returns, even if its owner
    // drops it meanwhile; on failure the moved-in message is destroyed when this call returns.
    std::shared_ptr<MessageReceiver> receiver = receiver_.lock();
    if (!receiver)
        return false;
    return receiver->deliver(std::move(message));
}

bool PostTarget::post(std::uint32_t id, std::uint64_t wParam, std::int64_t lParam,
                      std::unique_ptr<MessagePayload> payload) const
{
    return post(Message{id, wParam, lParam, std::move(payload)});
}

bool operator==(const PostTarget &a, const PostTarget &b)
{
    // Owner order stays valid after the receivers expire, so two handles to one destroyed receiver
    // still compare equal.
    return !a.receiver_.owner_before(b.receiver_) && !b.receiver_.owner_before(a.receiver_);
}

namespace {

std::string foldAsciiCase(std::string_view name)
{
    std::string folded(name);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The registry of message names. It lives for the whole run (the numbers must stay stable), so it is
// allocated once and never destroyed: posts from threads still running at exit stay safe.
struct MessageRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::uint32_t> numbers; // folded name -> number
    std::vector<std::string> names;                         // number - kFirstRegisteredMessage -> name
};

MessageRegistry &messageRegistry()
{
    static MessageRegistry *registry = new MessageRegistry;
    return *registry;
}

} // namespace

std::uint32_t registerMessage(std::string_view name)
{
    if (name.empty())
        return 0;
    MessageRegistry &registry = messageRegistry();
    std::string folded = foldAsciiCase(name);
    std::lock_guard lock(registry.mutex);
    if (auto found = registry.numbers.find(folded); found != registry.numbers.end())
        return found->second;
    // Numbers follow registration order: the first new name gets 0xC000, the tenth 0xC009; the
    // range holds 0x4000 names.
    std::uint32_t number = kFirstRegisteredMessage + static_cast<std::uint32_t>(registry.names.size());
    if (number > kLastRegisteredMessage)
        return 0;
    registry.numbers.emplace(std::move(folded), number);
    // The spelling of the first registration is what registeredMessageName returns, while lookups
    // use the folded form.
    registry.names.emplace_back(name);
    return number;
}

std::optional<std::string> registeredMessageName(std::uint32_t id)
{
    if (id < kFirstRegisteredMessage)
        return std::nullopt;
    MessageRegistry &registry = messageRegistry();
    std::lock_guard lock(registry.mutex);
    // Numbers are handed out densely, so the index into names is the offset from
    // kFirstRegisteredMessage.
    std::size_t index = id - kFirstRegisteredMessage;
    if (index >= registry.names.size())
        return std::nullopt;
    return registry.names[index];
}

// --- PostEndpoint ---

class PostEndpoint::Link : public MessageReceiver {
public:
    explicit Link(Sink sink) : sink_(std::move(sink)) {}

    bool deliver(Message &&message) override
    {
        // The lock is held while the sink runs, which is what lets close() wait for a call in
        // progress and serialises posts from all threads.
        std::lock_guard lock(mutex_);
        if (!sink_)
            return false;
        return sink_(std::move(message));
    }

    void close()
    {
        Sink dropped;
        {
            std::lock_guard lock(mutex_);
            // Moving the sink out under the lock and destroying it after unlocking keeps the
            // destructors of captured objects from running while deliver() could be blocked on
            // this mutex.
            dropped = std::move(sink_);
            sink_ = nullptr;
        }
        // The sink (and whatever it captured) is destroyed outside the lock.
    }

    bool isOpen() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<bool>(sink_);
    }

private:
    mutable std::mutex mutex_;
    Sink sink_;
};

PostEndpoint::PostEndpoint(Sink sink) : link_(std::make_shared<Link>(std::move(sink)))
{
}

PostEndpoint::~PostEndpoint()
{
    close();
}

PostTarget PostEndpoint::target() const
{
    // Only a weak reference leaves the endpoint, so its link dies with the endpoint and later
    // posts through old targets fail.
    return PostTarget(std::weak_ptr<MessageReceiver>(link_));
}

void PostEndpoint::close()
{
    link_->close();
}

bool PostEndpoint::isOpen() const
{
    return link_->isOpen();
}

// --- MessageQueue ---

class MessageQueue::State : public MessageReceiver {
public:
    bool deliver(Message &&message) override
    {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return false;
            messages_.push_back(std::move(message));
        }
        // Notifying after the lock is released lets the woken waiter take the mutex at once.
        ready_.notify_one();
        return true;
    }

    std::optional<Message> waitNext(std::optional<std::chrono::milliseconds> timeout)
    {
        std::unique_lock lock(mutex_);
        auto ready = [this] { return closed_ || !messages_.empty(); };
        if (timeout) {
            if (!ready_.wait_for(lock, *timeout, ready))
                return std::nullopt;
        } else {
            ready_.wait(lock, ready);
        }
        // When woken by close() with messages still queued, this still returns the oldest; it
        // returns nothing only when the queue is closed and empty.
        return takeLocked();
    }

    std::optional<Message> tryNext()
    {
        std::lock_guard lock(mutex_);
        return takeLocked();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        // notify_all rather than notify_one, so every thread waiting in waitNext sees the closed
        // flag.
        ready_.notify_all();
    }

    bool isClosed() const
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }

private:
    std::optional<Message> takeLocked()
    {
        if (messages_.empty())
            return std::nullopt;
        Message next = std::move(messages_.front());
        messages_.pop_front();
        return next;
    }

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Message> messages_;
    bool closed_ = false;
};

MessageQueue::MessageQueue() : state_(std::make_shared<State>())
{
}

MessageQueue::~MessageQueue()
{
    // A sender that locked the state just before this keeps it alive for its one call, which the closed
    // flag refuses; the queued messages go with the last owner.
    state_->close();
}

PostTarget MessageQueue::target() const
{
    return PostTarget(std::weak_ptr<MessageReceiver>(state_));
}

bool MessageQueue::post(Message message)
{
    return state_->deliver(std::move(message));
}

std::optional<Message> MessageQueue::waitNext(std::optional<std::chrono::milliseconds> timeout)
{
    return state_->waitNext(timeout);
}

std::optional<Message> MessageQueue::tryNext()
{
    return state_->tryNext();
}

void MessageQueue::close()
{
    state_->close();
}

bool MessageQueue::isClosed() const
{
    return state_->isClosed();
}

std::size_t MessageQueue::size() const
{
    return state_->size();
}

} // namespace zandrel::platform

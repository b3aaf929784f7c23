/*
 * Tests the messaging in platform/post_target.h. A MessageQueue or a PostEndpoint hands out
 * PostTarget handles, and post sends an id, wParam, lParam and an optional owned payload to the
 * receiver. Payload ownership is checked by counting destructions through a shared atomic: the
 * receiver frees a delivered payload, a refused post frees it inside the call, and destroying a
 * queue frees whatever is still queued. Other tests cover per-sender order across threads, close
 * semantics, handle equality, and registerMessage returning stable numbers for names compared
 * without case.
 */
#include "platform/post_target.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;

// A payload that counts its destructions, to see who frees it.
struct CountingPayload : MessagePayload {
    // destroyed refers to a counter the test declares before any queue, so the counter outlives
    // every payload.
    explicit CountingPayload(std::atomic<int> &destroyed, int tag = 0) : destroyed(destroyed), tag(tag) {}
    ~CountingPayload() override { ++destroyed; }
    std::atomic<int> &destroyed;
    int tag;
};

TEST(PostTarget, DeliversMessageWithPayloadToQueue)
{
    std::atomic<int> destroyed = 0;
    MessageQueue queue;
    PostTarget target = queue.target();
    ASSERT_TRUE(target.post(0x812D, 7, -3, std::make_unique<CountingPayload>(destroyed, 42)));

    std::optional<Message> message = queue.tryNext();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->id, 0x812Du);
    EXPECT_EQ(message->wParam, 7u);
    // lParam is signed, so -3 comes back intact, while wParam is unsigned.
    EXPECT_EQ(message->lParam, -3);
    ASSERT_NE(message->payloadAs<CountingPayload>(), nullptr);
    EXPECT_EQ(message->payloadAs<CountingPayload>()->tag, 42);
    EXPECT_EQ(destroyed, 0);
    // The payload lives inside the Message, and destroying the optional frees it.
    message.reset();
    EXPECT_EQ(destroyed, 1) << "the receiver frees the payload";
}

TEST(PostTarget, PostToClosedOrDestroyedReceiverFailsAndFreesPayload)
{
    std::atomic<int> destroyed = 0;
    PostTarget target;
    {
        MessageQueue queue;
        target = queue.target();
        queue.close();
        // Closing makes post fail, and the refused payload is destroyed before the call returns.
        EXPECT_FALSE(target.post(1, 0, 0, std::make_unique<CountingPayload>(destroyed)));
        EXPECT_EQ(destroyed, 1);
        // After close the handle is still alive; only the queue's destruction at the end of this
        // scope makes isAlive false.
        EXPECT_TRUE(target.isAlive());
    }
    EXPECT_FALSE(target.isAlive());
    EXPECT_FALSE(target.post(1, 0, 0, std::make_unique<CountingPayload>(destroyed)));
    EXPECT_EQ(destroyed, 2);

    PostTarget null;
    EXPECT_TRUE(null.isNull());
    // A default-constructed handle refuses the post and still frees the payload.
    EXPECT_FALSE(null.post(1, 0, 0, std::make_unique<CountingPayload>(destroyed)));
    EXPECT_EQ(destroyed, 3);
}

TEST(PostTarget, MessagesQueuedBeforeDestructionAreFreedWithTheQueue)
{
    std::atomic<int> destroyed = 0;
    {
        MessageQueue queue;
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(queue.target().post(1, 0, 0, std::make_unique<CountingPayload>(destroyed)));
    }
    // Five payloads that were never taken are freed when the queue is destroyed.
    EXPECT_EQ(destroyed, 5);
}

TEST(PostTarget, KeepsOrderOfEachSenderAcrossThreads)
{
    constexpr int kSenders = 4;
    constexpr int kPerSender = 5000;
    MessageQueue queue;
    PostTarget target = queue.target();
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        // Each thread captures its own copy of the handle.
        senders.emplace_back([target, s] {
            for (int i = 0; i < kPerSender; ++i)
                ASSERT_TRUE(target.post(100, static_cast<std::uint64_t>(s), i));
        });
    }
    std::vector<std::int64_t> next(kSenders, 0);
    // Senders interleave freely, but each sender's lParam must arrive as 0, 1, 2 and so on. next,
    // indexed by the sender number in wParam, tracks that order.
    for (int received = 0; received < kSenders * kPerSender; ++received) {
        // The 10s bound turns a lost message into a failure instead of a hang.
        std::optional<Message> message = queue.waitNext(10s);
        ASSERT_TRUE(message);
        ASSERT_EQ(message->lParam, next[message->wParam]) << "sender " << message->wParam;
        ++next[message->wParam];
    }
    for (auto &sender : senders)
        sender.join();
    EXPECT_FALSE(queue.tryNext());
}

TEST(PostTarget, RegisteredMessagesAreStableDistinctAndInRange)
{
    std::uint32_t pool = registerMessage("ZandrelThreadPoolMsg");
    std::uint32_t engine = registerMessage("ZandrelEngineMsg");
    EXPECT_GE(pool, kFirstRegisteredMessage);
    EXPECT_LE(pool, kLastRegisteredMessage);
    EXPECT_NE(pool, engine);
    EXPECT_EQ(registerMessage("ZandrelThreadPoolMsg"), pool);
    EXPECT_EQ(registerMessage("zandrelthreadpoolmsg"), pool) << "names compare without case";
    EXPECT_EQ(registeredMessageName(pool), "ZandrelThreadPoolMsg");
    // An empty name is given 0 instead of a number.
    EXPECT_EQ(registerMessage(""), 0u);
}

} // namespace
} // namespace zandrel::platform

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;

struct Counted : MessagePayload {
    explicit Counted(std::atomic<int> &destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++destroyed; }
    std::atomic<int> &destroyed;
};

TEST(PostTarget, PayloadCanBeTakenByTypeOrCarryAnyValue)
{
    Message message{1, 0, 0, makePayload<std::string>("text block")};
    EXPECT_EQ(message.payloadAs<Counted>(), nullptr);
    // A take with the wrong type returns null and keeps the payload in the message.
    EXPECT_EQ(message.takePayload<Counted>(), nullptr);
    ASSERT_NE(message.payload, nullptr) << "a failed take leaves the payload";
    std::unique_ptr<ValuePayload<std::string>> text = message.takePayload<ValuePayload<std::string>>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value, "text block");
    // A successful take moves ownership out and leaves the message without a payload.
    EXPECT_EQ(message.payload, nullptr);
}

TEST(PostTarget, HandlesCompareByReceiver)
{
    MessageQueue first;
    MessageQueue second;
    // Separate calls to target() compare equal, so equality goes by receiver, not by handle
    // object. Two null handles are also equal.
    EXPECT_EQ(first.target(), first.target());
    EXPECT_FALSE(first.target() == second.target());
    EXPECT_EQ(PostTarget(), PostTarget());
    EXPECT_FALSE(first.target().isNull());
}

TEST(MessageQueue, WaitTimesOutAndCloseWakesWaiters)
{
    MessageQueue queue;
    EXPECT_FALSE(queue.waitNext(20ms));
    std::thread closer([&] {
        std::this_thread::sleep_for(20ms);
        queue.close();
    });
    // waitNext with no argument waits without a time-out, and close makes it return empty.
    EXPECT_FALSE(queue.waitNext()) << "close wakes a wait without time-out";
    closer.join();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.post(Message{1}));
}

TEST(MessageQueue, MessagesQueuedBeforeCloseCanStillBeTaken)
{
    MessageQueue queue;
    ASSERT_TRUE(queue.post(Message{1}));
    ASSERT_TRUE(queue.target().post(2));
    queue.close();
    EXPECT_EQ(queue.size(), 2u);
    // After close, queued messages are still handed out in order. Only after the last one does
    // waitNext return empty instead of blocking.
    EXPECT_EQ(queue.waitNext()->id, 1u);
    EXPECT_EQ(queue.tryNext()->id, 2u);
    EXPECT_FALSE(queue.waitNext());
}

TEST(PostEndpoint, ForwardsToItsSinkUntilClosed)
{
    std::atomic<int> destroyed = 0;
    std::vector<std::uint32_t> seen;
    // The sink receives each message as an rvalue and returns whether it accepted it.
    PostEndpoint endpoint([&](Message &&message) {
        seen.push_back(message.id);
        return message.id != 99; // refuses 99, which the sender's call then frees
    });
    PostTarget target = endpoint.target();
    EXPECT_TRUE(target.post(1, 0, 0, std::make_unique<Counted>(destroyed)));
    // Once the sink returns, the message it was given is destroyed, and with it the payload.
    EXPECT_EQ(destroyed, 1) << "the sink took the message and let it go";
    EXPECT_FALSE(target.post(99, 0, 0, std::make_unique<Counted>(destroyed)));
    EXPECT_EQ(destroyed, 2);
    endpoint.close();
    EXPECT_FALSE(endpoint.isOpen());
    // After close the sink is no longer called: 2 never appears in seen.
    EXPECT_FALSE(target.post(2, 0, 0, std::make_unique<Counted>(destroyed)));
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 99}));
}

// The window case: the receiver goes away while other threads post to it. Every payload is freed exactly
// once, no post reaches the sink after close() returned, and nothing touches freed memory (the sanitizer
// builds watch that).
TEST(PostEndpoint, CloseWhilePostingIsSafe)
{
    std::atomic<int> destroyed = 0;
    std::atomic<int> accepted = 0;
    std::atomic<int> refused = 0;
    std::atomic<bool> closed = false;
    std::atomic<int> lateDeliveries = 0;
    // closed is set only after the endpoint's destruction returns, so any delivery counted here
    // reached the sink after close.
    auto endpoint = std::make_unique<PostEndpoint>([&](Message &&) {
        if (closed)
            ++lateDeliveries;
        return true;
    });
    PostTarget target = endpoint->target();
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        senders.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (target.post(1, 0, 0, std::make_unique<Counted>(destroyed)))
                    ++accepted;
                else
                    ++refused;
            }
        });
    }
    // The short sleep lets some posts land before the endpoint goes away.
    std::this_thread::sleep_for(1ms);
    endpoint.reset();
    closed = true;
    for (auto &sender : senders)
        sender.join();
    EXPECT_EQ(lateDeliveries, 0);
    // Four senders times 2000 posts gives 8000. Each post is either accepted or refused, and each
    // payload is destroyed exactly once either way.
    EXPECT_EQ(accepted + refused, 8000);
    EXPECT_EQ(destroyed, 8000);
    EXPECT_FALSE(target.isAlive());
}

TEST(RegisterMessage, SameNumbersFromManyThreads)
{
    const std::vector<std::string> names = {"ZandrelImportDlgDownloader", "ZandrelChannelBannerHeightMsg",
                                            "TaskbarCreated", "PlatformTestMessageA", "PlatformTestMessageB"};
    std::vector<std::vector<std::uint32_t>> results(4);
    std::vector<std::thread> threads;
    // Every thread registers the same names in the same order, so the result vectors must match
    // element by element.
    for (auto &result : results) {
        threads.emplace_back([&names, &result] {
            for (const std::string &name : names)
                result.push_back(registerMessage(name));
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const auto &result : results)
        EXPECT_EQ(result, results.front());
    std::vector<std::uint32_t> sorted = results.front();
    std::sort(sorted.begin(), sorted.end());
    // After sorting, unique returns end only when no two neighbours are equal, meaning all five
    // numbers differ.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "distinct names, distinct numbers";
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(registeredMessageName(results.front()[i]), names[i]);
    // A number that has no registered name gives nullopt.
    EXPECT_EQ(registeredMessageName(0x8001), std::nullopt);
}

} // namespace
} // namespace zandrel::platform

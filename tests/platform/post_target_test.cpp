#include "platform/post_target.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;

// A payload that counts its destructions, to see who frees it.
struct CountingPayload : MessagePayload {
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
    EXPECT_EQ(message->lParam, -3);
    ASSERT_NE(message->payloadAs<CountingPayload>(), nullptr);
    EXPECT_EQ(message->payloadAs<CountingPayload>()->tag, 42);
    EXPECT_EQ(destroyed, 0);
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
        EXPECT_FALSE(target.post(1, 0, 0, std::make_unique<CountingPayload>(destroyed)));
        EXPECT_EQ(destroyed, 1);
        EXPECT_TRUE(target.isAlive());
    }
    EXPECT_FALSE(target.isAlive());
    EXPECT_FALSE(target.post(1, 0, 0, std::make_unique<CountingPayload>(destroyed)));
    EXPECT_EQ(destroyed, 2);

    PostTarget null;
    EXPECT_TRUE(null.isNull());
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
        senders.emplace_back([target, s] {
            for (int i = 0; i < kPerSender; ++i)
                ASSERT_TRUE(target.post(100, static_cast<std::uint64_t>(s), i));
        });
    }
    std::vector<std::int64_t> next(kSenders, 0);
    for (int received = 0; received < kSenders * kPerSender; ++received) {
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
    EXPECT_EQ(registerMessage(""), 0u);
}

} // namespace
} // namespace zandrel::platform

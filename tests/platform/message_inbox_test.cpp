#include "platform/message_inbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::platform::Message;
using zandrel::platform::MessageInbox;

std::vector<std::int64_t> drainAll(MessageInbox &inbox)
{
    std::vector<std::int64_t> seen;
    while (inbox.drain([&seen](Message &m) { seen.push_back(m.lParam); }, 1h)) {
    }
    return seen;
}

// The receiver is woken once for a run of posts, and again only after it has emptied the inbox.
TEST(MessageInbox, WakesOnceUntilEmptied)
{
    int wakes = 0;
    MessageInbox inbox([&wakes] { ++wakes; });
    for (int i = 0; i < 5; ++i)
        inbox.post(Message(1, 0, i));
    EXPECT_EQ(1, wakes);
    EXPECT_EQ((std::vector<std::int64_t>{0, 1, 2, 3, 4}), drainAll(inbox));
    inbox.post(Message(1, 0, 5));
    EXPECT_EQ(2, wakes);
}

// A slice ends once its time has passed, with at least one message handled; the rest stay in order and
// no wake-up comes for them (the receiver comes back by itself).
TEST(MessageInbox, SliceEndsAfterItsTimeAndLeavesTheRestInOrder)
{
    int wakes = 0;
    MessageInbox inbox([&wakes] { ++wakes; });
    for (int i = 0; i < 4; ++i)
        inbox.post(Message(1, 0, i));
    std::vector<std::int64_t> seen;
    const auto slow = [&seen](Message &m) {
        seen.push_back(m.lParam);
        std::this_thread::sleep_for(5ms);
    };
    EXPECT_TRUE(inbox.drain(slow, 0ms));
    EXPECT_EQ(std::vector<std::int64_t>{0}, seen);
    inbox.post(Message(1, 0, 4));
    EXPECT_EQ(1, wakes);
    EXPECT_FALSE(inbox.drain(slow, 1h));
    EXPECT_EQ((std::vector<std::int64_t>{0, 1, 2, 3, 4}), seen);
    EXPECT_EQ(0u, inbox.size());
}

// A handler that drains again (a nested loop, a modal dialog) takes the following messages; the order of
// handling stays the order of posting.
TEST(MessageInbox, NestedDrainKeepsTheOrder)
{
    MessageInbox inbox({});
    for (int i = 0; i < 6; ++i)
        inbox.post(Message(1, 0, i));
    std::vector<std::int64_t> seen;
    std::function<void(Message &)> handler = [&](Message &m) {
        seen.push_back(m.lParam);
        if (m.lParam == 1)
            inbox.drain(handler, 0ms);
    };
    while (inbox.drain(handler, 1h)) {
    }
    EXPECT_EQ((std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}), seen);
}

// Posts from other threads while the receiver drains: each sender's order holds, nothing is lost, and
// every message posted after an emptying drain wakes the receiver again.
TEST(MessageInbox, PostsFromOtherThreadsAreAllTakenInTheirOrder)
{
    std::atomic<int> wakes{0};
    MessageInbox inbox([&wakes] { ++wakes; });
    constexpr int perSender = 2000;
    std::vector<std::thread> senders;
    for (int s = 0; s < 3; ++s)
        senders.emplace_back([&inbox, s] {
            for (int i = 0; i < perSender; ++i)
                inbox.post(Message(1, static_cast<std::uint64_t>(s), i));
        });
    std::vector<std::int64_t> last(3, -1);
    int taken = 0;
    bool ordered = true;
    const auto take = [&](Message &m) {
        ordered = ordered && m.lParam == last[m.wParam] + 1;
        last[m.wParam] = m.lParam;
        ++taken;
    };
    while (taken < 3 * perSender) {
        inbox.drain(take, 1ms);
        std::this_thread::yield();
    }
    for (std::thread &t : senders)
        t.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(3 * perSender, taken);
    EXPECT_GE(wakes.load(), 1);
}

} // namespace

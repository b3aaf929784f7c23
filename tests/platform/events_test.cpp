/*
 * Checks the two event types from platform/events.h. A ManualResetEvent stays set for every wait
 * until reset() clears it, while an AutoResetEvent is taken by the one wait that succeeds. The
 * tests cover polling and untimed waits, the constructor's initial state, several waiting threads,
 * and a set coming from another thread.
 */
#include "platform/events.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;

TEST(Events, ManualResetStaysSetUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.isSet());
    // A zero time-out polls: the wait returns at once, telling whether the event was set.
    EXPECT_FALSE(event.wait(0ms));
    EXPECT_FALSE(event.wait(20ms));
    event.set();
    // A second set on an already set event changes nothing, so the single reset below clears it.
    event.set();
    EXPECT_TRUE(event.wait(0ms));
    EXPECT_TRUE(event.wait());
    EXPECT_TRUE(event.isSet()) << "waiting does not reset a manual event";
    event.reset();
    EXPECT_FALSE(event.wait(10ms));
    EXPECT_TRUE(ManualResetEvent(true).isSet());
}

TEST(Events, AutoResetIsTakenByOneWait)
{
    AutoResetEvent event;
    EXPECT_FALSE(event.wait(0ms));
    event.set();
    event.set(); // setting twice still releases one wait
    EXPECT_TRUE(event.isSet()) << "looking does not take it";
    EXPECT_TRUE(event.wait(0ms));
    // The successful wait above took the event, so it is clear again without any reset.
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(10ms));
    event.set();
    // reset also drops a pending set, so no later wait can be released by it.
    event.reset();
    EXPECT_FALSE(event.wait(0ms));
    AutoResetEvent initially(true);
    EXPECT_TRUE(initially.wait());
}

// Several threads waiting: a manual set releases all of them, each auto set exactly one.
TEST(Events, SetReleasesAllWaitersOrExactlyOne)
{
    constexpr int kWaiters = 4;
    ManualResetEvent manual;
    AutoResetEvent automatic;
    std::atomic<int> manualDone = 0;
    std::atomic<int> autoDone = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i) {
        threads.emplace_back([&] {
            // Each wait is bounded at 10s, so a lost wake-up shows up as a short count instead of
            // a hang.
            if (manual.wait(10s))
                ++manualDone;
        });
        threads.emplace_back([&] {
            if (automatic.wait(10s))
                ++autoDone;
        });
    }
    manual.set();
    for (int released = 1; released <= kWaiters; ++released) {
        // A waiter may not be waiting yet when set runs; the set stays pending until one thread
        // takes it.
        automatic.set();
        // Wait until that set has been taken before giving the next one.
        for (int spin = 0; spin < 5000 && autoDone < released; ++spin)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(autoDone, released);
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(manualDone, kWaiters);
    EXPECT_EQ(autoDone, kWaiters);
    // Four sets, each taken by one wait, leave nothing pending.
    EXPECT_FALSE(automatic.isSet());
}

TEST(Events, WaitTimesOutAfterAboutTheTimeGiven)
{
    AutoResetEvent event;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.wait(50ms));
    // Only a lower bound is checked: a loaded machine may end the wait late, but it must never end
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(Events, SetFromAnotherThreadWakesAWaitWithoutTimeOut)
{
    auto event = std::make_shared<ManualResetEvent>();
    std::thread setter([event] {
        std::this_thread::sleep_for(20ms);
        event->set();
    });
    EXPECT_TRUE(event->wait());
    setter.join();
}

} // namespace
} // namespace zandrel::platform

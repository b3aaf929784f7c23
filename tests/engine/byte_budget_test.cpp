#include "engine/byte_budget.h"

#include "platform/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::ByteBudget;
using zandrel::platform::ManualResetEvent;

TEST(ByteBudgetTest, WhatFitsIsGrantedAndGivenBackWithTheLease)
{
    ByteBudget budget(100);
    {
        ByteBudget::Lease first(budget);
        ByteBudget::Lease second(budget);
        EXPECT_TRUE(first.hold(60));
        EXPECT_TRUE(second.hold(40));
        EXPECT_EQ(budget.inUse(), 100u);
        EXPECT_TRUE(first.hold(10)); // lowering never waits
        EXPECT_EQ(budget.inUse(), 50u);
    }
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_EQ(budget.peak(), 100u);
}

// A younger job over budget waits until the older one gives bytes back; it never fails.
TEST(ByteBudgetTest, AYoungerLeaseOverBudgetWaitsItsTurn)
{
    ByteBudget budget(100);
    auto older = std::make_unique<ByteBudget::Lease>(budget);
    ASSERT_TRUE(older->hold(80));
    ByteBudget::Lease younger(budget);
    std::atomic<bool> granted = false;
    std::thread waiting([&] { granted = younger.hold(50); });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(granted) << "granted beyond the limit";
    older.reset();
    waiting.join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(budget.inUse(), 50u);
    EXPECT_LE(budget.peak(), 100u);
}

// Ten jobs that each grow to more than the whole budget in steps: they never wait for each other in a
// circle, and the bytes in use stay under the limit plus what one job holds.
TEST(ByteBudgetTest, JobsGrowingPastTheLimitTogetherAllFinish)
{
    constexpr std::uint64_t limit = 1000;
    constexpr std::uint64_t perJob = 1500;
    ByteBudget budget(limit);
    std::vector<std::thread> jobs;
    std::atomic<int> finished = 0;
    for (int i = 0; i < 10; ++i) {
        jobs.emplace_back([&] {
            ByteBudget::Lease lease(budget);
            for (std::uint64_t held = 100; held <= perJob; held += 100) {
                ASSERT_TRUE(lease.hold(held));
                std::this_thread::sleep_for(1ms);
            }
            ++finished;
        });
    }
    for (std::thread &job : jobs)
        job.join();
    EXPECT_EQ(finished, 10);
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_LE(budget.peak(), limit + perJob);
}

TEST(ByteBudgetTest, ACancelledWaitGivesUpAndKeepsWhatItHeld)
{
    ByteBudget budget(100);
    ByteBudget::Lease older(budget);
    ASSERT_TRUE(older.hold(90));
    ByteBudget::Lease younger(budget);
    ASSERT_TRUE(younger.hold(10));
    auto stop = std::make_shared<ManualResetEvent>();
    std::thread stopper([stop] {
        std::this_thread::sleep_for(50ms);
        stop->set();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(younger.hold(60, [stop] { return stop->isSet(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    stopper.join();
    EXPECT_EQ(younger.held(), 10u);
    EXPECT_EQ(budget.inUse(), 100u);
}

} // namespace

#include "foundation/message_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace zandrel {
namespace {

// Removes the test's pump however the test ends, so no later test calls into a finished one.
struct PumpRemover {
    ~PumpRemover() { setMessagePump({}); }
};

TEST(MessagePump, DoesNothingWithoutInstalledPump)
{
    setMessagePump({});
    EXPECT_TRUE(pumpMessages());
}

TEST(MessagePump, RunsInstalledPumpAndPassesOnQuit)
{
    PumpRemover remover;
    int calls = 0;
    bool quit = false;
    setMessagePump([&] {
        ++calls;
        return !quit;
    });
    EXPECT_TRUE(pumpMessages());
    quit = true;
    EXPECT_FALSE(pumpMessages());
    EXPECT_EQ(calls, 2);

    setMessagePump({});
    EXPECT_TRUE(pumpMessages());
    EXPECT_EQ(calls, 2);
}

TEST(MessagePump, PumpMayPumpAgainFromAnEvent)
{
    PumpRemover remover;
    int depth = 0;
    setMessagePump([&] {
        if (++depth < 3)
            pumpMessages();
        return true;
    });
    EXPECT_TRUE(pumpMessages());
    EXPECT_EQ(depth, 3);
}

// A handler dispatched by a pump can tell that work is below it on the stack.
TEST(MessagePump, DepthCountsThePumpsOnTheStack)
{
    PumpRemover remover;
    std::vector<int> seen;
    setMessagePump([&] {
        seen.push_back(nestedPumpDepth());
        if (seen.size() == 1)
            pumpMessages();
        return true;
    });
    EXPECT_EQ(nestedPumpDepth(), 0);
    pumpMessages();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(nestedPumpDepth(), 0);
    {
        NestedPumpScope waiting;
        EXPECT_EQ(nestedPumpDepth(), 1);
    }
    EXPECT_EQ(nestedPumpDepth(), 0);
}

} // namespace
} // namespace zandrel

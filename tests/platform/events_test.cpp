#include "platform/events.h"

#include <gtest/gtest.h>
#include <thread>

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;

TEST(Events, ManualResetStaysSetUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.wait(0ms));
    event.set();
    EXPECT_TRUE(event.wait(0ms));
    EXPECT_TRUE(event.wait());
    EXPECT_TRUE(event.isSet());
    event.reset();
    EXPECT_FALSE(event.wait(10ms));
}

TEST(Events, AutoResetReleasesOneWaitAndResets)
{
    AutoResetEvent event;
    event.set();
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.wait(0ms));
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(10ms));
}

} // namespace
} // namespace zandrel::platform

/*
 * Checks how TickerManager starts, feeds, empties and stops its CMiniTicker, with a MessageQueue
 * as the owner that receives the ticker's notices. Each fixture test hands the queue's target to
 * the manager before any start, and TearDown stops the manager and pumps events so that closing
 * finishes before the fixture is destroyed. lastRect reads what the owner was told: the rectangle
 * of the last WM_TICKER_RECT_CHANGED message. Calls that need the ticker's window to be up wait
 * through pumpUntil.
 */
#include "ui/ticker_manager.h"

#include "tests/ui/gui/gui_pump.h"
#include "ui/mini_ticker.h"
#include "ui/logic/ticker_messages.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using zandrel::platform::MessageQueue;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

TickerSettings settingsAt(const WindowRect &rect)
{
    TickerSettings settings;
    settings.setRect(rect);
    return settings;
}

std::optional<WindowRect> lastRect(MessageQueue &owner)
{
    std::optional<WindowRect> rect;
    // Drains every queued message, so a second call finds nothing until new ones arrive; of
    // several rectangle notices the last one wins.
    while (auto message = owner.tryNext())
        if (message->id == WM_TICKER_RECT_CHANGED)
            rect = tickerRectOf(*message);
    return rect;
}

class TickerManagerTest : public testing::Test {
protected:
    // The owner is set before any start, so the rectangle notices sent on close reach owner_.
    void SetUp() override { manager_.setOwner(owner_.target()); }
    void TearDown() override
    {
        manager_.stop();
        pumpFor(30ms);
    }

    MessageQueue owner_;
    TickerManager manager_;
};

TEST_F(TickerManagerTest, StartsOnceAndStopsOnce)
{
    manager_.stop(); // nothing runs: returns at once
    EXPECT_FALSE(manager_.isRunning());

    manager_.start(settingsAt({100, 100, 400, 130}));
    ASSERT_TRUE(manager_.isRunning());
    CMiniTicker *first = manager_.ticker();
    manager_.start(settingsAt({500, 500, 800, 530}));
    EXPECT_EQ(manager_.ticker(), first) << "a second start leaves the running ticker alone";
    // The second start's rectangle (left 500) was ignored, so the window still sits at the first
    // start's left edge of 100.
    EXPECT_EQ(first->GetWindowRect().left, 100);

    manager_.stop();
    EXPECT_FALSE(manager_.isRunning());
    // The stop itself produced this notice: it carries the running ticker's rectangle, 100,100.
    const auto rect = lastRect(owner_);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left, 100);
    EXPECT_EQ(rect->top, 100);
    manager_.stop();
}

TEST_F(TickerManagerTest, FeedsAndEmptiesTheRunningTicker)
{
    const std::vector<TickerItem> items = {
        TickerItem(1, 11, "one", "https://news.example/11", false),
        TickerItem(1, 12, "two", "https://news.example/12", false),
        TickerItem(2, 21, "three", "https://news.example/21", true),
    };
    // Nothing is buffered for a later start, so the strip below starts empty.
    manager_.addItems(items); // not running: dropped
    manager_.start(settingsAt({100, 100, 400, 130}));
    ASSERT_TRUE(pumpUntil([&] { return manager_.ticker()->IsShownOnScreen(); }));
    EXPECT_TRUE(manager_.ticker()->GetStrip().items().empty());

    manager_.addItems(items);
    ASSERT_TRUE(pumpUntil([&] { return manager_.ticker()->GetStrip().items() == items; }));

    // Id 99 matches no item, so only 12 goes: three items become two (11 and 21), putting 21 at
    // index 1.
    manager_.removeItems({TickerItemId(12), TickerItemId(99)});
    ASSERT_TRUE(pumpUntil([&] { return manager_.ticker()->GetStrip().items().size() == 2; }));
    EXPECT_EQ(manager_.ticker()->GetStrip().items()[1].itemId(), 21);
    for (const TickerDisplayItem &shown : manager_.ticker()->GetStrip().shown())
        EXPECT_NE(shown.item.itemId(), 12);
}

TEST_F(TickerManagerTest, TickerClosedByItselfCanBeStartedAfreshAtTheSavedRectangle)
{
    manager_.start(settingsAt({120, 140, 420, 170}));
    ASSERT_TRUE(pumpUntil([&] { return manager_.ticker()->IsShownOnScreen(); }));
    // Closing through the ticker's own message target, not through stop, is how the ticker ends by
    // itself.
    manager_.ticker()->GetTarget().post(zandrel::platform::kMessageClose);
    ASSERT_TRUE(pumpUntil([&] { return !manager_.isRunning(); }));

    // The owner stores the rectangle it was told and starts the next ticker there.
    const auto rect = lastRect(owner_);
    ASSERT_TRUE(rect);
    // Items given while nothing runs are dropped, so the new ticker starts with an empty strip.
    manager_.addItems({TickerItem(1, 1, "late", "https://news.example/1", false)}); // nothing runs
    manager_.start(settingsAt(*rect));
    ASSERT_TRUE(manager_.isRunning());
    EXPECT_EQ(manager_.ticker()->GetWindowRect(), *rect);
    EXPECT_TRUE(manager_.ticker()->GetStrip().items().empty());
}

TEST_F(TickerManagerTest, LateNoticeOfAnOldTickerDoesNotEndTheNewOne)
{
    manager_.start(settingsAt({100, 100, 400, 130}));
    CMiniTicker *old = manager_.ticker();
    manager_.stop();
    manager_.start(settingsAt({100, 100, 400, 130}));
    ASSERT_TRUE(manager_.isRunning());
    // The old pointer names a ticker that already ended; an exit notice for any ticker other than
    // the current one must leave the running one alone.
    manager_.onTickerThreadExit(old);
    EXPECT_TRUE(manager_.isRunning());
}

TEST_F(TickerManagerTest, TickerTakesItsFontFromTheSettingsAndItsHeightFromTheFont)
{
    manager_.start(settingsAt({100, 100, 400, 130}));
    const int defaultLine = manager_.ticker()->GetLineHeight();
    manager_.stop();

    TickerSettings large = settingsAt({100, 100, 400, 130});
    large.setFont("28,0,0,0,700,0,0,0,0,0,0,0,0,DejaVu Sans");
    manager_.start(large);
    const int largeLine = manager_.ticker()->GetLineHeight();
    EXPECT_GT(largeLine, defaultLine + 10);
    const WindowRect rect = manager_.ticker()->GetWindowRect();
    // The window's height follows the font: one line plus 10 pixels.
    EXPECT_EQ(rect.bottom - rect.top, largeLine + 10);
}

TEST(TickerManagerLifetime, DestroyingTheManagerClosesItsTicker)
{
    MessageQueue owner;
    {
        TickerManager manager;
        manager.setOwner(owner.target());
        manager.start(TickerSettings());
        ASSERT_TRUE(manager.isRunning());
    }
    // Leaving the inner scope destroyed the manager, whose close sent the rectangle notice.
    EXPECT_TRUE(lastRect(owner)) << "closing told the owner the rectangle";
    pumpFor(30ms);
}

} // namespace

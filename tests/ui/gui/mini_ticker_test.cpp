#include "ui/mini_ticker.h"

#include "tests/ui/gui/gui_pump.h"
#include "ui/res/string_table.h"
#include "ui/ticker_manager.h"
#include "ui/logic/ticker_messages.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::platform::Message;
using zandrel::platform::MessageQueue;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

std::vector<TickerItem> headlines()
{
    return {
        TickerItem(1, 101, "Markets rally as rates hold steady", "https://news.example/101", false),
        TickerItem(1, 102, "Storm season starts early this year", "https://news.example/102", false),
        TickerItem(2, 201, "New bridge opens to traffic", "https://news.example/201", false),
    };
}

// A ticker started by a manager, with the owner's messages landing in a queue and opened links
// recorded instead of reaching a browser.
class MiniTickerTest : public testing::Test {
protected:
    // Starts the ticker; items given here are on the strip from its first tick on. Links opened are
    // recorded instead of reaching a browser, unless the ticker is to keep its own opener.
    void start(const std::vector<TickerItem> &items = {}, bool recordOpenedLinks = true)
    {
        manager_.setOwner(owner_.target());
        TickerSettings settings;
        settings.setRect({200, 300, 700, 340});
        settings.setTransparency(255);
        manager_.start(settings);
        ASSERT_TRUE(manager_.isRunning());
        if (!items.empty())
            manager_.addItems(items);
        if (recordOpenedLinks)
            ticker()->SetUrlOpener([this](const std::string &url) {
                opened_.push_back(url);
                return true;
            });
        // Keep the pointer away from the strip unless a test moves it there.
        wxUIActionSimulator().MouseMove(5, 5);
        ASSERT_TRUE(pumpUntil([this] { return ticker()->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        manager_.stop();
        pumpFor(50ms);
    }

    CMiniTicker *ticker() const { return manager_.ticker(); }

    void feed(const std::vector<TickerItem> &items)
    {
        manager_.addItems(items);
        ASSERT_TRUE(pumpUntil([&] { return ticker()->GetStrip().items() == items; }));
    }

    // The screen point of a shown item's text, a few pixels in from its left end.
    wxPoint onScreen(const TickerDisplayItem &shown) const
    {
        const int y = (shown.textRect.top + shown.textRect.bottom) / 2;
        return ticker()->ClientToScreen(wxPoint(std::max(shown.textRect.left, 16) + 20, y));
    }

    // The first shown copy of a headline with at least 40 pixels of its text inside the strip.
    const TickerDisplayItem *visibleItem(std::int64_t id) const
    {
        const wxSize size = ticker()->GetClientSize();
        for (const TickerDisplayItem &shown : ticker()->GetStrip().shown()) {
            const int left = std::max(shown.textRect.left, 16);
            const int right = std::min(shown.textRect.right - shown.gap, size.x - 5);
            if (shown.item.itemId() == id && right - left >= 40)
                return &shown;
        }
        return nullptr;
    }

    std::vector<Message> ownerMessages()
    {
        std::vector<Message> messages;
        while (auto message = owner_.tryNext())
            messages.push_back(std::move(*message));
        return messages;
    }

    MessageQueue owner_;
    TickerManager manager_;
    std::vector<std::string> opened_;
};

TEST_F(MiniTickerTest, AppearsOnTopAsOneFrameTextLineHigh)
{
    start();
    EXPECT_EQ(ticker()->GetTitle(), "Zandrel MiniTicker");
    EXPECT_TRUE(ticker()->HasFlag(wxSTAY_ON_TOP));
    EXPECT_FALSE(ticker()->HasFlag(wxCAPTION));
    EXPECT_GT(ticker()->GetLineHeight(), 2);
    const WindowRect rect = ticker()->GetWindowRect();
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 300);
    EXPECT_EQ(rect.right, 700);
    EXPECT_EQ(rect.bottom - rect.top, ticker()->GetLineHeight() + 10) << "the height follows the font";
}

TEST_F(MiniTickerTest, ScrollsWithFillersUntilItemsArriveThenWithThem)
{
    start();
    ASSERT_TRUE(pumpUntil([this] { return ticker()->GetStrip().scrollOffset() >= 3; }));
    ASSERT_FALSE(ticker()->GetStrip().shown().empty());
    EXPECT_TRUE(ticker()->GetStrip().shown().front().filler);
    EXPECT_EQ(ticker()->GetStrip().shown().front().item.url(), loadString(kStrHomePage));

    feed(headlines());
    // The fillers scroll out; the headlines follow them in order.
    ASSERT_TRUE(pumpUntil(
        [this] {
            for (const TickerDisplayItem &shown : ticker()->GetStrip().shown())
                if (!shown.filler)
                    return true;
            return false;
        },
        10s));
    for (const TickerDisplayItem &shown : ticker()->GetStrip().shown())
        if (!shown.filler) {
            EXPECT_EQ(shown.item.itemId(), 101);
            break;
        }
}

TEST_F(MiniTickerTest, PausesUnderThePointerAndOpensTheClickedItem)
{
    // One long headline repeats across the strip; its first copy starts at the left edge.
    const TickerItem item(7, 701, "A single headline long enough to point at", "https://news.example/701",
                          false);
    start({item});
    ASSERT_TRUE(pumpUntil([this] { return visibleItem(701) != nullptr; }));

    wxUIActionSimulator mouse;
    mouse.MouseMove(onScreen(*visibleItem(701)));
    ASSERT_TRUE(pumpUntil([this] { return ticker()->GetStrip().hot(); }));
    const int offset = ticker()->GetStrip().scrollOffset();
    pumpFor(400ms);
    EXPECT_EQ(ticker()->GetStrip().scrollOffset(), offset) << "nothing moves under the pointer";

    mouse.MouseClick();
    ASSERT_TRUE(pumpUntil([this] { return !opened_.empty(); }));
    EXPECT_EQ(opened_, std::vector<std::string>{"https://news.example/701"});

    std::vector<Message> messages;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto &message : ownerMessages())
            messages.push_back(std::move(message));
        return !messages.empty();
    }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, WM_TICKER_ITEM_OPENED);
    TickerItem visited = item;
    visited.setVisited(true);
    EXPECT_EQ(tickerItemOf(messages[0]), visited);

    // Away from the strip it scrolls again.
    mouse.MouseMove(5, 5);
    ASSERT_TRUE(pumpUntil([&] { return ticker()->GetStrip().scrollOffset() > offset; }));
}

TEST_F(MiniTickerTest, RefusedLinkIsNotReportedAsOpened)
{
    // The ticker's own opener passes web and mail links only: this one is refused without starting
    // anything.
    start({TickerItem(7, 702, "A headline whose link cannot be opened", "javascript:alert(1)", false)},
          false);
    ASSERT_TRUE(pumpUntil([this] { return visibleItem(702) != nullptr; }));

    wxUIActionSimulator mouse;
    mouse.MouseMove(onScreen(*visibleItem(702)));
    ASSERT_TRUE(pumpUntil([this] { return ticker()->GetStrip().hot(); }));
    mouse.MouseClick();
    pumpFor(300ms);
    EXPECT_TRUE(ownerMessages().empty());
    EXPECT_FALSE(ticker()->GetStrip().items().front().visited());
}

TEST_F(MiniTickerTest, ClosingTellsTheOwnerTheRectangleAndTheManager)
{
    start();
    const WindowRect rect = ticker()->GetWindowRect();
    ticker()->Close();
    EXPECT_FALSE(manager_.isRunning());

    std::vector<Message> messages = ownerMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, WM_TICKER_RECT_CHANGED);
    EXPECT_EQ(tickerRectOf(messages[0]), rect);
}

TEST_F(MiniTickerTest, CloseBoxMenuClosesTheTicker)
{
    start();
    wxUIActionSimulator mouse;
    mouse.MouseMove(ticker()->ClientToScreen(wxPoint(7, 7)));
    pumpFor(50ms);
    // The click opens the close box's menu; its one item closes the ticker.
    ticker()->CallAfter([] {
        wxUIActionSimulator keys;
        keys.Char(WXK_DOWN);
        keys.Char(WXK_RETURN);
    });
    mouse.MouseClick();
    ASSERT_TRUE(pumpUntil([this] { return !manager_.isRunning(); }));
    std::vector<Message> messages = ownerMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().id, WM_TICKER_RECT_CHANGED);
}

TEST_F(MiniTickerTest, DraggingTheGripperMovesAndSnapsToTheWorkArea)
{
    start();
    const WindowRect workArea = [] {
        const wxRect area = wxDisplay(0u).GetClientArea();
        return WindowRect{area.x, area.y, area.x + area.width, area.y + area.height};
    }();
    const WindowRect before = ticker()->GetWindowRect();
    wxUIActionSimulator mouse;
    const wxPoint grip = ticker()->ClientToScreen(wxPoint(7, 16));
    mouse.MouseMove(grip);
    pumpFor(30ms);
    mouse.MouseDown();
    pumpFor(30ms);
    // Drop it 8 pixels from the work area's left edge: it lands on the edge.
    const int dx = workArea.left + 8 - before.left;
    mouse.MouseMove(grip.x + dx, grip.y + 40);
    pumpFor(60ms);
    mouse.MouseUp();
    ASSERT_TRUE(pumpUntil([this] { return ticker()->GetWindowRect().left != 200; }));
    const WindowRect after = ticker()->GetWindowRect();
    EXPECT_EQ(after.left, workArea.left);
    EXPECT_EQ(after.top, before.top + 40);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    std::vector<Message> messages;
    ASSERT_TRUE(pumpUntil([&] {
        for (auto &message : ownerMessages())
            messages.push_back(std::move(message));
        return !messages.empty();
    }));
    EXPECT_EQ(messages.back().id, WM_TICKER_RECT_CHANGED);
    EXPECT_EQ(tickerRectOf(messages.back()), after);
}

} // namespace

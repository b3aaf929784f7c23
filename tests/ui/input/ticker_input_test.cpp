// The mini ticker, driven as a user drives it: opened with Ctrl+T where it was last left, its width
// dragged with the strip on its right (never below 55 pixels), closed and opened again at the same place.
#include "tests/ui/input/zandrel_window_test.h"

#include "platform/private_profile.h"

#include <sstream>

namespace zandrel::test {
namespace {

class TickerInput : public ZandrelWindowTest {
protected:
    static constexpr const char *kTitle = "Zandrel MiniTicker";

    ScreenRect storedRect()
    {
        std::istringstream numbers(platform::getProfileString("Ticker", "TickerRect", "", iniFile()));
        int left = 0, top = 0, right = 0, bottom = 0;
        numbers >> left >> top >> right >> bottom;
        return {left, top, right - left, bottom - top};
    }
};

TEST_F(TickerInput, OpensWhereItWasLeftAndItsWidthFollowsTheRightStrip)
{
    std::filesystem::create_directories(dataFolder());
    std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
    platform::writeProfileString("Ticker", "TickerRect", std::string_view("300 200 700 229"), iniFile());
    startProgram();
    x().key("ctrl+t");
    SnapshotRecord ticker = waitForWindow(kTitle);
    waitForQuiet();
    ticker = *snap().window(kTitle);
    screenshot("opened");
    EXPECT_EQ(ticker.number("x"), 300);
    EXPECT_EQ(ticker.number("y"), 200);
    EXPECT_EQ(ticker.number("w"), 400);

    // Wider by 120 pixels from the right strip.
    const ScreenRect at = ticker.rect();
    x().drag({at.x + at.width - 2, at.y + at.height / 2}, {at.x + at.width - 2 + 120, at.y + at.height / 2});
    waitUntil(
        [&](const WindowSnapshot &s) { return s.window(kTitle) && s.window(kTitle)->number("w") == 520; },
        "the ticker 520 pixels wide");
    waitUntil([&](const WindowSnapshot &) { return storedRect().width == 520; }, "the new width stored");

    // Never narrower than 55 pixels.
    const ScreenRect wide = snap().window(kTitle)->rect();
    x().drag({wide.x + wide.width - 2, wide.y + wide.height / 2}, {wide.x + 10, wide.y + wide.height / 2});
    waitUntil(
        [&](const WindowSnapshot &s) { return s.window(kTitle) && s.window(kTitle)->number("w") == 55; },
        "the ticker at its least width");
    screenshot("narrow");

    // Closed and opened again from the main window: the same place and width.
    const SnapshotRecord frame = waitForWindow("Zandrel");
    x().click(frame.rect().centre());
    x().key("ctrl+t");
    waitForWindowGone(kTitle);
    const ScreenRect stored = storedRect();
    EXPECT_EQ(stored.x, 300);
    EXPECT_EQ(stored.width, 55);
    x().key("ctrl+t");
    waitForWindow(kTitle);
    waitForQuiet();
    const SnapshotRecord again = *snap().window(kTitle);
    EXPECT_EQ(again.number("x"), 300);
    EXPECT_EQ(again.number("y"), 200);
    EXPECT_EQ(again.number("w"), 55);
}

} // namespace
} // namespace zandrel::test

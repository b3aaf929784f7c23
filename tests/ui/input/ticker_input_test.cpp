// The mini ticker, driven as a user drives it: opened with Ctrl+T where it was last left, its width
// dragged with the strip on its right (never below 55 pixels), moved by its gripper, closed and opened
// again at the same place.
#include "tests/ui/input/zandrel_window_test.h"

#include "platform/private_profile.h"
#include "tests/support/library_neighbours.h"

#include <gmock/gmock.h>

#include <iostream>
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

    // Starts the program with the ticker last left at `rect` ("left top right bottom"), not open yet.
    void startWithTickerLeftAt(std::string_view rect)
    {
        std::filesystem::create_directories(dataFolder());
        std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
        platform::writeProfileString("Ticker", "TickerRect", rect, iniFile());
        startProgram();
    }
};

TEST_F(TickerInput, OpensWhereItWasLeftAndItsWidthFollowsTheRightStrip)
{
    startWithTickerLeftAt("300 200 700 229");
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

TEST_F(TickerInput, TheGripperMovesItWhereTheButtonIsReleased)
{
    startWithTickerLeftAt("300 200 700 229");
    x().key("ctrl+t");
    waitForWindow(kTitle);
    waitForQuiet();
    const ScreenRect at = snap().window(kTitle)->rect();

    // The gripper is the dotted column under the close box, at the ticker's left end.
    x().drag({at.x + 8, at.y + 20}, {at.x + 8 + 60, at.y + 20 + 40});
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *ticker = s.window(kTitle);
            return ticker && ticker->number("x") == 360 && ticker->number("y") == 240;
        },
        "the ticker moved by the drag");
    screenshot("moved");
    EXPECT_EQ(snap().window(kTitle)->number("w"), 400);
    waitUntil(
        [&](const WindowSnapshot &) {
            const ScreenRect stored = storedRect();
            return stored.x == 360 && stored.y == 240 && stored.width == 400;
        },
        "the new place stored");
}

TEST_F(TickerInput, StaysAboveTheOtherWindowsAndOutOfTheTaskBar)
{
    // The ticker left over the place where the main window opens (centred on the screen).
    startWithTickerLeftAt("500 400 900 429");
    x().key("ctrl+t");
    const SnapshotRecord ticker = waitForWindow(kTitle);
    waitForQuiet();
    // The states the window manager keeps for the ticker: the ones it stacks and lists windows by.
    const std::vector<std::string> states = x().windowStates(kTitle);
    EXPECT_THAT(states, testing::Contains("_NET_WM_STATE_ABOVE"));
    EXPECT_THAT(states, testing::Contains("_NET_WM_STATE_SKIP_TASKBAR"));

    // The main window clicked (active, raised): the ticker's close box and gripper (drawn once, they never
    // scroll) still show on the screen over it.
    const ScreenRect strip{ticker.rect().x, ticker.rect().y, 15, ticker.rect().height};
    const ScreenImage before = x().grab(strip);
    const SnapshotRecord frame = waitForWindow("Zandrel");
    ASSERT_FALSE(frame.rect().centre().y >= strip.y && frame.rect().centre().y < strip.y + strip.height);
    x().click(frame.rect().centre());
    XSession::settle(500ms);
    EXPECT_EQ(x().activeWindowTitle(), "Zandrel");
    EXPECT_TRUE(x().grab(strip).pixels == before.pixels) << "the main window covers the ticker";
    screenshot("main-window-active");
}

// Ctrl+Q with the ticker open and scrolling headlines ends the program at once, without waiting for
// anything of the ticker's; the ticker's last place is stored on the way out. Pressed in the ticker (which
// passes its keys to the main window) and in the main window. (The bound is generous for a loaded machine;
// the time taken is printed.)
class TickerExitInput : public TickerInput, public testing::WithParamInterface<bool> {};

TEST_P(TickerExitInput, CtrlQWithTheTickerOpenEndsTheProgramPromptly)
{
    prepareLibrary("http://127.0.0.1:9");
    startWithTickerLeftAt("300 200 700 229");
    clickRow(waitForRowStartingWith("News"));
    x().key("ctrl+t");
    const SnapshotRecord ticker = waitForWindow(kTitle);
    waitForQuiet();
    const bool inTicker = GetParam();
    if (inTicker) {
        // The ticker's strip clicked where no headline is (its gripper): it has the keys.
        x().click({ticker.rect().x + 8, ticker.rect().y + 20});
        waitUntil([&](const WindowSnapshot &) { return x().activeWindowTitle() == kTitle; },
                  "the ticker active");
    } else {
        x().click(waitForWindow("Zandrel").rect().centre());
        waitUntil([&](const WindowSnapshot &) { return x().activeWindowTitle() == "Zandrel"; },
                  "Zandrel active");
    }
    XSession::settle(1s);
    screenshot("before-ctrl-q");
    ASSERT_TRUE(snap().window(kTitle) != nullptr);

    const auto pressed = std::chrono::steady_clock::now();
    x().key("ctrl+q");
    EXPECT_EQ(program().waitForExit(10s), 0) << program().output();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    std::cout << "Ctrl+Q with the ticker open (" << (inTicker ? "in the ticker" : "in the main window")
              << "): the program ended after " << took.count() << " ms\n";
    EXPECT_LT(took, 2s) << "the program took " << took.count() << " ms to end";
    EXPECT_EQ(storedRect().y, 200);
    EXPECT_EQ(storedRect().width, 400);
}

INSTANTIATE_TEST_SUITE_P(Where, TickerExitInput, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "InTheTicker" : "InTheMainWindow");
                         });

// A headline clicked in the ticker while another program holds the library's write lock for longer than the
// window would wait for it: the link opens, the window neither waits nor tells of an error, and the item is
// marked visited in the library once the other program lets go.
TEST_F(TickerInput, AHeadlineOpenedWhileAnotherProgramWritesIsMarkedVisitedOnceItIsDone)
{
    prepareLibrary("http://127.0.0.1:9");
    startWithTickerLeftAt("300 200 700 229");
    // The ticker runs the headlines of the folder chosen.
    clickRow("News (6)");
    waitForQuiet();
    x().key("ctrl+t");
    const ScreenRect strip = waitForWindow(kTitle).rect();
    waitForQuiet();
    OutsideWriteLock writer(databaseFile().string());
    ASSERT_TRUE(writer.locked());

    // The strip runs by: a click between two headlines opens nothing, the next one lands on one.
    for (int i = 0; i < 20 && readFile(openedAddresses()).empty(); ++i) {
        x().click({strip.x + strip.width / 2, strip.y + strip.height / 2});
        XSession::settle(300ms);
    }
    std::string address = readFile(openedAddresses());
    ASSERT_FALSE(address.empty()) << "no headline opened";
    address = address.substr(0, address.find('\n'));
    const std::string visited = "SELECT visited FROM items WHERE url = '" + address + "'";
    // Longer than the window's own connection waits for the lock.
    XSession::settle(2s);
    screenshot("opened-while-locked");
    EXPECT_EQ(snap().find("window", {{"modal", "1"}}), nullptr) << "the window told of an error";
    EXPECT_EQ(scalar(databaseFile(), visited), 0);

    writer.release();
    waitUntil([&](const WindowSnapshot &) { return scalar(databaseFile(), visited) == 1; },
              "the item of " + address + " stored visited");
    EXPECT_EQ(snap().find("window", {{"modal", "1"}}), nullptr);
}

} // namespace
} // namespace zandrel::test

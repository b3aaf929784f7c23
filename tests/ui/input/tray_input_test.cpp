// The tray icon and a window hidden in the tray, driven as a user drives them: the window minimised with
// its title bar button, brought back from the tray menu's Show or by a later start's hand-over.
#include "tests/ui/input/zandrel_window_test.h"

namespace zandrel::test {
namespace {

class TrayInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        // A panel with a system tray (XEmbed) at the bottom of the screen.
        panel_ = std::make_unique<RunningProgram>(
            "/usr/bin/trayer",
            std::vector<std::string>{"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                     "--width", "120", "--heighttype", "pixel", "--height", "28"},
            home_.home() / "panel");
        for (int wait = 0; wait < 100 && !x().trayRuns(); ++wait)
            XSession::settle(50ms);
        ASSERT_TRUE(x().trayRuns()) << "trayer did not start";
    }

    void TearDown() override
    {
        ZandrelWindowTest::TearDown();
        if (panel_)
            panel_->stop(SIGTERM);
    }

    // The window minimised with the title bar's button; it goes into the tray.
    void minimiseIntoTheTray()
    {
        ASSERT_TRUE(waitUntil([&](const WindowSnapshot &) { return x().trayIcon("zandrel3").has_value(); },
                              "the icon in the tray"));
        const SnapshotRecord frame = waitForWindow("Zandrel");
        const ScreenRect outer = frame.rect();
        x().click({outer.x + outer.width - 44, outer.y + 9});
        waitUntil([](const WindowSnapshot &s) { return s.window("Zandrel") == nullptr; },
                  "the window hidden");
        screenshot("hidden");
    }

    std::unique_ptr<RunningProgram> panel_;
};

TEST_F(TrayInput, TheTrayMenusShowBringsTheWindowBack)
{
    startProgram();
    minimiseIntoTheTray();
    const std::optional<ScreenRect> icon = x().trayIcon("zandrel3");
    ASSERT_TRUE(icon.has_value());
    x().click(icon->centre(), 3);
    waitUntil([&](const WindowSnapshot &) { return menuItem("Show Zandrel").has_value(); }, "the tray menu");
    screenshot("tray-menu");
    clickMenuItem("Show Zandrel");
    const SnapshotRecord frame = waitForWindow("Zandrel");
    EXPECT_FALSE(frame.flag("iconized"));
    waitUntil([&](const WindowSnapshot &) { return x().activeWindowTitle() == "Zandrel"; },
              "the window active");
}

TEST_F(TrayInput, AHandOverShowsTheHiddenWindowWithTheAddress)
{
    startProgram();
    minimiseIntoTheTray();
    RunningProgram later(ZANDREL3_PROGRAM, {"feed://127.0.0.1:9/news.xml"}, home_.home() / "later");
    EXPECT_EQ(later.waitForExit(10s), 0) << later.output();
    waitForWindow("Zandrel");
    const SnapshotRecord dialog = waitForWindow("Add New Channel");
    waitUntil([&](const WindowSnapshot &) { return x().activeWindowTitle() == "Add New Channel"; },
              "the dialog active");
    screenshot("handed-over");
    x().key("Escape");
    waitForWindowGone("Add New Channel");
}

} // namespace
} // namespace zandrel::test

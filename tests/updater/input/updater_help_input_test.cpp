// The updater's help: F1 and the "?" button of its dialog open the updater's page of the help document,
// in a window that takes input while the dialog waits for the user.
#include "tests/updater/input/updater_window_test.h"

namespace updater::test {
namespace {

const std::string kHelpTitle = "The updater - Zandrel Help";

class UpdaterHelpInput : public UpdaterWindowTest {
protected:
    void closeHelp()
    {
        std::optional<SnapshotRecord> window;
        waitUntil(
            [&](const WindowSnapshot &s) {
                if (const SnapshotRecord *shown = s.window(kHelpTitle))
                    window = *shown;
                return window.has_value();
            },
            "the help window");
        ASSERT_TRUE(window.has_value());
        const zandrel::test::ScreenRect r = window->rect();
        x().click({r.x + r.width - 24, r.y + r.height - 24});
        zandrel::test::XSession::settle(300ms);
        x().key("Escape");
        waitUntil([&](const WindowSnapshot &s) { return s.window(kHelpTitle) == nullptr; },
                  "the help closed");
    }
};

TEST_F(UpdaterHelpInput, F1AndTheHelpButtonOpenTheUpdatersPage)
{
    Release release = ReleaseServer::standardRelease();
    release.pop_back();
    release_.publish(release);
    startUpdater({{"ZANDREL_HELPDIR", ZANDREL_BUILD_HELPDIR}});
    waitForControl("Install 1 item");
    zandrel::test::XSession::settle(300ms);

    x().key("F1");
    waitUntil([&](const WindowSnapshot &s) { return s.window(kHelpTitle) != nullptr; }, "help after F1");
    zandrel::test::XSession::settle(300ms);
    x().screenshot(screenshotPath("help"));
    closeHelp();
    EXPECT_NE(snap().window(title()), nullptr) << "the updater waits on";

    clickControl("?");
    waitUntil([&](const WindowSnapshot &s) { return s.window(kHelpTitle) != nullptr; }, "help after ?");
    closeHelp();

    // The offer is still there to quit.
    clickControl("Quit");
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
}

} // namespace
} // namespace updater::test

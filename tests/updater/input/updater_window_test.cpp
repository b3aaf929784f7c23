/*
 * Implements the real-input fixture: each test starts the updater with startUpdater, which copies
 * the built program into the release's installation and runs it from there, and only then may it
 * call snap, program, waitUntil or the control helpers, since they all go through program_.
 * waitUntil polls the program's window snapshots, and waitForControl and clickControl build on it
 * by matching labels of the updater's own window. A timeout is recorded as a non-fatal failure
 * with the last snapshot and a screenshot. TearDown takes a final screenshot, stops a program that
 * is still running, and fails on any wx assertion in its output.
 */
#include "tests/updater/input/updater_window_test.h"

#include "tests/support/layout_check.h"
#include "updater/updater_strings.h"

#include <csignal>

namespace updater::test {

namespace {

// The test name is "Suite.Name", or "test" when no test is running, so screenshots of different
// tests never share a file name.
std::string testName()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return info == nullptr ? "test" : std::string(info->test_suite_name()) + "." + info->name();
}

// Drops every '_' and '&' (mnemonic marks), so a label "_Quit" or "&Quit" matches "Quit"; a real
// underscore or ampersand in the text is dropped too.
std::string plainLabel(const std::string &label)
{
    std::string plain;
    for (char c : label)
        if (c != '_' && c != '&')
            plain.push_back(c);
    return plain;
}

} // namespace

void UpdaterWindowTest::SetUp()
{
    ASSERT_TRUE(x().ok()) << "no X display with a window manager (DISPLAY, openbox)";
}

void UpdaterWindowTest::TearDown()
{
    // A test that never started the updater has nothing to capture or stop.
    if (program_ == nullptr)
        return;
    x().screenshot(screenshotPath("end"));
    // A program still running at the end must stop cleanly on SIGTERM, with exit status 0.
    if (program_->running()) {
        EXPECT_EQ(program_->stop(SIGTERM), 0) << program_->output();
    }
    const std::string output = program_->output();
    // A "wx assertion" in the output fails the test even when every window check passed.
    EXPECT_EQ(output.find("wx assertion"), std::string::npos) << output;
}

zandrel::test::XSession &UpdaterWindowTest::x()
{
    // A function-local static, so every test in the process shares one X session, made on first
    // use.
    static zandrel::test::XSession session;
    return session;
}

std::string UpdaterWindowTest::title()
{
    // The title comes from the updater's string table rather than a literal, so it follows
    // whatever kStrAppName holds.
    return loadString(kStrAppName);
}

void UpdaterWindowTest::installUpdater()
{
    // The program updates the installation it sits in.
    std::filesystem::copy_file(UPDATER_PROGRAM, release_.root() / "updater",
                               std::filesystem::copy_options::overwrite_existing);
}

void UpdaterWindowTest::startUpdater(zandrel::test::RunningProgram::Environment extra,
                                     const std::vector<std::string> &arguments)
{
    // Copying comes first, so the file started is always the freshly built updater.
    installUpdater();
    const std::filesystem::path installed = release_.root() / "updater";
    // The run folder lies under the test's temporary home, and extra adds environment variables.
    // Assigning replaces, and so destroys, any program started before.
    program_ =
        std::make_unique<zandrel::test::RunningProgram>(installed, arguments, home_.home() / "run", extra);
    ASSERT_TRUE(program_->started());
}

bool UpdaterWindowTest::waitUntil(const std::function<bool(const WindowSnapshot &)> &condition,
                                  const std::string &what, std::chrono::milliseconds limit)
{
    if (program_->waitFor(condition, limit))
        return true;
    // ADD_FAILURE is non-fatal, so the caller decides how to go on after a timeout; the screenshot
    // is named "<test>-failed.png".
    ADD_FAILURE() << "never seen: " << what << "\nlast windows:\n" << program_->last().source();
    x().screenshot(screenshotPath("failed"));
    return false;
}

std::optional<SnapshotRecord> UpdaterWindowTest::waitForControl(const std::string &label,
                                                                std::chrono::milliseconds limit)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *window = s.window(title());
            if (window == nullptr)
                return false;
            // Only shown controls of the window with the updater's title count; controls in other
            // windows, such as the help window, are never matched.
            for (const SnapshotRecord *control : s.of(*window, "control", {{"shown", "1"}}))
                if (plainLabel(control->text("label")) == label) {
                    // The record is copied because the pointer refers into the snapshot passed to
                    // this one call.
                    found = *control;
                    return true;
                }
            return false;
        },
        "the control \"" + label + "\"", limit);
    // An empty result means the control never appeared; waitUntil has already recorded the
    // failure.
    return found;
}

void UpdaterWindowTest::clickControl(const std::string &label)
{
    // Nothing is clicked when the control never appeared, so a later step fails on its own wait
    // instead.
    if (const std::optional<SnapshotRecord> control = waitForControl(label))
        x().click(control->rect().centre());
}

std::filesystem::path UpdaterWindowTest::screenshotPath(const std::string &step) const
{
    // For example, a step "end" in UpdaterHelpInput.F1AndTheHelpButtonOpenTheUpdatersPage gives
    // "UpdaterHelpInput.F1AndTheHelpButtonOpenTheUpdatersPage-end.png".
    return std::filesystem::path(ZANDREL_SCREENSHOT_DIR) / (testName() + "-" + step + ".png");
}

void UpdaterWindowTest::expectWholeLayout(const std::string &windowTitle, const std::string &step)
{
    const zandrel::test::LayoutReport report =
        zandrel::test::checkWindowLayout(*program_, x(), windowTitle, screenshotPath(step));
    // Each message includes the report's list of windows, so a missing or wrongly titled window
    // can be told apart from a broken layout.
    EXPECT_TRUE(report.shown) << "no window \"" << windowTitle << "\"\n" << report.windows;
    EXPECT_TRUE(report.problems.empty())
        << "\"" << windowTitle << "\": " << testing::PrintToString(report.problems) << "\n"
        << report.windows;
}

} // namespace updater::test

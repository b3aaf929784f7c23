#pragma once
// The fixture of the real-input tests of the updater: a publisher's server and an installation in a
// temporary folder (tests/updater/release_server.h), the built updater copied into that installation and
// started from there as zandrel3 starts it, input given only through the X server, and judgement by what
// its windows show and what it left in the installation.
#include "tests/support/running_program.h"
#include "tests/support/temp_home.h"
#include "tests/support/window_snapshot.h"
#include "tests/support/x_session.h"
#include "tests/updater/release_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace updater::test {

using namespace std::chrono_literals;
using zandrel::test::SnapshotRecord;
using zandrel::test::WindowSnapshot;

class UpdaterWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the built updater into the release's installation, replacing the file of its package.
    void installUpdater();
    // Installs the updater and starts it there (with these environment variables besides the test's).
    void startUpdater(zandrel::test::RunningProgram::Environment extra = {},
                      const std::vector<std::string> &arguments = {});
    zandrel::test::RunningProgram &program() { return *program_; }
    zandrel::test::XSession &x();

    WindowSnapshot snap() const { return program_->snapshot(); }
    // Waits for a condition on the windows; fails the test with the last snapshot when it never holds.
    bool waitUntil(const std::function<bool(const WindowSnapshot &)> &condition, const std::string &what,
                   std::chrono::milliseconds limit = 15s);
    // Waits until the shown window with the program's title has a shown control with this label (mnemonic
    // marks left out).
    std::optional<SnapshotRecord> waitForControl(const std::string &label,
                                                 std::chrono::milliseconds limit = 15s);
    void clickControl(const std::string &label);

    std::filesystem::path screenshotPath(const std::string &step) const;
    // Expects every control of the shown window with this title whole (tests/support/layout_check.h) and
    // saves a picture of it.
    void expectWholeLayout(const std::string &title, const std::string &step);

    // The updater's windows are all titled with its name.
    static std::string title();

    ReleaseServer release_;
    zandrel::test::TempHome home_;
    std::unique_ptr<zandrel::test::RunningProgram> program_;
};

} // namespace updater::test

#pragma once
// The fixture of the real-input tests of zandrel3: a fresh HOME, the built program started on it under the
// test's X server (with a window manager), input given only through the X server, and judgement by what
// the windows show (their reporter's records, screenshots) and what the program stored. Each test ends
// with a screenshot in the build folder, the program closed as a session would close it, and a check that
// the toolkit asserted nothing.
#include "model/db/zdb_ids.h"
#include "tests/support/running_program.h"
#include "tests/support/temp_home.h"
#include "tests/support/window_snapshot.h"
#include "tests/support/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zandrel::test {

using namespace std::chrono_literals;

// One X session (and window manager) for the whole test program.
XSession &xSession();

// A label as the user reads it: without mnemonic marks and the shortcut after a tab.
std::string plainLabel(const std::string &label);

// Whether a screen pixel (0xRRGGBB) is near a colour: the page's text is drawn smoothed, so a link's
// pixels come close to its colour, not always exactly.
bool nearColour(unsigned pixel, unsigned colour);

// The id a window uses for a program command (the tool bars and menus carry these).
int wxIdOfCommand(int command);

// A library stored before the program starts.
struct PreparedLibrary {
    folder_id_t news = -1;   // "News": channels Alpha and Beta
    channel_id_t alpha = -1; // three items each, addresses under the given base
    channel_id_t beta = -1;
    channel_id_t gamma = -1; // in no folder
};

class ZandrelWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dataFolder() const { return home_.dataHome() / "Zandrel"; }
    std::filesystem::path iniFile() const { return dataFolder() / "zandrel.ini"; }
    std::filesystem::path databaseFile() const { return dataFolder() / "zandrel.db"; }
    std::filesystem::path logFile() const { return home_.stateHome() / "Zandrel/logs/zandrel.log"; }
    // Where the fake browser writes the addresses it was asked to open (one a line).
    std::filesystem::path openedAddresses() const { return home_.home() / "opened.txt"; }

    // Makes "zandrel.db" in the data folder: folder "News" with channels "Alpha" and "Beta", channel
    // "Gamma" at the top; each channel's address is base + "/<name>.xml" and it holds three items.
    PreparedLibrary prepareLibrary(const std::string &base);

    // Starts zandrel3 and waits (at most `limit`) until its main window shows the loaded library.
    void startProgram(const std::vector<std::string> &arguments = {}, RunningProgram::Environment extra = {},
                      std::chrono::milliseconds limit = 20s);
    // Starts zandrel3 (fake browser first on PATH) without waiting for any window. The program is the one
    // built beside the tests, or the one the environment names in ZANDREL3_PROGRAM.
    void launchProgram(const std::vector<std::string> &arguments = {},
                       RunningProgram::Environment extra = {});
    // Closes the program with its close box (through the window manager's keyboard: Alt+F4) and waits
    // for its end; expects exit status 0.
    void closeProgramByKey();
    // Ends the program as a session does (SIGTERM); expects exit status 0.
    void endProgram();
    RunningProgram &program() { return *program_; }

    // The latest snapshot of the windows.
    WindowSnapshot snap() const { return program_->snapshot(); }
    // Waits for a shown window with this title; fails the test when none comes.
    SnapshotRecord waitForWindow(const std::string &title, std::chrono::milliseconds limit = 10s);
    bool waitForWindowGone(const std::string &title, std::chrono::milliseconds limit = 10s);
    // Waits (a few seconds at most) until a click at `at` reaches the program's window of this index in the
    // report, and not a window that is still on the screen above it.
    void waitForPlaceOf(const std::string &windowIndex, ScreenPoint at);
    // Finds a window in a snapshot (null when it does not show).
    using WindowFinder = std::function<const SnapshotRecord *(const WindowSnapshot &)>;
    // Waits for the window the finder finds (failing the test with `what` when none comes), then until it
    // has stayed in its place for a moment (at most three seconds more); its last record.
    SnapshotRecord waitForStillWindow(const WindowFinder &find, const std::string &what,
                                      std::chrono::milliseconds limit);
    // Waits until the windows have not changed for a while (at most ten seconds).
    void waitForQuiet(std::chrono::milliseconds quiet = 600ms);
    // Waits until a window of the program is the active one and the program has done what it does at
    // start.
    void waitForActiveAndQuiet();
    // Waits for a modal dialog (a message box) with a text that contains the part; fails the test when
    // none comes.
    SnapshotRecord waitForMessage(const std::string &part, std::chrono::milliseconds limit = 10s);
    // Waits for a condition on the windows; fails the test with the last snapshot when it never holds.
    bool waitUntil(const std::function<bool(const WindowSnapshot &)> &condition, const std::string &what,
                   std::chrono::milliseconds limit = 10s);

    // Input by what the user sees.
    void clickMenuTitle(const std::string &title);
    // The item of the open menu (a popup) with this label; empty when no such item shows.
    std::optional<SnapshotRecord> menuItem(const std::string &label);
    void clickMenuItem(const std::string &label);
    // A tool bar button by its command (in any pane of the main window).
    std::optional<SnapshotRecord> tool(int command);
    void clickTool(int command);
    // Whether a tool bar button of the command shows and takes clicks.
    bool toolEnabled(int command);
    // A control of a window by label (buttons, check boxes...) or by class and index among its kind.
    std::optional<SnapshotRecord> control(const std::string &windowTitle, const std::string &label);
    void clickControl(const std::string &windowTitle, const std::string &label);
    // The tool bar buttons of a command, left to right (the same command can sit in two panes).
    std::vector<SnapshotRecord> tools(int command);
    // Waits for a row of the tree or the channel list whose text starts with `start` (a folder's row ends
    // with its count); its whole text.
    std::string waitForRowStartingWith(const std::string &start);
    // A row of the main window's tree (control name "treeCtrl") or channel list by its text.
    std::optional<SnapshotRecord> row(const std::string &text);
    // Clicks the row (button 3: the right button) once its place in the report stays the same.
    void clickRow(const std::string &text, int button = 1);
    // The row's record once its place has stayed the same for two rounds of the report (at most three
    // seconds); empty when no such row shows.
    std::optional<SnapshotRecord> waitForStillRow(const std::string &text);
    // The text of a status bar pane of the main window.
    std::string statusPane(int pane);
    // The lines the channel banner paints, top to bottom.
    std::vector<std::string> bannerLines();
    // The main window's controls that have the keyboard focus (by name).
    std::string focusedControlName();

    // A screenshot named after the test and the step, in the build folder's screenshots/.
    std::filesystem::path screenshot(const std::string &step);
    std::filesystem::path screenshotPath(const std::string &step) const;
    // Waits for the window, saves a picture of it (named after the step) and expects every control of it
    // shown whole (tests/support/layout_check.h).
    void expectWholeLayout(const std::string &title, const std::string &step);

    XSession &x() { return xSession(); }

    TempHome home_;
    std::unique_ptr<RunningProgram> program_;
    int runs_ = 0;
};

} // namespace zandrel::test

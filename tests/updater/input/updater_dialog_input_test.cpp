// The updater's windows at the sizes they open with, driven as a user drives them: the small window of
// the check, the list of updates, the result and the About box each show their controls whole; Esc quits
// or closes each of them, Enter installs the offered updates and closes the result; the result fits what
// it shows.
#include "tests/support/layout_check.h"
#include "tests/support/private_session_bus.h"
#include "tests/updater/input/updater_window_test.h"
#include "updater/updater_strings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

namespace updater::test {
namespace {

class UpdaterDialogInput : public UpdaterWindowTest {
protected:
    // A dialog (the About box, a message box) offers moving and closing, neither minimising nor
    // maximising: its Motif hints name no such function and the window manager allows no maximising
    // (openbox, the tests' window manager, keeps minimising whatever a window names).
    void expectNoMinimiseOrMaximise(const std::string &windowTitle)
    {
        constexpr long kAll = 1, kMinimise = 8, kMaximise = 16;
        const std::optional<long> functions = x().motifFunctions(windowTitle);
        ASSERT_TRUE(functions.has_value()) << windowTitle << " names no functions";
        EXPECT_EQ(*functions & (kAll | kMinimise | kMaximise), 0) << windowTitle;
        const std::vector<std::string> actions = x().allowedActions(windowTitle);
        EXPECT_EQ(std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_MAXIMIZE_VERT"), actions.end())
            << windowTitle << ": " << testing::PrintToString(actions);
    }

    // Only the main package is newer: the updater does not replace itself.
    void publishCoreUpdate()
    {
        Release release = ReleaseServer::standardRelease();
        release.pop_back();
        release_.publish(release);
    }

    // The list of updates, waiting for the user.
    void startAtTheOffer()
    {
        publishCoreUpdate();
        startUpdater();
        waitForControl("Install 1 item");
        zandrel::test::XSession::settle(300ms);
    }

    void expectEndsWith(int status) { EXPECT_EQ(program().waitForExit(15s), status) << program().output(); }

    // The updater on a private session bus, where its accessibility bus starts, as a screen reader finds it.
    bool startOnTheBus(zandrel::test::PrivateSessionBus &bus)
    {
        if (!bus.ok())
            return false;
        startUpdater({{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                      {"NO_AT_BRIDGE", ""},
                      {"GTK_A11Y", ""},
                      {"AT_SPI_BUS_ADDRESS", ""}});
        return true;
    }

    // The program's tree as the client (tests/ui/input/atspi_tree.py) reads it: each object's depth, role,
    // name, description and states. Its exit status: 77 when the accessibility bus cannot start.
    int readTree(const zandrel::test::PrivateSessionBus &bus)
    {
        const std::string command =
            "DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' AT_SPI_BUS_ADDRESS= " + ZANDREL_ATSPI_PYTHON +
            " " + ZANDREL_ATSPI_CLIENT + " tree " + std::to_string(program().pid()) + " 20 2>/dev/null";
        int status = -1;
        objects_.clear();
        std::istringstream lines(commandOutput(command, status));
        for (std::string line; std::getline(lines, line);) {
            std::array<std::string, 5> fields;
            std::istringstream parts(line);
            for (std::string &field : fields)
                std::getline(parts, field, '\t');
            objects_.push_back(fields);
        }
        return status;
    }

    const std::array<std::string, 5> *findObject(const std::string &role, const std::string &namePart) const
    {
        for (const auto &object : objects_)
            if (object[1] == role && object[2].find(namePart) != std::string::npos)
                return &object;
        return nullptr;
    }

    // Reads the tree until it holds a list item with that name; false when the bus cannot start.
    bool readTreeUntilRow(const zandrel::test::PrivateSessionBus &bus, const std::string &namePart)
    {
        const auto until = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < until) {
            if (readTree(bus) == 77)
                return false;
            if (findObject("list item", namePart) != nullptr)
                break;
            zandrel::test::XSession::settle(300ms);
        }
        return true;
    }

    // The events of those kinds the client heard while `act` ran: kind, role, name and first detail.
    std::vector<std::array<std::string, 4>> eventsDuring(const zandrel::test::PrivateSessionBus &bus,
                                                         const std::string &kinds,
                                                         const std::function<void()> &act)
    {
        constexpr int kListening = 6;
        const std::filesystem::path heard = home_.home() / "bus-events.txt";
        std::filesystem::remove(heard);
        const std::string command =
            "DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' AT_SPI_BUS_ADDRESS= " + ZANDREL_ATSPI_PYTHON +
            " " + ZANDREL_ATSPI_CLIENT + " events " + std::to_string(program().pid()) + " " +
            std::to_string(kListening) + " '" + heard.string() + "' " + kinds + " 2>/dev/null &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const auto ready = [&] { return zandrel::test::readFile(heard).starts_with("ready\n"); };
        for (int i = 0; i < 100 && !ready(); ++i)
            zandrel::test::XSession::settle(100ms);
        EXPECT_TRUE(ready()) << "the listener never started";
        // The program learns of a new listener over the bus: events before that are not sent.
        zandrel::test::XSession::settle(1s);
        const auto started = std::chrono::steady_clock::now();
        act();
        std::this_thread::sleep_until(started + std::chrono::seconds(kListening + 1));
        std::vector<std::array<std::string, 4>> events;
        std::istringstream lines(zandrel::test::readFile(heard));
        std::string line;
        std::getline(lines, line); // ready
        while (std::getline(lines, line)) {
            std::array<std::string, 4> fields;
            std::istringstream parts(line);
            for (std::string &field : fields)
                std::getline(parts, field, '\t');
            events.push_back(fields);
        }
        return events;
    }

    std::vector<std::array<std::string, 5>> objects_;

private:
    static std::string commandOutput(const std::string &command, int &status)
    {
        std::string out;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            std::array<char, 4096> buffer{};
            for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
                out.append(buffer.data(), got);
            const int ended = pclose(pipe);
            status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
        }
        return out;
    }
};

// The list of updates as a screen reader reads it over the accessibility bus (the main program's client,
// tests/ui/input/atspi_tree.py): a list named by its column titles, which has the focus, and its row a
// list item named by the package's name, version and size; not an unnamed panel.
TEST_F(UpdaterDialogInput, AScreenReaderReadsTheListOfUpdatesByItsRows)
{
    zandrel::test::PrivateSessionBus bus;
    publishCoreUpdate();
    if (!startOnTheBus(bus))
        GTEST_SKIP() << "no session bus could be started here (dbus-daemon)";
    waitForControl("Install 1 item");
    if (!readTreeUntilRow(bus, "Zandrel, 3.3.0.0"))
        GTEST_SKIP() << "the accessibility bus cannot start here";
    const auto *list = findObject("list", "Name, Version, Size");
    ASSERT_NE(list, nullptr) << "no list named by its column titles";
    EXPECT_NE((*list)[4].find("focused"), std::string::npos) << (*list)[4];
    const auto *row = findObject("list item", "Zandrel, 3.3.0.0");
    ASSERT_NE(row, nullptr) << "no row of the list on the bus";
    EXPECT_NE((*row)[4].find("showing"), std::string::npos) << (*row)[4];
    for (const auto &object : objects_)
        EXPECT_FALSE(object[1] == "panel" && object[4].find("focusable") != std::string::npos &&
                     object[2].empty())
            << "a focusable panel without a name (" << object[4] << ")";
    x().key("Escape");
    expectEndsWith(0);
}

// Moving the selection with the keyboard tells a screen reader the states of the two rows it moved
// between (the one left unselected as well as the new one), and nothing of the list itself: neither its
// name nor its rows again.
TEST_F(UpdaterDialogInput, MovingTheSelectionTellsOnlyTheStatesOfTheRowsItMovedBetween)
{
    zandrel::test::PrivateSessionBus bus;
    release_.publish(ReleaseServer::standardRelease());
    if (!startOnTheBus(bus))
        GTEST_SKIP() << "no session bus could be started here (dbus-daemon)";
    waitForControl("Install 2 items");
    if (!readTreeUntilRow(bus, "Updater, 1.1.0.0"))
        GTEST_SKIP() << "the accessibility bus cannot start here";
    ASSERT_NE(findObject("list item", "Zandrel, 3.3.0.0"), nullptr);
    x().key("Home");
    zandrel::test::XSession::settle(500ms);
    const auto events = eventsDuring(bus,
                                     "object:state-changed:selected object:state-changed:focused "
                                     "object:property-change:accessible-name object:children-changed",
                                     [&] { x().key("Down"); });
    const auto heard = [&](const std::string &kind, const std::string &namePart, const std::string &detail) {
        return std::any_of(events.begin(), events.end(), [&](const auto &event) {
            return event[0] == kind && event[1] == "list item" &&
                   event[2].find(namePart) != std::string::npos && event[3] == detail;
        });
    };
    const std::string all = testing::PrintToString(events);
    EXPECT_TRUE(heard("object:state-changed:selected", "Updater, 1.1.0.0", "1")) << all;
    EXPECT_TRUE(heard("object:state-changed:focused", "Updater, 1.1.0.0", "1")) << all;
    EXPECT_TRUE(heard("object:state-changed:selected", "Zandrel, 3.3.0.0", "0")) << all;
    EXPECT_TRUE(heard("object:state-changed:focused", "Zandrel, 3.3.0.0", "0")) << all;
    for (const auto &event : events) {
        EXPECT_NE(event[0].rfind("object:children-changed", 0), 0u) << all;
        EXPECT_NE(event[0], "object:property-change:accessible-name") << all;
    }
    x().key("Escape");
    expectEndsWith(0);
}

TEST_F(UpdaterDialogInput, TheCheckingWindowShowsWholeAndEscQuits)
{
    release_.publishStalledCatalogue();
    installUpdater();
    const FolderSnapshot before = snapshotFolder(release_.root());
    startUpdater();
    waitUntil([&](const WindowSnapshot &s) { return s.window(title()) != nullptr; }, "the checking window");
    const WindowSnapshot s = snap();
    ASSERT_NE(s.window(title()), nullptr);
    EXPECT_EQ(s.window(title())->text("class"), "wxDialog");
    EXPECT_NE(s.find("control", {{"label", loadString(kStrCheckingDots)}}), nullptr) << s.source();
    expectWholeLayout(title(), "checking");
    x().key("Escape");
    expectEndsWith(0);
    release_.releaseStalls();
    EXPECT_EQ(snapshotFolder(release_.root()), before);
}

TEST_F(UpdaterDialogInput, TheOfferShowsWholeAndEscQuitsWithoutInstalling)
{
    startAtTheOffer();
    expectWholeLayout(title(), "offer");
    x().key("Escape");
    expectEndsWith(0);
    EXPECT_EQ(release_.installedVersion("Core"), "3.2.0.0");
}

TEST_F(UpdaterDialogInput, EnterInstallsAndTheResultFitsWhatItShowsAndClosesWithEnter)
{
    startAtTheOffer();
    x().key("Return");
    const std::optional<SnapshotRecord> close = waitForControl(loadString(kStrClose), 30s);
    ASSERT_TRUE(close.has_value());
    expectWholeLayout(title(), "result");
    EXPECT_EQ(release_.installedVersion("Core"), "3.3.0.0");

    // Close at the bottom of the window, right under the list: no empty area where the description or
    // the progress was.
    const WindowSnapshot s = snap();
    const SnapshotRecord *window = s.window(title());
    const SnapshotRecord *list = s.find("control", {{"class", "wxListCtrl"}});
    const SnapshotRecord *button = s.find("control", {{"label", loadString(kStrClose)}});
    ASSERT_TRUE(window != nullptr && list != nullptr && button != nullptr);
    const zandrel::test::ScreenRect w = window->rect();
    const zandrel::test::ScreenRect l = list->rect();
    const zandrel::test::ScreenRect b = button->rect();
    EXPECT_LE(w.y + w.height - (b.y + b.height), 30) << s.source();
    EXPECT_LE(b.y - (l.y + l.height), 40) << s.source();
    EXPECT_TRUE(button->flag("default")) << s.source();

    x().key("Return");
    expectEndsWith(0);
}

TEST_F(UpdaterDialogInput, EnterInstallsAfterAClickOnARowAndEscClosesTheResultFromTheList)
{
    startAtTheOffer();
    // A click on the package's row, to read its description: the keys still reach the buttons.
    std::optional<SnapshotRecord> row;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *found = s.find("row", {{"index", "0"}});
            row = found != nullptr ? std::optional<SnapshotRecord>(*found) : std::nullopt;
            return row.has_value();
        },
        "the package's row");
    x().click(row->rect().centre());
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *r = s.find("row", {{"index", "0"}});
            const SnapshotRecord *list = s.find("control", {{"class", "wxListCtrl"}});
            return r != nullptr && r->flag("selected") && list != nullptr;
        },
        "the row selected");
    x().key("Return");
    ASSERT_TRUE(waitForControl(loadString(kStrClose), 30s).has_value());
    EXPECT_EQ(release_.installedVersion("Core"), "3.3.0.0");

    // On the result, the list focused by a click on its row: Esc closes.
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *found = s.find("row", {{"index", "0"}});
            row = found != nullptr ? std::optional<SnapshotRecord>(*found) : std::nullopt;
            return row.has_value();
        },
        "the package's row on the result");
    x().click(row->rect().centre());
    zandrel::test::XSession::settle(300ms);
    x().key("Escape");
    expectEndsWith(0);
}

TEST_F(UpdaterDialogInput, InstallShrinksTheWindowByTheDescriptionInVisibleSteps)
{
    // The first download stalls, so that the window stays on the installation's progress.
    Release release = ReleaseServer::standardRelease();
    release.pop_back();
    release[0].files[0].stalled = true;
    release_.publish(release);
    startUpdater();
    waitForControl("Install 1 item");
    zandrel::test::XSession::settle(300ms);
    const std::optional<zandrel::test::ScreenRect> before = x().outerRect(title());
    ASSERT_TRUE(before.has_value());

    // The heights the window goes through, read from the X server as fast as it answers.
    x().key("Return");
    std::vector<int> heights{before->height};
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        if (const auto rect = x().outerRect(title()); rect && rect->height != heights.back())
            heights.push_back(rect->height);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_GE(heights.size(), 2u) << "the window kept its height";
    // Down only, through heights between the first and the last: steps, not one jump.
    for (std::size_t i = 1; i < heights.size(); ++i)
        EXPECT_LT(heights[i], heights[i - 1]) << testing::PrintToString(heights);
    EXPECT_GE(heights.size(), 4u) << testing::PrintToString(heights);
    // The description (120 pixels) gives way to the phase line and the progress bar.
    EXPECT_GE(before->height - heights.back(), 60) << testing::PrintToString(heights);
    expectWholeLayout(title(), "installing");
    // The Stop button right under the progress, at the bottom of the window.
    const WindowSnapshot s = snap();
    const SnapshotRecord *window = s.window(title());
    const SnapshotRecord *stop = s.find("control", {{"label", loadString(kStrStop)}});
    ASSERT_TRUE(window != nullptr && stop != nullptr) << s.source();
    EXPECT_LE(window->rect().y + window->rect().height - (stop->rect().y + stop->rect().height), 30)
        << s.source();
    // Stop: nothing was installed, the run failed.
    x().key("Escape");
    release_.releaseStalls();
    waitForControl(loadString(kStrClose), 30s);
    x().key("Escape");
    expectEndsWith(1);
    EXPECT_EQ(release_.installedVersion("Core"), "3.2.0.0");
}

TEST_F(UpdaterDialogInput, TheRefusedListOfUpdatesIsToldInABoxOfANormalWidth)
{
    Release release = ReleaseServer::standardRelease();
    release_.forgeCatalogueSignature("not a signature");
    release_.publish(release);
    startUpdater();
    const std::optional<SnapshotRecord> ok = waitForControl("OK");
    ASSERT_TRUE(ok.has_value());
    const std::optional<zandrel::test::ScreenRect> box = x().outerRect(title());
    ASSERT_TRUE(box.has_value());
    EXPECT_LE(box->width, 700) << "the message box is too wide";
    expectNoMinimiseOrMaximise(title());
    x().screenshot(screenshotPath("refused"));
    // The whole reason is there, its address unbroken by blanks.
    const WindowSnapshot s = snap();
    bool addressShown = false;
    for (const SnapshotRecord *label : s.all("control"))
        addressShown = addressShown || label->text("label").find("updatersrc.ini") != std::string::npos;
    EXPECT_TRUE(addressShown) << s.source();
    x().key("Return");
    expectEndsWith(1);
}

TEST_F(UpdaterDialogInput, TheAboutBoxShowsWholeAndClosesWithEscAndWithEnter)
{
    startAtTheOffer();
    const std::string about = loadString(kStrAboutTitle);
    for (const char *key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        // The window's context menu, from a click on its empty lower right.
        const WindowSnapshot s = snap();
        const SnapshotRecord *window = s.window(title());
        ASSERT_NE(window, nullptr);
        x().click({window->rect().x + 30, window->rect().y + window->rect().height - 20}, 3);
        std::optional<SnapshotRecord> item;
        waitUntil(
            [&](const WindowSnapshot &shown) {
                for (const SnapshotRecord *entry : shown.all("gtkitem", {{"kind", "menuitem"}}))
                    if (entry->text("label").find("About") != std::string::npos)
                        item = *entry;
                return item.has_value();
            },
            "the About item");
        ASSERT_TRUE(item.has_value());
        x().click(item->rect().centre());
        expectWholeLayout(about, std::string("about-") + key);
        expectNoMinimiseOrMaximise(about);
        x().key(key);
        waitUntil([&](const WindowSnapshot &shown) { return shown.window(about) == nullptr; },
                  "the About box gone");
    }
    // The offer is still there.
    EXPECT_TRUE(waitForControl("Install 1 item").has_value());
}

} // namespace
} // namespace updater::test

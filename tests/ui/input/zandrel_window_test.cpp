#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/layout_check.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>

namespace zandrel::test {

namespace {

// The program's command numbers become window ids by this offset (ui/menu_builder.cpp).
constexpr int kCommandOffset = 0x7000;

std::string testName()
{
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return info == nullptr ? "test" : std::string(info->test_suite_name()) + "." + info->name();
}

// A browser that only writes down what it was asked to open.
void installFakeBrowser(const std::filesystem::path &bin, const std::filesystem::path &record)
{
    std::filesystem::create_directories(bin);
    for (const char *name : {"xdg-open", "gio"}) {
        const std::filesystem::path script = bin / name;
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in open) ;; *) echo \"$a\" >> '"
                              << record.string() << "';; esac; done\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
}

} // namespace

XSession &xSession()
{
    static XSession session;
    return session;
}

bool nearColour(unsigned pixel, unsigned colour)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xff);
        const int b = static_cast<int>((colour >> shift) & 0xff);
        if (std::abs(a - b) > 40)
            return false;
    }
    return true;
}

std::string plainLabel(const std::string &label)
{
    std::string plain;
    for (char c : label.substr(0, label.find('\t')))
        if (c != '_' && c != '&')
            plain.push_back(c);
    return plain;
}

int wxIdOfCommand(int command)
{
    return command - kCommandOffset;
}

void ZandrelWindowTest::SetUp()
{
    ASSERT_TRUE(x().ok()) << "no X display with a window manager (DISPLAY, openbox)";
    // The diagnostic log is written only when its folder exists.
    std::filesystem::create_directories(logFile().parent_path());
    installFakeBrowser(home_.home() / "bin", openedAddresses());
}

void ZandrelWindowTest::TearDown()
{
    if (program_ == nullptr)
        return;
    screenshot("end");
    if (program_->running())
        endProgram();
    const std::string output = program_->output();
    EXPECT_EQ(output.find("wx assertion"), std::string::npos) << output;
}

PreparedLibrary ZandrelWindowTest::prepareLibrary(const std::string &base)
{
    std::filesystem::create_directories(dataFolder());
    std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
    Zdb db(databaseFile().string());
    db.recreate();
    PreparedLibrary library;
    library.news = db.add_folder(-1, "News");
    const auto addChannel = [&](const std::string &name) {
        const channel_id_t cid = db.add_new_channel(name, base + "/" + name + ".xml");
        for (int n = 1; n <= 3; ++n)
            db.insert(ZdbItem(cid, name + " item " + std::to_string(n), "",
                              base + "/" + name + "/" + std::to_string(n), std::time(nullptr) - n * 60),
                      cid);
        return cid;
    };
    library.alpha = addChannel("Alpha");
    library.beta = addChannel("Beta");
    library.gamma = addChannel("Gamma");
    db.add_folder_channel(library.news, library.alpha);
    db.add_folder_channel(library.news, library.beta);
    return library;
}

void ZandrelWindowTest::launchProgram(const std::vector<std::string> &arguments,
                                      RunningProgram::Environment extra)
{
    const char *path = std::getenv("PATH");
    extra.emplace("PATH", (home_.home() / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    // The program as a user starts it: none of the test environment's web engine switches.
    extra.emplace("WEBKIT_DISABLE_COMPOSITING_MODE", "");
    const char *program = std::getenv("ZANDREL3_PROGRAM");
    program_ =
        std::make_unique<RunningProgram>(program != nullptr && *program != '\0' ? program : ZANDREL3_PROGRAM,
                                         arguments, home_.home() / ("run" + std::to_string(++runs_)), extra);
    ASSERT_TRUE(program_->started());
}

void ZandrelWindowTest::startProgram(const std::vector<std::string> &arguments,
                                     RunningProgram::Environment extra, std::chrono::milliseconds limit)
{
    ASSERT_NO_FATAL_FAILURE(launchProgram(arguments, std::move(extra)));
    waitUntil(
        [](const WindowSnapshot &s) {
            const SnapshotRecord *frame = s.window("Zandrel");
            if (frame == nullptr || s.findIn(*frame, "menu") == nullptr)
                return false;
            // The library's row, with its unread count when it has items.
            for (const SnapshotRecord *row : s.of(*frame, "row"))
                if (row->text("text") == "Library" || row->text("text").starts_with("Library ("))
                    return true;
            return false;
        },
        "the main window with the library", limit);
    waitForActiveAndQuiet();
}

void ZandrelWindowTest::waitForActiveAndQuiet()
{
    // Input goes to the window the window manager made active, once the program has done what it does
    // at start (the library loaded, the stored folder and channel selected).
    waitUntil(
        [&](const WindowSnapshot &s) {
            const std::string active = x().activeWindowTitle();
            return !active.empty() && s.window(active) != nullptr;
        },
        "a window of the program active");
    waitForQuiet();
}

void ZandrelWindowTest::closeProgramByKey()
{
    x().key("alt+F4");
    EXPECT_EQ(program_->waitForExit(15s), 0) << program_->output();
}

void ZandrelWindowTest::endProgram()
{
    EXPECT_EQ(program_->stop(SIGTERM), 0) << program_->output();
}

SnapshotRecord ZandrelWindowTest::waitForWindow(const std::string &title, std::chrono::milliseconds limit)
{
    return waitForStillWindow([title](const WindowSnapshot &s) { return s.window(title); },
                              "a window \"" + title + "\"", limit);
}

SnapshotRecord ZandrelWindowTest::waitForStillWindow(const WindowFinder &find, const std::string &what,
                                                     std::chrono::milliseconds limit)
{
    std::optional<SnapshotRecord> shown;
    waitUntil(
        [&](const WindowSnapshot &s) {
            if (const SnapshotRecord *window = find(s))
                shown = *window;
            return shown.has_value();
        },
        what, limit);
    if (!shown)
        return {};
    // A new window may still be placed (the window manager's choice, then centred over its parent): input
    // waits until it stays where it is, as a user's eye does.
    SnapshotRecord found = *shown;
    ScreenRect last = found.rect();
    auto stillSince = std::chrono::steady_clock::now();
    for (const auto end = stillSince + 3s; std::chrono::steady_clock::now() < end;) {
        XSession::settle(50ms);
        const WindowSnapshot s = snap();
        const SnapshotRecord *window = find(s);
        if (window == nullptr)
            break;
        found = *window;
        const ScreenRect now = window->rect();
        if (now.x != last.x || now.y != last.y || now.width != last.width || now.height != last.height) {
            last = now;
            stillSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stillSince >= 300ms) {
            break;
        }
    }
    return found;
}

namespace {

// How long the program's window thread (its main thread) has run or waited to run, from the kernel's
// scheduler statistics; zero when they cannot be read.
std::chrono::nanoseconds busyTime(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(stat >> running >> waiting))
        return {};
    return std::chrono::nanoseconds(running + waiting);
}

} // namespace

void ZandrelWindowTest::waitForQuiet(std::chrono::milliseconds quiet)
{
    // Quiet is a report that stays the same while the window thread is mostly asleep. An unchanged report
    // alone is not enough on a busy machine: a program that waits for a processor writes no report either,
    // and what it has still to do (the start's layout, the stored selection) may change the window later.
    const pid_t pid = program_->pid();
    std::string last = snap().source();
    auto unchangedSince = std::chrono::steady_clock::now();
    auto busySince = busyTime(pid);
    const auto end = unchangedSince + 10s;
    while (std::chrono::steady_clock::now() < end) {
        XSession::settle(50ms);
        const std::string now = snap().source();
        const auto time = std::chrono::steady_clock::now();
        if (now != last) {
            last = now;
            unchangedSince = time;
            busySince = busyTime(pid);
        } else if (time - unchangedSince >= quiet) {
            const auto busy = busyTime(pid) - busySince;
            // An idle thread still wakes for its timers, and on a busy machine waits a while for each wake;
            // one with work left runs or waits to run nearly all the time.
            if (busy * 10 < (time - unchangedSince) * 6)
                return;
            unchangedSince = time;
            busySince = busyTime(pid);
        }
    }
}

SnapshotRecord ZandrelWindowTest::waitForMessage(const std::string &part, std::chrono::milliseconds limit)
{
    const WindowFinder find = [part](const WindowSnapshot &s) -> const SnapshotRecord * {
        for (const SnapshotRecord *window : s.all("window", {{"modal", "1"}, {"shown", "1"}}))
            for (const SnapshotRecord *control : s.of(*window, "control"))
                if (control->text("label").find(part) != std::string::npos)
                    return window;
        return nullptr;
    };
    return waitForStillWindow(find, "a message with \"" + part + "\"", limit);
}

bool ZandrelWindowTest::waitForWindowGone(const std::string &title, std::chrono::milliseconds limit)
{
    return waitUntil([&](const WindowSnapshot &s) { return s.window(title) == nullptr; },
                     "the window \"" + title + "\" gone", limit);
}

bool ZandrelWindowTest::waitUntil(const std::function<bool(const WindowSnapshot &)> &condition,
                                  const std::string &what, std::chrono::milliseconds limit)
{
    if (program_->waitFor(condition, limit))
        return true;
    ADD_FAILURE() << "never seen: " << what << "\nlast windows:\n" << program_->last().source();
    screenshot("failed");
    return false;
}

void ZandrelWindowTest::clickMenuTitle(const std::string &title)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &s) {
            for (const SnapshotRecord *menu : s.all("menu"))
                if (plainLabel(menu->text("label")) == title) {
                    found = *menu;
                    return true;
                }
            return false;
        },
        "the menu title " + title);
    if (found)
        x().click(found->rect().centre());
}

std::optional<SnapshotRecord> ZandrelWindowTest::menuItem(const std::string &label)
{
    const WindowSnapshot s = snap();
    for (const SnapshotRecord *item : s.all("gtkitem", {{"kind", "menuitem"}}))
        if (plainLabel(item->text("label")) == label)
            return *item;
    return std::nullopt;
}

void ZandrelWindowTest::clickMenuItem(const std::string &label)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &) {
            found = menuItem(label);
            return found.has_value();
        },
        "the menu item " + label);
    if (!found)
        return;
    // The menu chooses on release only the item it has taken under the pointer, and it takes an item on
    // the pointer's motion over it. A motion the server delivers while the menu is still opening (mapped,
    // its pointer grab not yet in place) is lost to the window below; the pointer then rests on the item
    // unseen, and a release there closes the menu with nothing chosen. So the pointer moves over the item
    // (a pixel either way, as a hand's pointer does) until the menu shows it taken, then clicks it.
    // The report read first may still show the menu opened before this one (closing, at another place), so
    // each move goes to the item where the latest report shows it.
    ScreenPoint centre = found->rect().centre();
    const auto taken = [&](const WindowSnapshot &) {
        const std::optional<SnapshotRecord> item = menuItem(label);
        if (item.has_value())
            centre = item->rect().centre();
        return item.has_value() && item->flag("prelit");
    };
    bool under = false;
    for (int attempt = 0; attempt < 20 && !under; ++attempt) {
        x().move({centre.x + (attempt % 2 == 0 ? 0 : 1), centre.y});
        under = program_->waitFor(taken, std::chrono::milliseconds(250));
    }
    if (!under)
        ADD_FAILURE() << "the menu never took " << label << ": " << x().pointerState()
                      << "\nprogram output:\n"
                      << program_->output();
    if (!waitUntil(taken, "the menu item " + label + " under the pointer"))
        return;
    x().click(centre);
}

std::optional<SnapshotRecord> ZandrelWindowTest::tool(int command)
{
    const WindowSnapshot s = snap();
    if (const SnapshotRecord *part = s.find("part", {{"id", std::to_string(wxIdOfCommand(command))}}))
        return *part;
    return std::nullopt;
}

bool ZandrelWindowTest::toolEnabled(int command)
{
    const std::optional<SnapshotRecord> button = tool(command);
    return button.has_value() && button->flag("enabled");
}

void ZandrelWindowTest::clickTool(int command)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &) {
            found = tool(command);
            return found.has_value();
        },
        "the tool bar button " + std::to_string(command));
    if (found)
        x().click(found->rect().centre());
}

std::vector<SnapshotRecord> ZandrelWindowTest::tools(int command)
{
    std::vector<SnapshotRecord> found;
    const WindowSnapshot s = snap();
    for (const SnapshotRecord *part : s.all("part", {{"id", std::to_string(wxIdOfCommand(command))}}))
        found.push_back(*part);
    std::sort(found.begin(), found.end(),
              [](const SnapshotRecord &a, const SnapshotRecord &b) { return a.number("x") < b.number("x"); });
    return found;
}

std::optional<SnapshotRecord> ZandrelWindowTest::control(const std::string &windowTitle,
                                                         const std::string &label)
{
    const WindowSnapshot s = snap();
    const SnapshotRecord *window = s.window(windowTitle);
    if (window == nullptr)
        return std::nullopt;
    for (const SnapshotRecord *record : s.of(*window, "control", {{"shown", "1"}}))
        if (plainLabel(record->text("label")) == label)
            return *record;
    return std::nullopt;
}

void ZandrelWindowTest::clickControl(const std::string &windowTitle, const std::string &label)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &) {
            found = control(windowTitle, label);
            return found.has_value();
        },
        "the control \"" + label + "\" in \"" + windowTitle + "\"");
    if (found)
        x().click(found->rect().centre());
}

std::optional<SnapshotRecord> ZandrelWindowTest::row(const std::string &text)
{
    const WindowSnapshot s = snap();
    if (const SnapshotRecord *found = s.find("row", {{"text", text}}))
        return *found;
    return std::nullopt;
}

std::string ZandrelWindowTest::waitForRowStartingWith(const std::string &start)
{
    std::string text;
    waitUntil(
        [&](const WindowSnapshot &s) {
            for (const SnapshotRecord *r : s.all("row"))
                if (r->text("text").starts_with(start))
                    text = r->text("text");
            return !text.empty();
        },
        "a row starting with " + start);
    return text;
}

void ZandrelWindowTest::clickRow(const std::string &text, int button)
{
    std::optional<SnapshotRecord> found;
    waitUntil(
        [&](const WindowSnapshot &) {
            found = row(text);
            return found.has_value();
        },
        "the row " + text);
    if (!found)
        return;
    // A click while a menu is still open (the program not yet done with the item chosen from it) would
    // only close the menu.
    waitUntil(
        [&](const WindowSnapshot &s) {
            return s.all("gtkitem", {{"kind", "menuitem"}}).empty();
        },
        "no menu open");
    found = waitForStillRow(text).value_or(*found);
    waitForPlaceOf(found->text("window"), found->rect().centre());
    // The place is read once more right before the click: the pointer goes where the row is now.
    found = row(text).value_or(*found);
    x().click(found->rect().centre(), button);
}

std::optional<SnapshotRecord> ZandrelWindowTest::waitForStillRow(const std::string &text)
{
    // A row's place in a report can be one from before a late layout of the start (a bar shown above the
    // lists moves them down a line): a user's eye waits until the row stays put. Still is the same place
    // over two of the reporter's rounds (it writes only what changed, every 150 ms) while the window
    // thread was not kept busy all that time: a thread that waits for a processor reports nothing either.
    const pid_t pid = program_->pid();
    std::optional<SnapshotRecord> found = row(text);
    if (!found)
        return std::nullopt;
    ScreenRect last = found->rect();
    auto stillSince = std::chrono::steady_clock::now();
    auto busySince = busyTime(pid);
    for (const auto end = stillSince + 3s; std::chrono::steady_clock::now() < end;) {
        XSession::settle(50ms);
        const std::optional<SnapshotRecord> now = row(text);
        if (!now)
            return found;
        found = now;
        const ScreenRect rect = now->rect();
        const auto time = std::chrono::steady_clock::now();
        if (rect.x != last.x || rect.y != last.y || rect.width != last.width || rect.height != last.height) {
            last = rect;
            stillSince = time;
            busySince = busyTime(pid);
        } else if (time - stillSince >= 300ms) {
            if ((busyTime(pid) - busySince) * 10 < (time - stillSince) * 9)
                break;
            stillSince = time;
            busySince = busyTime(pid);
        }
    }
    return found;
}

void ZandrelWindowTest::waitForPlaceOf(const std::string &windowIndex, ScreenPoint at)
{
    // The report shows a window gone as soon as the program has hidden it, but the window manager takes
    // its frame away only once it has seen it go: under load a while later, and a click there meanwhile
    // goes to that frame, not to what the report shows under it. A user would see the frame and wait.
    const WindowSnapshot s = snap();
    std::string title;
    for (const SnapshotRecord *window : s.all("window", {{"index", windowIndex}}))
        title = window->text("title");
    if (title.empty())
        return;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (x().windowTitleAt(at) != title && std::chrono::steady_clock::now() < end)
        XSession::settle(50ms);
}

std::string ZandrelWindowTest::statusPane(int pane)
{
    const WindowSnapshot s = snap();
    const SnapshotRecord *frame = s.window("Zandrel");
    if (frame == nullptr)
        return {};
    const SnapshotRecord *record = s.findIn(*frame, "status", {{"pane", std::to_string(pane)}});
    return record == nullptr ? std::string() : record->text("text");
}

std::vector<std::string> ZandrelWindowTest::bannerLines()
{
    std::vector<std::string> lines;
    const WindowSnapshot s = snap();
    for (const SnapshotRecord *part : s.all("part")) {
        const SnapshotRecord *control = s.parentOf(*part);
        if (control != nullptr && control->text("name") == "Channel Banner")
            lines.push_back(part->text("text"));
    }
    return lines;
}

std::string ZandrelWindowTest::focusedControlName()
{
    const WindowSnapshot s = snap();
    const SnapshotRecord *focused = s.find("control", {{"focus", "1"}});
    return focused == nullptr ? std::string() : focused->text("name");
}

std::filesystem::path ZandrelWindowTest::screenshot(const std::string &step)
{
    const std::filesystem::path file = screenshotPath(step);
    std::filesystem::create_directories(file.parent_path());
    x().screenshot(file);
    return file;
}

std::filesystem::path ZandrelWindowTest::screenshotPath(const std::string &step) const
{
    return std::filesystem::path(ZANDREL_SCREENSHOT_DIR) / (testName() + "-" + step + ".png");
}

void ZandrelWindowTest::expectWholeLayout(const std::string &title, const std::string &step)
{
    const LayoutReport report = checkWindowLayout(*program_, x(), title, screenshotPath(step));
    EXPECT_TRUE(report.shown) << "no window \"" << title << "\"\n" << report.windows;
    EXPECT_TRUE(report.problems.empty())
        << "\"" << title << "\": " << testing::PrintToString(report.problems) << "\n"
        << report.windows;
}

} // namespace zandrel::test

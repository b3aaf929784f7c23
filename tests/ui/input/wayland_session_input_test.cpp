// zandrel3 on a Wayland session: a headless weston of the test's own, with its XWayland where asked. On a
// session with XWayland the windows go to the X server (where the ticker can stay above the others),
// unless the user chose the toolkit's backend; without XWayland they go to Wayland, and the places the
// windows had under X11 are still in the preferences after the Wayland session.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "platform/private_profile.h"
#include "tests/support/local_http_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace zandrel::test {
namespace {

// Where weston shows its output: nowhere (headless), or in a window of the test's X display, through
// which it takes the test's input.
enum class WestonOutput { Headless, WindowOnTheTestDisplay };

// A weston on a socket of its own in the test's runtime folder; ended with SIGTERM (it ends its XWayland
// with it).
class WestonCompositor {
public:
    static constexpr const char *kWindowTitle = "Weston Compositor - screen0";

    WestonCompositor(const std::filesystem::path &folder, bool xwayland,
                     WestonOutput output = WestonOutput::Headless)
        : socket_("zandrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++started_)),
          log_(folder / "weston.log")
    {
        std::filesystem::create_directories(folder);
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr) {
            problem_ = "no XDG_RUNTIME_DIR";
            return;
        }
        std::vector<std::string> arguments{"weston", "--socket=" + socket_, "--idle-time=0",
                                           "--log=" + log_.string()};
        if (output == WestonOutput::Headless)
            arguments.insert(arguments.end(),
                             {"--backend=headless-backend.so", "--width=1280", "--height=1024"});
        else
            arguments.insert(arguments.end(),
                             {"--backend=x11-backend.so", "--use-pixman", "--width=1100", "--height=850"});
        if (xwayland)
            arguments.push_back("--xwayland");
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string printed = (folder / "weston-output.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            problem_ = "weston is not installed (scripts/setup.sh installs it)";
            return;
        }
        waitUntilListening(std::filesystem::path(runtime) / socket_, xwayland);
    }

    ~WestonCompositor()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(50ms);
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WestonCompositor(const WestonCompositor &) = delete;
    WestonCompositor &operator=(const WestonCompositor &) = delete;

    // Why weston did not start; empty when it runs.
    const std::string &problem() const { return problem_; }
    const std::string &socket() const { return socket_; }
    // The X display of its XWayland (":N"); empty without one.
    const std::string &xDisplay() const { return xDisplay_; }

private:
    void waitUntilListening(const std::filesystem::path &socketPath, bool xwayland)
    {
        const std::regex listening("xserver listening on display (:[0-9]+)");
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                problem_ = "weston ended at start: " + readFile(log_);
                return;
            }
            std::smatch match;
            const std::string log = readFile(log_);
            if (xwayland && xDisplay_.empty() && std::regex_search(log, match, listening))
                xDisplay_ = match[1];
            if (std::filesystem::exists(socketPath) && (!xwayland || !xDisplay_.empty()))
                return;
            std::this_thread::sleep_for(50ms);
        }
        problem_ = "weston did not listen within 10 s: " + readFile(log_);
    }

    static inline int started_ = 0;
    std::string socket_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    std::string xDisplay_;
    std::string problem_;
};

// Whether a window with this name shows on the X server (asked of the server itself, not the program).
bool xServerShowsWindow(const std::string &display, const std::string &name)
{
    Display *x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    bool found = false;
    std::vector<Window> pending{DefaultRootWindow(x)};
    while (!pending.empty() && !found) {
        const Window window = pending.back();
        pending.pop_back();
        char *windowName = nullptr;
        if (XFetchName(x, window, &windowName) != 0 && windowName != nullptr) {
            found = name == windowName;
            XFree(windowName);
        }
        XWindowAttributes attributes;
        if (found &&
            (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable))
            found = false;
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, window, &root, &parent, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr)
                XFree(children);
        }
    }
    XCloseDisplay(x);
    return found;
}

// A window as the program asked the compositor for it, read from the toolkit's protocol log
// (WAYLAND_DEBUG=client): its title, its application id and the title of the window it names as its
// parent (empty for none).
struct AskedToplevel {
    std::string title;
    std::string appId;
    std::string parentTitle;
};

std::vector<AskedToplevel> toplevelsAsked(const std::string &protocolLog)
{
    // Object ids are used again once an object is gone: each toplevel made starts a record of its own.
    const std::regex made(R"(get_toplevel\(new id xdg_toplevel@(\d+)\))");
    const std::regex request(R"(-> xdg_toplevel@(\d+)\.(set_title|set_app_id|set_parent)\((.*)\))");
    const std::regex parent(R"(xdg_toplevel@(\d+))");
    std::vector<AskedToplevel> asked;
    std::map<std::string, std::size_t> live;
    std::istringstream lines(protocolLog);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, made)) {
            live[match[1]] = asked.size();
            asked.emplace_back();
        } else if (std::regex_search(line, match, request) && live.contains(match[1])) {
            AskedToplevel &toplevel = asked[live[match[1]]];
            const std::string argument = match[3];
            const std::string quoted = argument.size() >= 2 && argument.front() == '"'
                                           ? argument.substr(1, argument.size() - 2)
                                           : "";
            if (match[2] == "set_title")
                toplevel.title = quoted;
            else if (match[2] == "set_app_id")
                toplevel.appId = quoted;
            else if (std::smatch parentMatch; std::regex_search(argument, parentMatch, parent))
                toplevel.parentTitle =
                    live.contains(parentMatch[1]) ? asked[live[parentMatch[1]]].title : "(unknown)";
            else
                toplevel.parentTitle.clear();
        }
    }
    return asked;
}

class WaylandSessionInput : public ZandrelWindowTest {
protected:
    // Starts the program on the compositor's session and waits for its main window.
    void startOnSession(RunningProgram::Environment environment)
    {
        ASSERT_NO_FATAL_FAILURE(launchProgram({}, std::move(environment)));
        waitUntil([](const WindowSnapshot &s) { return s.window("Zandrel") != nullptr; }, "the main window",
                  30s);
        waitForQuiet();
    }

    // weston gives the keyboard back to the main window about a second after a dialog closes (its
    // protocol log shows no window holding it meanwhile); keys typed before then reach no window.
    void waitForTheMainWindowsKeys()
    {
        waitUntil(
            [](const WindowSnapshot &s) {
                const SnapshotRecord *main = s.window("Zandrel");
                return main != nullptr && main->flag("active");
            },
            "the main window active again");
    }

    // The "Display:" line the program logged at its last start.
    std::string loggedDisplay()
    {
        std::istringstream lines(readFile(logFile()));
        std::string found;
        for (std::string line; std::getline(lines, line);)
            if (const auto at = line.find("Display: "); at != std::string::npos)
                found = line.substr(at + 9);
        return found;
    }

    // The text of the row selected in the window in front (the tree's at start), or "".
    std::string selectedRow()
    {
        const WindowSnapshot s = snap();
        for (const SnapshotRecord *r : s.all("row"))
            if (r->flag("selected"))
                return r->text("text");
        return "";
    }

    std::string stored(const char *section, const char *key)
    {
        return platform::getProfileString(section, key, "", iniFile());
    }

    // Places a run under X11 stored.
    void storeX11Places()
    {
        std::filesystem::create_directories(dataFolder());
        std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
        platform::writeProfileString("Preferences", "FramePos", std::string_view("100 120 900 720"),
                                     iniFile());
        platform::writeProfileString("Ticker", "TickerRect", std::string_view("300 200 700 229"), iniFile());
    }
};

TEST_F(WaylandSessionInput, WithXWaylandTheWindowsGoToTheXServerUnlessTheUserChoseWayland)
{
    WestonCompositor weston(home_.home() / "weston", true);
    if (!weston.problem().empty())
        GTEST_SKIP() << "weston cannot start here: " << weston.problem();

    struct RoadCase {
        const char *name;
        const char *gdkBackend; // "" removes the variable
        const char *logged;
        bool onXServer;
    };
    const RoadCase cases[] = {
        {"no backend chosen: XWayland", "", "X11 (XWayland of a Wayland session)", true},
        {"the user chose Wayland", "wayland", "Wayland", false},
    };
    for (const RoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startOnSession({{"WAYLAND_DISPLAY", weston.socket()},
                                                {"DISPLAY", weston.xDisplay()},
                                                {"GDK_BACKEND", c.gdkBackend}}));
        EXPECT_TRUE(loggedDisplay().starts_with(c.logged)) << loggedDisplay();
        EXPECT_EQ(xServerShowsWindow(weston.xDisplay(), "Zandrel"), c.onXServer);
        endProgram();
    }
}

TEST_F(WaylandSessionInput, WithoutXWaylandTheProgramRunsOnWaylandAndKeepsThePlacesStoredUnderX11)
{
    WestonCompositor weston(home_.home() / "weston", false);
    if (!weston.problem().empty())
        GTEST_SKIP() << "weston cannot start here: " << weston.problem();

    storeX11Places();
    ASSERT_NO_FATAL_FAILURE(
        startOnSession({{"WAYLAND_DISPLAY", weston.socket()}, {"DISPLAY", ""}, {"GDK_BACKEND", ""}}));
    EXPECT_TRUE(loggedDisplay().starts_with("Wayland")) << loggedDisplay();
    // The window's place is stored half a second after it stops moving, and again at the end.
    std::this_thread::sleep_for(1500ms);
    endProgram();

    const std::string frame = stored("Preferences", "FramePos");
    EXPECT_TRUE(frame.starts_with("100 120 ")) << frame;
    EXPECT_EQ(stored("Ticker", "TickerRect"), "300 200 700 229");
}

TEST_F(WaylandSessionInput, TheTickerOpenedOnWaylandKeepsThePlaceStoredUnderX11)
{
    // Weston in a window of the test's display: the keys typed there reach the program through it.
    WestonCompositor weston(home_.home() / "weston", false, WestonOutput::WindowOnTheTestDisplay);
    if (!weston.problem().empty())
        GTEST_SKIP() << "weston cannot start here: " << weston.problem();
    storeX11Places();

    ASSERT_NO_FATAL_FAILURE(
        startOnSession({{"WAYLAND_DISPLAY", weston.socket()}, {"DISPLAY", ""}, {"GDK_BACKEND", ""}}));
    // The main window (800 by 600 in an output of 1100 by 850) covers the output's centre wherever weston
    // puts it: a click there gives it the keyboard.
    const std::optional<ScreenRect> output = x().outerRect(WestonCompositor::kWindowTitle);
    ASSERT_TRUE(output.has_value()) << "weston's window on the test's display";
    x().click(output->centre());
    XSession::settle(300ms);
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    waitForQuiet();
    screenshot("ticker-on-wayland");
    // The main window active again: its child, the ticker, stays above it (for the eye: weston can be
    // asked no stacking order).
    x().click(output->centre());
    XSession::settle(500ms);
    screenshot("main-window-active");
    endProgram();

    EXPECT_TRUE(stored("Ticker", "TickerRect").starts_with("300 200 ")) << stored("Ticker", "TickerRect");
    EXPECT_TRUE(stored("Preferences", "FramePos").starts_with("100 120 "))
        << stored("Preferences", "FramePos");
}

// The ticker takes the keyboard as it opens on Wayland (a compositor gives every new window the focus); a
// click on the main window gives that window the keyboard back (it never did while the ticker was its
// child: weston activates a window's last child instead): Down moves the selection of the clicked pane,
// Ctrl+, opens Preferences.
TEST_F(WaylandSessionInput, AfterTheTickerOpensOnWaylandTheMainWindowTakesTheKeys)
{
    WestonCompositor weston(home_.home() / "weston", false, WestonOutput::WindowOnTheTestDisplay);
    if (!weston.problem().empty())
        GTEST_SKIP() << "weston cannot start here: " << weston.problem();
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    ASSERT_NO_FATAL_FAILURE(
        startOnSession({{"WAYLAND_DISPLAY", weston.socket()}, {"DISPLAY", ""}, {"GDK_BACKEND", "wayland"}}));
    const std::optional<ScreenRect> output = x().outerRect(WestonCompositor::kWindowTitle);
    ASSERT_TRUE(output.has_value()) << "weston's window on the test's display";
    // The main window (its tree holds the keyboard at start) in the output's centre.
    x().click(output->centre());
    XSession::settle(500ms);
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    waitForQuiet();
    screenshot("ticker-opened");

    // A click on the main window (the ticker opens above its top left corner) gives it the keyboard.
    x().click(output->centre());
    XSession::settle(500ms);
    const std::string before = selectedRow();
    x().key("Down");
    waitUntil([&](const WindowSnapshot &) { return !selectedRow().empty() && selectedRow() != before; },
              "Down moving the tree's selection from " + before);
    // Ctrl+, opens Preferences there.
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    screenshot("preferences");
    x().key("Escape");
    waitForWindowGone("Preferences");
    EXPECT_NE(snap().window("Zandrel MiniTicker"), nullptr) << "the ticker closed on the way";
    endProgram();
}

// Right after Ctrl+T, with no click: the ticker that opened holds the compositor's keyboard (weston gives it
// to every window that opens, and no protocol it offers hands it back), yet the main window takes the keys
// typed: Down moves the tree's selection, F2 renames the folder selected.
TEST_F(WaylandSessionInput, RightAfterCtrlTOnWaylandTheMainWindowTakesTheKeysWithoutAClick)
{
    WestonCompositor weston(home_.home() / "weston", false, WestonOutput::WindowOnTheTestDisplay);
    if (!weston.problem().empty())
        GTEST_SKIP() << "weston cannot start here: " << weston.problem();
    LocalHttpServer server;
    const PreparedLibrary library = prepareLibrary(server.url(""));
    ASSERT_NO_FATAL_FAILURE(
        startOnSession({{"WAYLAND_DISPLAY", weston.socket()}, {"DISPLAY", ""}, {"GDK_BACKEND", "wayland"}}));
    const std::optional<ScreenRect> output = x().outerRect(WestonCompositor::kWindowTitle);
    ASSERT_TRUE(output.has_value()) << "weston's window on the test's display";
    // A click on weston's panel (the top edge of its output) gives weston the test display's keyboard and
    // leaves it with the main window, which weston activated as it opened; its tree holds the keys.
    x().click({output->x + output->width / 2, output->y + 12});
    XSession::settle(500ms);
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    waitForQuiet();
    screenshot("ticker-opened-no-click");

    x().key("Down");
    waitUntil([&](const WindowSnapshot &) { return selectedRow().starts_with("News"); },
              "Down selecting the folder News");
    x().key("F2");
    XSession::settle(500ms);
    x().key("ctrl+a");
    x().type("Keyed");
    x().key("Return");
    waitUntil([&](const WindowSnapshot &) { return selectedRow().starts_with("Keyed"); },
              "the folder renamed by keys");
    screenshot("renamed-by-keys");

    EXPECT_NE(snap().window("Zandrel MiniTicker"), nullptr) << "the ticker closed on the way";
    endProgram();

    Zdb db(databaseFile().string());
    db.open();
    ZdbFolder folder;
    ASSERT_TRUE(db.get_folder(library.news, folder));
    EXPECT_EQ(folder.get_name(), "Keyed");
}

// What the program asks of weston: every window carries the application id the desktop entry is named
// after (the desktop finds the entry by it), and each dialog and message box names the main window as its
// parent, by which a compositor that places dialogs over their parent can do so (weston 10 does not: it
// puts every window where it likes). The ticker names none: weston would give the main window's keyboard
// to its last child otherwise.
TEST_F(WaylandSessionInput, OnWaylandEveryWindowCarriesTheApplicationIdAndEachDialogItsParent)
{
    WestonCompositor weston(home_.home() / "weston", false, WestonOutput::WindowOnTheTestDisplay);
    if (!weston.problem().empty())
        GTEST_SKIP() << "weston cannot start here: " << weston.problem();
    LocalHttpServer server;
    prepareLibrary(server.url(""));
    ASSERT_NO_FATAL_FAILURE(startOnSession({{"WAYLAND_DISPLAY", weston.socket()},
                                            {"DISPLAY", ""},
                                            {"GDK_BACKEND", "wayland"},
                                            {"WAYLAND_DEBUG", "client"}}));
    const std::optional<ScreenRect> output = x().outerRect(WestonCompositor::kWindowTitle);
    ASSERT_TRUE(output.has_value()) << "weston's window on the test's display";
    x().click({output->x + output->width / 2, output->y + 12});
    XSession::settle(500ms);
    x().key("Down");
    x().key("Delete");
    waitForWindow("Confirm Folder Deletion");
    x().key("Escape");
    waitForWindowGone("Confirm Folder Deletion");
    waitForTheMainWindowsKeys();
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    x().key("Escape");
    waitForWindowGone("Preferences");
    waitForTheMainWindowsKeys();
    x().key("ctrl+t");
    waitForWindow("Zandrel MiniTicker");
    endProgram();

    const std::vector<AskedToplevel> asked = toplevelsAsked(program().output());
    std::map<std::string, AskedToplevel> byTitle;
    for (const AskedToplevel &toplevel : asked) {
        EXPECT_EQ(toplevel.appId, "org.example.zandrel.zandrel3") << toplevel.title;
        byTitle[toplevel.title] = toplevel;
    }
    ASSERT_TRUE(byTitle.contains("Zandrel")) << "the main window among " << asked.size() << " toplevels";
    EXPECT_EQ(byTitle["Zandrel"].parentTitle, "");
    for (const char *dialog : {"Preferences", "Confirm Folder Deletion"}) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(byTitle.contains(dialog));
        EXPECT_EQ(byTitle[dialog].parentTitle, "Zandrel");
    }
    ASSERT_TRUE(byTitle.contains("Zandrel MiniTicker"));
    EXPECT_EQ(byTitle["Zandrel MiniTicker"].parentTitle, "");
}

} // namespace
} // namespace zandrel::test

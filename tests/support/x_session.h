#pragma once
// The X server of a real-input test, used as a user uses it: a window manager on the display (openbox,
// started here when none runs and ended by its process id), the pointer and keyboard driven through the
// XTest extension, the focused window and the screen read back, screenshots saved as PNG.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct _XDisplay;

namespace zandrel::test {

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ScreenPoint centre() const { return {x + width / 2, y + height / 2}; }
    bool contains(const ScreenRect &other) const
    {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
};

// A part of the screen: 0xRRGGBB pixels, row by row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned> pixels;
    unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class XSession {
public:
    // Opens $DISPLAY and makes sure a window manager runs on it.
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool ok() const { return display_ != nullptr && windowManagerRuns(); }

    // The pointer: moves there and clicks (1 left, 2 middle, 3 right), or double-clicks.
    void move(ScreenPoint at);
    // Moves onto a place in a few steps, as a hand does (a tip needs the pointer to move over its control).
    void hover(ScreenPoint at);
    void click(ScreenPoint at, int button = 1);
    void doubleClick(ScreenPoint at);
    // Where the pointer is and whether a client holds the pointer or keyboard grab: for a failure's message.
    std::string pointerState();
    // Presses a button at one place and releases it at another, in small steps.
    void drag(ScreenPoint from, ScreenPoint to);
    // Keys by name: "F5", "ctrl+n", "shift+F6", "alt+Return", "Escape", "ctrl+alt+shift+a", "alt+f".
    void key(const std::string &keys);
    // Types text (ASCII) into the focused control.
    void type(const std::string &text);

    // How many pop-up windows (open menus, tool tips: mapped windows the window manager does not manage)
    // show now, asked of the X server itself.
    int shownPopups();
    // The text the display's clipboard (the CLIPBOARD selection) holds, asked of its owner as a pasting
    // program asks; nothing when no program owns it or the owner does not answer within `patience`. Each
    // test program's display is its own, so its clipboard is too.
    std::optional<std::string> clipboardText(std::chrono::milliseconds patience = std::chrono::seconds(2));

    // A screenshot of the whole screen, or of a part of it, as a PNG file.
    bool screenshot(const std::filesystem::path &file);
    bool screenshot(const std::filesystem::path &file, ScreenRect area);
    // The pixels of a part of the screen (what of it lies on the screen).
    ScreenImage grab(ScreenRect area);
    // The whole screen (the root window).
    ScreenRect screen();
    // The RGB colour of one pixel of the screen.
    unsigned pixel(ScreenPoint at);

    // The title of the window a click at this place reaches, asked of the X server: the topmost shown
    // window there and, in a window manager's frame, the program's window it holds. Empty when the place
    // shows no titled window, or a frame whose window has gone (the window manager takes the frame away
    // only once it has seen the window go, and until then the frame takes the clicks there).
    std::string windowTitleAt(ScreenPoint at);
    // The title of the window the window manager says is active (_NET_ACTIVE_WINDOW).
    std::string activeWindowTitle();
    // The titles of every window the window manager manages (_NET_CLIENT_LIST), of any program.
    std::vector<std::string> windowTitles();
    // What the window manager lets the user do with the managed window of this title (the newest of them)
    // (_NET_WM_ALLOWED_ACTIONS: "_NET_WM_ACTION_MINIMIZE"...); empty when no such window is managed.
    std::vector<std::string> allowedActions(const std::string &title);
    // The functions the window of this title (the newest) offers the window manager in its Motif hints
    // (bit 0 all but those named, 1 resize, 2 move, 3 minimise, 4 maximise, 5 close); empty when it names
    // none. Window managers that draw the buttons from these take them as they stand; openbox keeps its
    // minimise button whatever they say.
    std::optional<long> motifFunctions(const std::string &title);
    // The kinds the window of this title (the newest) names itself in _NET_WM_WINDOW_TYPE
    // ("_NET_WM_WINDOW_TYPE_DIALOG"...), and the title of the window it is transient for (WM_TRANSIENT_FOR;
    // empty when none): what makes window managers give a dialog a dialog's frame.
    std::vector<std::string> windowTypes(const std::string &title);
    // The states the window manager keeps for the window of this title (the newest) in _NET_WM_STATE
    // ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"...).
    std::vector<std::string> windowStates(const std::string &title);
    std::string transientForTitle(const std::string &title);
    // Asks the window manager to close the window of this title (the newest), as a task bar's Close does
    // (_NET_CLOSE_WINDOW; the window manager sends the window WM_DELETE_WINDOW). False when no such window
    // is managed.
    bool closeWindow(const std::string &title);
    // The window of this title (the newest) with the frame the window manager draws around it, as the user
    // sees it.
    std::optional<ScreenRect> outerRect(const std::string &title);
    // The place of the icon a program (by its window class) shows in the system tray (an XEmbed tray
    // such as trayer); empty when none shows.
    std::optional<ScreenRect> trayIcon(const std::string &windowClass);
    // Whether a system tray (XEmbed) runs on the screen.
    bool trayRuns();

    // The session's default pause after an input, for the program to react.
    static void settle(std::chrono::milliseconds time = std::chrono::milliseconds(150));

private:
    // The names of the atoms a window property of the window of this title (the newest) lists.
    std::vector<std::string> atomNames(const std::string &title, const char *property);
    std::string titleOf(unsigned long window);
    std::optional<unsigned long> clientWindow(const std::string &title);
    bool windowManagerRuns() const;
    void startWindowManager();
    void flush();

    _XDisplay *display_ = nullptr;
    pid_t windowManager_ = -1;
};

} // namespace zandrel::test

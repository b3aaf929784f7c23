/*
 * Drives and inspects an X display for the real-input tests: input is faked through the XTEST
 * extension, and windows are found through the EWMH properties a window manager keeps on the root
 * and on each client window. The constructor keeps the display only when XTEST is present, and it
 * starts openbox when no live window manager is found. Input methods move the pointer first and
 * sleep briefly between steps so the program under test handles events in order. Lookups by title
 * resolve to the newest client window of that title, and screen reads use XGetImage on the root.
 */
#include "tests/support/x_session.h"

#include "tests/support/png_writer.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace zandrel::test {

namespace {

// Splits "ctrl+shift+a" into "ctrl", "shift" and "a". Each search starts one past the current
// part's start, so no part is empty: for "ctrl++" the plus at 4 separates, the next search starts
// at 6 and finds none, and "+" is left as the key.
std::vector<std::string> splitKeys(const std::string &keys)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        // "ctrl++" names the plus key itself.
        const std::size_t plus = keys.find('+', start + 1);
        if (plus == std::string::npos) {
            parts.push_back(keys.substr(start));
            return parts;
        }
        parts.push_back(keys.substr(start, plus - start));
        start = plus + 1;
    }
}

// Only these four names are modifiers; any other name gives NoSymbol.
KeySym modifierSym(const std::string &name)
{
    if (name == "ctrl")
        return XK_Control_L;
    if (name == "shift")
        return XK_Shift_L;
    if (name == "alt")
        return XK_Alt_L;
    if (name == "super")
        return XK_Super_L;
    return NoSymbol;
}

// A single character is its own keysym, as Latin-1 keysyms equal their codes: "a" is XK_a and "+"
// is XK_plus. Longer names such as "Return" or "F5" go through XStringToKeysym.
KeySym keySym(const std::string &name)
{
    if (name.size() == 1)
        return static_cast<unsigned char>(name[0]);
    return XStringToKeysym(name.c_str());
}

// Lets unique_ptr hand memory that Xlib returned back to XFree, skipping null.
struct XFreeDeleter {
    void operator()(void *data) const
    {
        if (data != nullptr)
            XFree(data);
    }
};

// Returning 0 lets the process go on after a failed request instead of ending.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XSession::XSession() : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        return;
    // The session reads the windows of other processes, which may go at any moment (a message box that
    // closes between the list of windows and the read of its title): such a read fails and is treated as
    // nothing found, instead of Xlib's default handler ending the test.
    XSetErrorHandler(ignoreXError);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Without XTEST no input can be faked, so the display is closed and display_ stays null; the
    // methods that check display_ then report nothing.
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
        return;
    }
    // A window manager already running is used as it is; otherwise one is started here and ended
    // by the destructor.
    if (!windowManagerRuns())
        startWindowManager();
}

XSession::~XSession()
{
    if (windowManager_ > 0) {
        kill(windowManager_, SIGTERM);
        int status = 0;
        // The blocking waitpid reaps the window manager before the display is closed.
        waitpid(windowManager_, &status, 0);
    }
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

// Counts top-level windows that bypass the window manager (override-redirect, as menus and
// tooltips do) and are viewable now; gives 0 when there is no display or the tree cannot be read.
int XSession::shownPopups()
{
    if (display_ == nullptr)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0)
        return 0;
    int shown = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, children[i], &attributes) != 0 && attributes.override_redirect &&
            attributes.map_state == IsViewable)
            ++shown;
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

bool XSession::windowManagerRuns() const
{
    if (display_ == nullptr)
        return false;
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    // The window a property names, or None. A window that is gone (an X error) names none.
    const auto named = [&](Window window) -> Window {
        // The sync before the handler swap flushes errors of earlier requests to the previous
        // handler, and the sync after it makes this request's error reach the quiet handler before
        // the previous one is restored.
        XSync(display_, False);
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        const int result = XGetWindowProperty(display_, window, check, 0, 1, False, XA_WINDOW, &type, &format,
                                              &count, &after, &data);
        XSync(display_, False);
        XSetErrorHandler(previous);
        std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
        // Exactly one window item is needed; anything else counts as None.
        return result == Success && count == 1 && data != nullptr ? *reinterpret_cast<Window *>(data) : None;
    };
    // A window manager that ended may leave the root's property behind: the window it names must still
    // exist and name itself.
    const Window child = named(DefaultRootWindow(display_));
    return child != None && named(child) == child;
}

void XSession::startWindowManager()
{
    char program[] = "openbox";
    char option[] = "--sm-disable";
    char *argv[] = {program, option, nullptr};
    // posix_spawnp searches PATH for openbox; if it cannot be started, windowManager_ is -1 and
    // the session goes on without a window manager.
    if (posix_spawnp(&windowManager_, program, nullptr, nullptr, argv, environ) != 0) {
        windowManager_ = -1;
        return;
    }
    // Waits up to 100 rounds of 50 ms, 5 seconds in all, for the manager to announce itself, and
    // goes on either way.
    for (int wait = 0; wait < 100 && !windowManagerRuns(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void XSession::flush()
{
    // XSync returns once the server has handled every request sent so far, so fake events are
    // queued there before the caller continues.
    XSync(display_, False);
}

void XSession::move(ScreenPoint at)
{
    // Screen -1 moves the pointer on the screen it is already on; coordinates are root
    // coordinates.
    XTestFakeMotionEvent(display_, -1, at.x, at.y, CurrentTime);
    flush();
}

void XSession::hover(ScreenPoint at)
{
    // Approaches from the left, 12, 8, 4 and then 0 pixels short, 40 ms apart, so the program
    // receives a run of motion events ending at the spot rather than a single jump.
    for (int offset : {12, 8, 4, 0}) {
        move({at.x - offset, at.y});
        settle(std::chrono::milliseconds(40));
    }
}

void XSession::click(ScreenPoint at, int button)
{
    move(at);
    // The pause gives the program time to take in the motion before the press arrives at the new
    // place.
    settle(std::chrono::milliseconds(60));
    // The release follows the press by 40 ms of the server's time, whatever becomes of this process
    // meanwhile: on a busy machine a pause here could stretch a click into a press held for half a second,
    // and a menu the press opened takes a release that late, off its items, for "nothing chosen".
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, 40);
    flush();
    settle(std::chrono::milliseconds(40));
}

// Builds a one-line description of the pointer for failure messages: its place, whether another
// client holds a pointer or keyboard grab, and where each fake motion actually landed. The test
// grabs are released at once, and the pointer is moved back to where it started.
std::string XSession::pointerState()
{
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int childX = 0;
    int childY = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &childX, &childY, &mask);
    // A grab of our own succeeds only while no other client holds one.
    const int pointer = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask,
                                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess)
        XUngrabPointer(display_, CurrentTime);
    const int keyboard = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                       GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess)
        XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    // Motions a little way off in each direction: a pointer frozen by a synchronous grab stays in place, one
    // confined to a window stops at its edge.
    std::string motions;
    for (const auto &[dx, dy] :
         {std::pair{3, 3}, std::pair{0, -60}, std::pair{0, 60}, std::pair{-60, 0}, std::pair{60, 0}}) {
        XTestFakeMotionEvent(display_, -1, x + dx, y + dy, CurrentTime);
        XSync(display_, False);
        // The pause gives the server and any grabbing client time before the position is read
        // back.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int movedX = 0;
        int movedY = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &movedX, &movedY, &childX,
                      &childY, &mask);
        motions += " (" + std::to_string(x + dx) + "," + std::to_string(y + dy) + ")->(" +
                   std::to_string(movedX) + "," + std::to_string(movedY) + ")";
    }
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    const auto held = [](int status) { return status == GrabSuccess ? "free" : "held by a client"; };
    return "pointer at " + std::to_string(x) + "," + std::to_string(y) + ", pointer grab " + held(pointer) +
           ", keyboard grab " + held(keyboard) + ", motions sent->made:" + motions;
}

// Unlike click, each release follows its press with no delay, and the two pairs are 30 ms apart.
void XSession::doubleClick(ScreenPoint at)
{
    move(at);
    settle(std::chrono::milliseconds(60));
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        flush();
        settle(std::chrono::milliseconds(30));
    }
}

void XSession::drag(ScreenPoint from, ScreenPoint to)
{
    move(from);
    settle(std::chrono::milliseconds(60));
    // The button goes down before any motion, so the program sees the press, then ten moves, then
    // the release at the end point.
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    flush();
    // Steps use integer division: from (0,0) to (100,50), step 3 moves to (30,15), and step 10
    // lands exactly on the end point.
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step) {
        settle(std::chrono::milliseconds(20));
        move({from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps});
    }
    settle(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    flush();
}

void XSession::key(const std::string &keys)
{
    const std::vector<std::string> parts = splitKeys(keys);
    std::vector<KeyCode> modifiers;
    // Every part but the last is a modifier. The modifiers go down in order, the key is pressed
    // and released, and the modifiers come up in reverse: "ctrl+shift+s" presses Control, Shift, s
    // and releases s, Shift, Control.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        modifiers.push_back(XKeysymToKeycode(display_, modifierSym(parts[i])));
    const KeyCode code = XKeysymToKeycode(display_, keySym(parts.back()));
    for (KeyCode modifier : modifiers)
        XTestFakeKeyEvent(display_, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(display_, *modifier, False, CurrentTime);
    flush();
}

void XSession::type(const std::string &text)
{
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    for (char c : text) {
        // Each byte is taken as a Latin-1 keysym, so text is typed one byte at a time.
        const KeySym sym = static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        // Shift is added when the key's level 0 symbol differs from the character: "A" maps to the
        // key whose unshifted symbol is "a", so it is typed with Shift held.
        const bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        if (shifted)
            XTestFakeKeyEvent(display_, shift, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display_, shift, False, CurrentTime);
        flush();
        settle(std::chrono::milliseconds(5));
    }
}

bool XSession::screenshot(const std::filesystem::path &file)
{
    return screenshot(file, screen());
}

bool XSession::screenshot(const std::filesystem::path &file, ScreenRect area)
{
    const ScreenImage image = grab(area);
    // An area wholly off the screen gives an empty image and no file.
    if (image.width <= 0 || image.height <= 0)
        return false;
    std::vector<unsigned char> rgb;
    rgb.reserve(image.pixels.size() * 3);
    // Each 0xRRGGBB value becomes red, green and blue bytes: 0x336699 gives 0x33, 0x66, 0x99.
    for (unsigned value : image.pixels) {
        rgb.push_back(static_cast<unsigned char>((value >> 16) & 0xff));
        rgb.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
        rgb.push_back(static_cast<unsigned char>(value & 0xff));
    }
    return writePng(file, image.width, image.height, rgb);
}

ScreenImage XSession::grab(ScreenRect area)
{
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root, &attributes);
    // Only the part of the area that lies on the screen.
    const int left = std::max(area.x, 0);
    const int top = std::max(area.y, 0);
    // On a 1024 by 768 screen, an area at x = -10 with width 50 gives left 0 and width min(40,
    // 1024) - 0 = 40.
    const int width = std::min(area.x + area.width, attributes.width) - left;
    const int height = std::min(area.y + area.height, attributes.height) - top;
    if (width <= 0 || height <= 0)
        return {};
    XImage *image = XGetImage(display_, root, left, top, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    ScreenImage grabbed;
    grabbed.width = width;
    grabbed.height = height;
    grabbed.pixels.reserve(static_cast<std::size_t>(width) * height);
    // Pixels are stored row by row, and only the low 24 bits of each value are kept.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grabbed.pixels.push_back(static_cast<unsigned>(XGetPixel(image, x, y) & 0xffffff));
    XDestroyImage(image);
    return grabbed;
}

ScreenRect XSession::screen()
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes);
    return {0, 0, attributes.width, attributes.height};
}

unsigned XSession::pixel(ScreenPoint at)
{
    // A failed read gives 0, the same value as a black pixel.
    XImage *image = XGetImage(display_, DefaultRootWindow(display_), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    const unsigned value = static_cast<unsigned>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return value;
}

std::string XSession::windowTitleAt(ScreenPoint at)
{
    // Down from the root, the topmost shown child that holds the place each time, to the deepest window
    // that carries a title (a frame's own windows carry none; the program's window within it does).
    Window window = DefaultRootWindow(display_);
    std::string title;
    // The descent stops after at most 8 levels.
    for (int depth = 0; depth < 8; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0)
            break;
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        Window under = None;
        // XQueryTree lists children from bottom to top, so counting down tries the topmost first.
        // Unmapped and InputOnly windows are skipped, and so are windows that have gone, since
        // their attribute read fails.
        for (unsigned i = count; i-- > 0 && under == None;) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || attributes.c_class != InputOutput)
                continue;
            int x = 0;
            int y = 0;
            Window child = None;
            XTranslateCoordinates(display_, DefaultRootWindow(display_), children[i], at.x, at.y, &x, &y,
                                  &child);
            // The point, translated into the child's coordinates, must fall inside the child's
            // width and height, borders not counted.
            if (x >= 0 && y >= 0 && x < attributes.width && y < attributes.height)
                under = children[i];
        }
        if (under == None)
            break;
        // A deeper titled window replaces an outer title; untitled levels keep the last title
        // found.
        if (const std::string named = titleOf(under); !named.empty())
            title = named;
        window = under;
    }
    return title;
}

std::string XSession::titleOf(unsigned long window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // Reads at most 1024 32-bit units, 4096 bytes; a missing property, or one of another type,
    // yields an empty string.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return {};
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    return std::string(reinterpret_cast<char *>(data), count);
}

namespace {

std::vector<Window> rootWindows(Display *display, const char *property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    // Reads a list of windows from a root property, up to 4096 items; the list is empty when the
    // property is missing.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0,
                           4096, False, XA_WINDOW, &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
        return {};
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    // Xlib hands format-32 data back as longs, the same size as Window.
    const auto *windows = reinterpret_cast<const Window *>(data);
    return std::vector<Window>(windows, windows + count);
}

} // namespace

// Asks the CLIPBOARD owner to convert its content to UTF8_STRING onto a property of a 1 by 1
// helper window, then polls for the SelectionNotify for up to patience. Returns nullopt when
// nothing owns the clipboard, no answer arrives in time, the owner refuses, or the data is not
// 8-bit.
std::optional<std::string> XSession::clipboardText(std::chrono::milliseconds patience)
{
    if (display_ == nullptr)
        return std::nullopt;
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom property = XInternAtom(display_, "ZANDREL_TEST_PASTE", False);
    if (XGetSelectionOwner(display_, clipboard) == None)
        return std::nullopt;
    // A window of our own for the owner to put the text on.
    const Window requestor = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display_, clipboard, utf8, property, requestor, CurrentTime);
    XFlush(display_);
    std::optional<std::string> text;
    const auto until = std::chrono::steady_clock::now() + patience;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
        XEvent event;
        // The check does not block; the 20 ms pauses let the deadline end the wait.
        if (!XCheckTypedWindowEvent(display_, requestor, SelectionNotify, &event)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        answered = true;
        // A property of None is the owner's refusal to convert.
        if (event.xselection.property == None)
            break;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        // Reads up to 1 << 20 32-bit units, 4 MiB, and deletes the property as it is read.
        if (XGetWindowProperty(display_, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && format == 8)
            text = std::string(reinterpret_cast<const char *>(data), count);
        if (data != nullptr)
            XFree(data);
    }
    // The helper window is destroyed whether or not an answer came.
    XDestroyWindow(display_, requestor);
    XFlush(display_);
    return text;
}

std::string XSession::activeWindowTitle()
{
    const std::vector<Window> active = rootWindows(display_, "_NET_ACTIVE_WINDOW");
    // The title is empty when no active window is published or the active window is None.
    return active.empty() || active.front() == None ? std::string() : titleOf(active.front());
}

std::vector<std::string> XSession::windowTitles()
{
    std::vector<std::string> titles;
    for (Window window : rootWindows(display_, "_NET_CLIENT_LIST"))
        titles.push_back(titleOf(window));
    return titles;
}

namespace {

// A window property of 32-bit items (atoms, cardinals), as longs.
std::vector<long> longsOf(Display *display, Window window, const char *property, Atom kind)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1024, False, kind,
                           &type, &format, &count, &after, &data) != Success ||
        data == nullptr)
        return {};
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    // Xlib delivers format-32 items as longs, so count items of long are read.
    const auto *items = reinterpret_cast<const long *>(data);
    return std::vector<long>(items, items + count);
}

} // namespace

std::optional<unsigned long> XSession::clientWindow(const std::string &title)
{
    // The newest of that title: a message box may share the main window's title.
    std::optional<unsigned long> found;
    for (Window window : rootWindows(display_, "_NET_CLIENT_LIST"))
        if (titleOf(window) == title)
            found = window;
    return found;
}

bool XSession::closeWindow(const std::string &title)
{
    const std::optional<unsigned long> window = clientWindow(title);
    if (!window)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = *window;
    event.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // asked for by a pager or task bar, on the user's behalf
    // The message goes to the root with the redirect masks, so the window manager receives it and
    // asks the client to close; true means the message was sent, not that the window closed.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    flush();
    return true;
}

std::vector<std::string> XSession::allowedActions(const std::string &title)
{
    return atomNames(title, "_NET_WM_ALLOWED_ACTIONS");
}

std::vector<std::string> XSession::windowTypes(const std::string &title)
{
    return atomNames(title, "_NET_WM_WINDOW_TYPE");
}

std::vector<std::string> XSession::windowStates(const std::string &title)
{
    return atomNames(title, "_NET_WM_STATE");
}

// Gives the names of the atoms in a client's atom-list property; the list is empty when no window
// has that title or the property is unset.
std::vector<std::string> XSession::atomNames(const std::string &title, const char *property)
{
    std::vector<std::string> names;
    const std::optional<unsigned long> window = clientWindow(title);
    if (!window)
        return names;
    for (long atom : longsOf(display_, *window, property, XA_ATOM)) {
        if (char *name = XGetAtomName(display_, static_cast<Atom>(atom))) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

std::string XSession::transientForTitle(const std::string &title)
{
    const std::optional<unsigned long> window = clientWindow(title);
    Window owner = None;
    // The title is empty when the window is missing, has no WM_TRANSIENT_FOR, or names no owner.
    if (!window || !XGetTransientForHint(display_, *window, &owner) || owner == None)
        return {};
    return titleOf(owner);
}

std::optional<long> XSession::motifFunctions(const std::string &title)
{
    const std::optional<unsigned long> window = clientWindow(title);
    if (!window)
        return std::nullopt;
    const Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    // Flags, functions, decorations, input mode, status; bit 0 of the flags: the functions are given.
    const std::vector<long> items = longsOf(display_, *window, "_MOTIF_WM_HINTS", hints);
    // Items {1, 36, ...} give 36; items {2, 0, ...} give nullopt, since bit 0 of the flags is
    // clear.
    if (items.size() < 2 || (items[0] & 1) == 0)
        return std::nullopt;
    return items[1];
}

std::optional<ScreenRect> XSession::outerRect(const std::string &title)
{
    const std::optional<unsigned long> window = clientWindow(title);
    XWindowAttributes attributes{};
    if (!window || !XGetWindowAttributes(display_, *window, &attributes))
        return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = None;
    // The client's origin in root coordinates.
    XTranslateCoordinates(display_, *window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    // Left, right, top, bottom: what the window manager draws around the client.
    std::vector<long> extents = longsOf(display_, *window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Missing extents count as 0, so without frame extents the rect is the client's own.
    extents.resize(4, 0);
    // A client at (100,80), 400 by 300, with extents 1, 1, 24, 1 gives (99,56), 402 by 325.
    return ScreenRect{x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                      attributes.width + static_cast<int>(extents[0] + extents[1]),
                      attributes.height + static_cast<int>(extents[2] + extents[3])};
}

bool XSession::trayRuns()
{
    // A system tray owns the selection _NET_SYSTEM_TRAY_S followed by the screen number, as the
    // system tray protocol names it.
    const Atom selection = XInternAtom(
        display_, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_))).c_str(), False);
    return XGetSelectionOwner(display_, selection) != None;
}

namespace {

// Gives the instance part (res_name) of WM_CLASS, or empty when it is unset; both strings that
// Xlib allocated are freed.
std::string classOf(Display *display, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return {};
    std::string name = hint.res_name != nullptr ? hint.res_name : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

// The windows below one window, depth first.
void descendants(Display *display, Window window, std::vector<Window> &found)
{
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        found.push_back(children[i]);
        // A child is appended, then everything below it, before its next sibling.
        descendants(display, children[i], found);
    }
    if (children != nullptr)
        XFree(children);
}

// An icon embedded in a tray sits inside a window of the tray program (one with a class of its own);
// a program's own windows sit in the window manager's frames (no class) right below the root.
bool embeddedInOtherProgram(Display *display, Window window, const std::string &windowClass)
{
    const Window rootWindow = DefaultRootWindow(display);
    Window current = window;
    while (true) {
        Window root = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return false;
        if (children != nullptr)
            XFree(children);
        // Reaching the root, or a window without a parent, means no other program's window holds
        // this one.
        if (parent == None || parent == rootWindow)
            return false;
        const std::string parentClass = classOf(display, parent);
        // Ancestors without a class, such as frames, or with the same class are passed over; the
        // first ancestor with another class decides.
        if (!parentClass.empty() && parentClass != windowClass)
            return true;
        current = parent;
    }
}

} // namespace

// Returns the root-coordinate rect of the first viewable window of that class, in depth-first
// order, that sits inside another program's window; returns nullopt when no tray owns the
// selection or no window qualifies.
std::optional<ScreenRect> XSession::trayIcon(const std::string &windowClass)
{
    const Atom selection = XInternAtom(
        display_, ("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display_))).c_str(), False);
    const Window tray = XGetSelectionOwner(display_, selection);
    if (tray == None)
        return std::nullopt;
    std::vector<Window> all;
    descendants(display_, DefaultRootWindow(display_), all);
    for (Window window : all) {
        if (classOf(display_, window) != windowClass)
            continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        if (!embeddedInOtherProgram(display_, window, windowClass))
            continue;
        const Window root = DefaultRootWindow(display_);
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child);
        return ScreenRect{x, y, attributes.width, attributes.height};
    }
    return std::nullopt;
}

void XSession::settle(std::chrono::milliseconds time)
{
    // Only this process sleeps; nothing is sent to the server.
    std::this_thread::sleep_for(time);
}

} // namespace zandrel::test

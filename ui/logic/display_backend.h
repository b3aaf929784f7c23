#pragma once
// Which display the program's windows go to. The mini ticker needs what only an X server gives a window:
// to stay above the others, to stay out of the task bars and to be put where it was left (a Wayland
// compositor offers none of these to an ordinary window). So on a Wayland session that also runs an X
// server for X programs (XWayland: DISPLAY is set beside WAYLAND_DISPLAY) the toolkit is asked for X11
// first. A user who chose the toolkit's backend (GDK_BACKEND) keeps that choice, and a Wayland session
// without an X server runs on Wayland.
#include <optional>
#include <string>

// The variables of the environment the choice depends on; nothing for a variable that is not set.
struct DisplayVariables {
    std::optional<std::string> gdkBackend;     // GDK_BACKEND
    std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
    std::optional<std::string> display;        // DISPLAY

    static DisplayVariables fromEnvironment();
};

// The toolkit's backends the program allows, in the order they are tried ("x11,wayland": X11 first,
// Wayland when the X server cannot be opened); empty when the toolkit makes its own choice.
std::string allowedDisplayBackends(const DisplayVariables &variables);

// How the windows are shown, for the log.
enum class DisplaySession { X11, XWayland, Wayland, Other };
DisplaySession displaySessionOf(bool onWayland, bool onX11, const DisplayVariables &variables);
const char *describeDisplaySession(DisplaySession session);

/*
 * Reads the three display variables from the environment, decides whether to ask the toolkit for
 * X11 before Wayland, and names the kind of session the windows ended up in for the log. A
 * variable that is set but empty counts as not set throughout.
 */
#include "ui/logic/display_backend.h"

#include <cstdlib>

namespace {

std::optional<std::string> environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool present(const std::optional<std::string> &value)
{
    return value && !value->empty();
}

} // namespace

DisplayVariables DisplayVariables::fromEnvironment()
{
    return {environmentValue("GDK_BACKEND"), environmentValue("WAYLAND_DISPLAY"),
            environmentValue("DISPLAY")};
}

std::string allowedDisplayBackends(const DisplayVariables &variables)
{
    // Example: GDK_BACKEND not set, WAYLAND_DISPLAY "wayland-0" and DISPLAY ":0" give
    // "x11,wayland". Setting GDK_BACKEND, or leaving either display variable missing or empty,
    // gives the empty list.
    if (present(variables.gdkBackend) || !present(variables.waylandDisplay) || !present(variables.display))
        return {};
    return "x11,wayland";
}

DisplaySession displaySessionOf(bool onWayland, bool onX11, const DisplayVariables &variables)
{
    if (onWayland)
        return DisplaySession::Wayland;
    if (onX11)
        return present(variables.waylandDisplay) ? DisplaySession::XWayland : DisplaySession::X11;
    return DisplaySession::Other;
}

const char *describeDisplaySession(DisplaySession session)
{
    switch (session) {
    case DisplaySession::X11:
        return "X11";
    case DisplaySession::XWayland:
        return "X11 (XWayland of a Wayland session)";
    case DisplaySession::Wayland:
        return "Wayland (windows keep no place and no window stays above others)";
    case DisplaySession::Other:
        break;
    }
    return "unknown";
}

/*
 * Tests the two display-backend helpers with hand-built DisplayVariables, whose three fields the
 * cases fill as GDK_BACKEND, WAYLAND_DISPLAY and DISPLAY in that order. allowedDisplayBackends is
 * expected to return "x11,wayland" only when the user set no backend and both a Wayland and an X
 * display are named, and an empty string otherwise; displaySessionOf names the session after the
 * display the toolkit opened.
 */
#include "ui/logic/display_backend.h"

#include <gtest/gtest.h>

namespace {

struct BackendCase {
    const char *name;
    DisplayVariables variables;
    std::string want;
};

TEST(DisplayBackend, XWaylandIsChosenOnlyWhereItRunsAndTheUserChoseNoBackend)
{
    // An empty string counts as unset for every variable, and the value of DISPLAY itself (":0" or
    // ":1") makes no difference.
    const BackendCase cases[] = {
        {"Wayland session with XWayland: X11 first", {std::nullopt, "wayland-0", ":0"}, "x11,wayland"},
        {"an empty GDK_BACKEND is no choice", {"", "wayland-0", ":1"}, "x11,wayland"},
        {"the user chose Wayland", {"wayland", "wayland-0", ":0"}, ""},
        {"the user chose X11", {"x11", "wayland-0", ":0"}, ""},
        {"Wayland without XWayland", {std::nullopt, "wayland-0", std::nullopt}, ""},
        {"Wayland with an empty DISPLAY", {std::nullopt, "wayland-0", ""}, ""},
        {"plain X11 session: the toolkit's own choice", {std::nullopt, std::nullopt, ":0"}, ""},
        {"X11 with an empty WAYLAND_DISPLAY", {std::nullopt, "", ":0"}, ""},
        {"no display at all", {}, ""},
    };
    for (const BackendCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allowedDisplayBackends(c.variables), c.want);
    }
}

TEST(DisplayBackend, TheSessionIsNamedAfterTheDisplayTheToolkitOpened)
{
    const DisplayVariables wayland{std::nullopt, "wayland-0", ":0"};
    const DisplayVariables x11{std::nullopt, std::nullopt, ":0"};
    // The first flag says a Wayland display was opened and the second an X one; an X display
    // opened while WAYLAND_DISPLAY is set counts as XWayland.
    EXPECT_EQ(displaySessionOf(false, true, wayland), DisplaySession::XWayland);
    EXPECT_EQ(displaySessionOf(true, false, wayland), DisplaySession::Wayland);
    EXPECT_EQ(displaySessionOf(false, true, x11), DisplaySession::X11);
    EXPECT_EQ(displaySessionOf(false, false, x11), DisplaySession::Other);
}

} // namespace

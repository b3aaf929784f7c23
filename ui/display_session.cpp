/*
 * Answers questions about the display backend the toolkit opened by checking wxGetDisplayInfo for
 * Wayland or X11, and lists the usable areas of the attached displays.
 */
#include "ui/display_session.h"

#include "platform/xdg_paths.h"

#include <glib.h>

#include <wx/display.h>
#include <wx/utils.h>

DisplaySession currentDisplaySession()
{
    const wxDisplayInfo info = wxGetDisplayInfo();
    // The session is derived from the backend type together with the display environment
    // variables.
    return displaySessionOf(info.type == wxDisplayWayland, info.type == wxDisplayX11,
                            DisplayVariables::fromEnvironment());
}

bool displayReportsPlaces()
{
    return wxGetDisplayInfo().type != wxDisplayWayland;
}

bool displayKeepsWindowsAbove()
{
    return wxGetDisplayInfo().type != wxDisplayWayland;
}

std::vector<DisplayArea> presentDisplayAreas()
{
    std::vector<DisplayArea> displays;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        // The client area excludes task bars and panels, unlike the display's full geometry.
        const wxRect area = wxDisplay(i).GetClientArea();
        displays.push_back({area.x, area.y, area.width, area.height});
    }
    return displays;
}

void useApplicationIdOnWayland()
{
    if (wxGetDisplayInfo().type == wxDisplayWayland)
        g_set_prgname(zandrel::platform::kApplicationId);
}

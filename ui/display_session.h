#pragma once
// The display session the toolkit opened: whether it reports and honours window places, and how it is
// named in the log.
#include "ui/logic/display_backend.h"
#include "ui/logic/frame_rect.h"

#include <vector>

DisplaySession currentDisplaySession();
// False on Wayland, where every window's place reads 0,0 and the place a window asks for is ignored.
bool displayReportsPlaces();
// The usable areas of the displays present now, the first display first.
std::vector<DisplayArea> presentDisplayAreas();
// False on Wayland, where no window can stay above all others or out of the task bars.
bool displayKeepsWindowsAbove();
// On Wayland the compositor finds a window's desktop entry by the window's application id, which the
// toolkit takes from the program's name: the windows made after this call carry the id the desktop entry
// is named after. X11 keeps the program's name, the class "zandrel3" the entry's StartupWMClass names.
void useApplicationIdOnWayland();

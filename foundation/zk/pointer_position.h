#pragma once
// Where the pointer is on the screen, asked only where the display has a pointer: a Wayland session
// without a seat (a headless compositor, a kiosk without a mouse) has none, and the toolkit's own question
// then ends the program.
#include <wx/gdicmn.h>

#include <optional>

std::optional<wxPoint> pointerOnScreen();

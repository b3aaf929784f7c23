#pragma once
// Where the mini ticker lands when the user moves or widens it: edges dropped close to the work area's
// edges stick to them, and the window never leaves the work area. Rectangles are in screen pixels.
#include "engine/ticker_settings.h"

// How close (in pixels, inclusive) an edge must come to the work area's edge to stick to it.
inline constexpr int kTickerSnapDistance = 10;

// A moved window keeps its size. The left edge sticks to the work area's left edge when within reach,
// else the right edge to its right edge; the same for top, then bottom. Then the window is pushed back
// inside: right of the left edge, then left of the right edge (so a window wider than the work area
// overhangs on the left), and the same for top and bottom.
WindowRect snapMovedTickerRect(const WindowRect &proposed, const WindowRect &workArea);

// A window widened or narrowed by its right edge keeps its left edge: the right edge sticks to the work
// area's right edge when within reach and never passes it, and the width never drops below minWidth.
WindowRect snapSizedTickerRect(const WindowRect &proposed, const WindowRect &workArea, int minWidth);

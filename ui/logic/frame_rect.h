#pragma once
// Where the main window opens: the rectangle stored in the preferences, moved and sized so that it lies
// on a display. A stored rectangle that is off every display is moved onto the first; one that is too
// small (or was stored with fewer than four numbers, which leaves right and bottom at 0) gets a default
// size; one larger than its display is shrunk to it.
#include "engine/ticker_settings.h"

#include <optional>
#include <vector>

// The usable area of one display, in screen pixels.
struct DisplayArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int kMinFrameWidth = 400;
inline constexpr int kMinFrameHeight = 300;
inline constexpr int kDefaultFrameWidth = 1000;
inline constexpr int kDefaultFrameHeight = 700;

// Nothing when no rectangle was stored (all four numbers 0) or there is no display: the window then
// takes its default place and size.
std::optional<WindowRect> fitFrameRect(const WindowRect &stored, const std::vector<DisplayArea> &displays);

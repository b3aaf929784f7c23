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

// The default place: the default size (shrunk to the display) centred on the first display; nothing when
// there is no display.
std::optional<WindowRect> defaultFrameRect(const std::vector<DisplayArea> &displays);

// When the window asked for its place and when the place it has may be stored. A window manager places a
// new window itself and the toolkit reports passing places (its own first guess, the manager's choice)
// before the window settles where it was asked to be. So the window asks for its place once more when the
// first move it is told of is not that place, and takes its place as settled (to be stored, and the
// panes laid out for the first time) only once the moves have stopped.
class FramePlacement {
public:
    FramePlacement() = default;
    explicit FramePlacement(std::optional<WindowRect> requested) : requested_(requested) {}

    // The window moved to rect: true when it should ask for the requested place again now (once).
    bool moved(const WindowRect &rect);
    // The window has not moved or changed size for a moment.
    void quiet() { settled_ = true; }
    bool settled() const { return settled_; }
    const std::optional<WindowRect> &requested() const { return requested_; }

private:
    std::optional<WindowRect> requested_;
    bool askedAgain_ = false;
    bool settled_ = false;
};

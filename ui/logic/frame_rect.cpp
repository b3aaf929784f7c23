/*
 * Fits a stored window rectangle onto the displays and tracks when the window's reported place may
 * be stored. fitFrameRect picks the display that shows most of the window, gives a too-small
 * rectangle the default size, shrinks it to that display and clamps it inside. FramePlacement is
 * told of each move and of the quiet moment, and asks for the place again at most once.
 */
#include "ui/logic/frame_rect.h"

#include <algorithm>

namespace {

// The area of the intersection, 0 when there is none.
long long overlap(const WindowRect &rect, const DisplayArea &display)
{
    // The values are widened to long long so that x + width and the area product cannot overflow
    // an int.
    const long long left = std::max<long long>(rect.left, display.x);
    const long long top = std::max<long long>(rect.top, display.y);
    const long long right =
        std::min<long long>(rect.right, static_cast<long long>(display.x) + display.width);
    const long long bottom =
        std::min<long long>(rect.bottom, static_cast<long long>(display.y) + display.height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

} // namespace

std::optional<WindowRect> fitFrameRect(const WindowRect &stored, const std::vector<DisplayArea> &displays)
{
    if (stored == WindowRect{} || displays.empty())
        return std::nullopt;
    long long width = static_cast<long long>(stored.right) - stored.left;
    long long height = static_cast<long long>(stored.bottom) - stored.top;
    const bool tooSmall = width < kMinFrameWidth || height < kMinFrameHeight;

    // The display that shows most of the window, else the first.
    const DisplayArea *display = &displays.front();
    long long best = 0;
    for (const DisplayArea &candidate : displays) {
        // A too-small rectangle is measured against no display, so it stays on the first one.
        const long long shown = tooSmall ? 0 : overlap(stored, candidate);
        if (shown > best) {
            best = shown;
            display = &candidate;
        }
    }
    if (tooSmall) {
        width = kDefaultFrameWidth;
        height = kDefaultFrameHeight;
    }
    width = std::min<long long>(width, display->width);
    height = std::min<long long>(height, display->height);

    long long left = stored.left;
    long long top = stored.top;
    // Example: a stored 5000,5000 to 5800,5600 on one display at 0,0 of 1920x1080 overlaps
    // nothing, so the 800x600 window is centred at 560,240. A too-small rectangle is not centred;
    // it keeps its stored corner, clamped.
    if (best == 0 && !tooSmall) {
        // Off every display: centred on the first.
        left = display->x + (display->width - width) / 2;
        top = display->y + (display->height - height) / 2;
    }
    // The clamp keeps the whole rectangle on the display; after the shrink above, the upper bound
    // is never below the lower one.
    left = std::clamp<long long>(left, display->x, display->x + display->width - width);
    top = std::clamp<long long>(top, display->y, display->y + display->height - height);
    return WindowRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::int32_t>(left + width), static_cast<std::int32_t>(top + height)};
}

std::optional<WindowRect> defaultFrameRect(const std::vector<DisplayArea> &displays)
{
    if (displays.empty())
        return std::nullopt;
    const DisplayArea &display = displays.front();
    const int width = std::min(kDefaultFrameWidth, display.width);
    const int height = std::min(kDefaultFrameHeight, display.height);
    const int left = display.x + (display.width - width) / 2;
    const int top = display.y + (display.height - height) / 2;
    return WindowRect{left, top, left + width, top + height};
}

bool FramePlacement::moved(const WindowRect &rect)
{
    // Answers true at most once, only when a place was requested and only before the window
    // settled.
    if (!requested_ || askedAgain_ || settled_)
        return false;
    askedAgain_ = true;
    return rect.left != requested_->left || rect.top != requested_->top;
}

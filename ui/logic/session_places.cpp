/*
 * Chooses the rectangle to store when a window closes. Where the session reports places, it is the
 * shown one. Elsewhere it is the shown size at the stored corner, or centred on the first display
 * when nothing was stored.
 */
#include "ui/logic/session_places.h"

#include <algorithm>
#include <cstdint>

WindowRect placeToStore(const WindowRect &shown, const WindowRect &stored, bool sessionReportsPlaces,
                        const std::vector<DisplayArea> &displays)
{
    if (sessionReportsPlaces)
        return shown;
    const long long width = std::max(0LL, static_cast<long long>(shown.right) - shown.left);
    const long long height = std::max(0LL, static_cast<long long>(shown.bottom) - shown.top);
    long long left = stored.left;
    long long top = stored.top;
    if (stored == WindowRect{}) {
        if (displays.empty())
            return stored;
        const DisplayArea &display = displays.front();
        // An 800-pixel-wide window on a 1920-pixel display at x 0 gets left 0 + 1120 / 2 = 560.
        left = display.x + std::max(0LL, display.width - width) / 2;
        top = display.y + std::max(0LL, display.height - height) / 2;
    }
    const auto clamp = [](long long value) {
        // The sums are in 64 bits; each edge is clamped back to the 32-bit range.
        return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    };
    return {clamp(left), clamp(top), clamp(left + width), clamp(top + height)};
}

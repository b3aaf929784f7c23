/*
 * Snaps the ticker's rectangle: a move runs one routine per axis, horizontal first, then vertical,
 * and a resize touches only the right edge.
 */
#include "ui/logic/ticker_snap.h"

#include <cstdlib>

namespace {

bool within(std::int32_t a, std::int32_t b)
{
    // Widened to long long so the difference of two extreme coordinates cannot overflow; with a
    // reach of 10, edges at 100 and 110 stick, 100 and 111 do not.
    return std::abs(static_cast<long long>(a) - b) <= kTickerSnapDistance;
}

// Snaps one axis of a moved window: [low, high) against [areaLow, areaHigh).
void snapAxis(std::int32_t &low, std::int32_t &high, std::int32_t areaLow, std::int32_t areaHigh)
{
    const std::int32_t size = high - low;
    if (within(low, areaLow))
        low = areaLow;
    else if (within(high, areaHigh))
        low = areaHigh - size;
    // With a window wider than the area, say size 150 in 0..100, this check sets low to 0 and the
    // next one to -50, so the left edge overhangs.
    if (low < areaLow)
        low = areaLow;
    if (low + size > areaHigh)
        low = areaHigh - size;
    high = low + size;
}

} // namespace

WindowRect snapMovedTickerRect(const WindowRect &proposed, const WindowRect &workArea)
{
    WindowRect rect = proposed;
    snapAxis(rect.left, rect.right, workArea.left, workArea.right);
    snapAxis(rect.top, rect.bottom, workArea.top, workArea.bottom);
    return rect;
}

WindowRect snapSizedTickerRect(const WindowRect &proposed, const WindowRect &workArea, int minWidth)
{
    WindowRect rect = proposed;
    if (within(rect.right, workArea.right) || rect.right > workArea.right)
        rect.right = workArea.right;
    if (rect.right - rect.left < minWidth)
        rect.right = rect.left + minWidth;
    return rect;
}

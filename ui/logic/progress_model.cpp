/*
 * Plain computations behind the Please Wait dialog. percent scales the position against the total.
 * progressTextId maps a kind of work to a string id. progressDialogOrigin centres the box over the
 * window, or over the screen area, and then clamps it into the area.
 */
#include "ui/logic/progress_model.h"

#include "ui/res/string_table.h"

#include <algorithm>
#include <cstdint>

int ProgressModel::percent() const
{
    if (total_ == 0)
        return 0;
    // 64 bits: position × 100 overflows 32 bits from 42 949 673 steps on.
    const std::uint64_t percent = std::uint64_t{position_} * 100u / total_;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100u));
}

int progressTextId(int kind)
{
    switch (kind) {
    case 0:
        return kStrLoadingLibrary;
    case 1:
        return kStrUpgradingData;
    default:
        return kStrPleaseWaitDots;
    }
}

CentredOrigin centredOrigin(int windowX, int windowY, int windowWidth, int windowHeight, int boxWidth,
                            int boxHeight)
{
    // Integer division rounds toward zero: a window at x 0 that is 101 wide and a box 50 wide give
    // x 25.
    return {windowX + (windowWidth - boxWidth) / 2, windowY + (windowHeight - boxHeight) / 2};
}

CentredOrigin progressDialogOrigin(const ScreenBox &window, int boxWidth, int boxHeight,
                                   const ScreenBox &area)
{
    const bool windowLaidOut = window.width >= boxWidth && window.height >= boxHeight;
    const ScreenBox &over = windowLaidOut ? window : area;
    CentredOrigin origin = centredOrigin(over.x, over.y, over.width, over.height, boxWidth, boxHeight);
    // Within the area; a dialog larger than the area keeps its top-left corner in it.
    origin.x = std::max(area.x, std::min(origin.x, area.x + area.width - boxWidth));
    origin.y = std::max(area.y, std::min(origin.y, area.y + area.height - boxHeight));
    return origin;
}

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
    return {windowX + (windowWidth - boxWidth) / 2, windowY + (windowHeight - boxHeight) / 2};
}

/*
 * Lays out one row of tool bar items from a list of commands, where 0 marks a separator, and
 * answers questions about that row: where each item and its image sit, which strip image a button
 * uses, and which button lies under a point. The constructor computes every rectangle once, in
 * command order, so rects_ and commands_ share indices and the later queries only read them.
 * ToolBarPress follows one mouse press from down through move to up or cancel. toolBarImageSize
 * picks an icon size from the text height.
 */
#include "foundation/tool_bar_layout.h"

#include "foundation/image_blend.h"

#include <algorithm>
#include <array>
#include <cstdlib>

ToolBarLayout::ToolBarLayout(std::span<const int> commands, int imageWidth, int imageHeight)
    : commands_(commands.begin(), commands.end()), imageWidth_(imageWidth), imageHeight_(imageHeight)
{
    // With 24-pixel images a button is 31 wide and 30 high; a separator is 8 wide and as high as a
    // button.
    const int buttonWidth = imageWidth + kButtonExtraWidth;
    const int buttonHeight = imageHeight + kButtonExtraHeight;
    int x = kBorder;
    for (const int command : commands_) {
        const int itemWidth = command == 0 ? kSeparatorWidth : buttonWidth;
        rects_.push_back({x, kBorder, itemWidth, buttonHeight});
        x += itemWidth;
    }
    // Commands {1, 0, 2} with 24-pixel images put x at 2, 33, 41 and 72, so the bar is 74 wide and
    // 34 high.
    width_ = x + kBorder;
    height_ = buttonHeight + 2 * kBorder;
}

int ToolBarLayout::indexOf(int command) const
{
    if (command == 0)
        return -1;
    const auto it = std::ranges::find(commands_, command);
    return it == commands_.end() ? -1 : static_cast<int>(it - commands_.begin());
}

int ToolBarLayout::imageIndex(int index) const
{
    if (isSeparator(index))
        return -1;
    // For {1, 0, 2} the two buttons get images 0 and 1. An index out of range throws from the at()
    // in isSeparator before the count runs.
    return static_cast<int>(std::count_if(commands_.begin(), commands_.begin() + index,
                                          [](int command) { return command != 0; }));
}

int ToolBarLayout::imageCount() const
{
    return static_cast<int>(std::ranges::count_if(commands_, [](int command) { return command != 0; }));
}

ToolBarRect ToolBarLayout::imageRect(int index) const
{
    const ToolBarRect item = rects_.at(index);
    // A 31-by-30 button at (2, 2) with a 24-pixel image gives offsets of 3 and 3, so the image
    // sits at (5, 5).
    return {item.x + (item.width - imageWidth_) / 2, item.y + (item.height - imageHeight_) / 2, imageWidth_,
            imageHeight_};
}

int ToolBarLayout::hitTest(int x, int y) const
{
    for (int index = 0; index < count(); ++index) {
        // Separators are skipped, so a click on one gives -1.
        if (!isSeparator(index) && rects_[index].contains(x, y))
            return index;
    }
    return -1;
}

unsigned toolDrawState(bool exists, bool enabled, bool pressed)
{
    if (!exists)
        return kImageStateNormal;
    if (!enabled)
        return kImageStateDisabled;
    return pressed ? kImageStatePressed : kImageStateNormal;
}

void ToolBarPress::down(int index, bool enabled)
{
    // A press on no button, or on a disabled one, tracks nothing, so move and up do nothing until
    // the next down.
    tracking_ = index >= 0 && enabled ? index : -1;
    over_ = tracking_ >= 0;
}

void ToolBarPress::move(int index)
{
    // Only over_ changes: the pointer can leave the button and come back, and it shows as pressed
    // again.
    if (tracking_ >= 0)
        over_ = index == tracking_;
}

int ToolBarPress::up(int index)
{
    const int fired = tracking_ >= 0 && index == tracking_ ? tracking_ : -1;
    // The press ends whether or not it fires.
    cancel();
    return fired;
}

void ToolBarPress::cancel()
{
    tracking_ = -1;
    over_ = false;
}

int toolBarImageSize(int textHeight)
{
    // A height of zero or less falls back to the design size.
    if (textHeight <= 0)
        return kToolBarDesignImageSize;
    constexpr std::array<int, 5> kSizes{16, 24, 32, 48, 64};
    // Compared in units of a 1/kToolBarDesignTextHeight pixel, so no rounding comes in.
    const long wanted = static_cast<long>(kToolBarDesignImageSize) * textHeight;
    int best = kSizes.front();
    for (const int size : kSizes) {
        const long distance = std::labs(static_cast<long>(size) * kToolBarDesignTextHeight - wanted);
        const long bestDistance = std::labs(static_cast<long>(best) * kToolBarDesignTextHeight - wanted);
        // A tie goes to the larger size: text between two sizes is better matched by the larger image.
        if (distance <= bestDistance)
            best = size;
    }
    return best;
}

/*
 * Checks the arithmetic of a tool bar that is drawn and handled without native controls.
 * ToolBarLayout takes command ids, where 0 is a separator, and an image size. It places buttons
 * and separators in one row inside a 2-pixel border, numbers the images of buttons only, centres
 * each image and finds the button under a point. toolDrawState picks an image state, and
 * ToolBarPress follows a press from down to up so that a command runs only on a matching release.
 * toolBarImageSize picks the image size from the text height.
 */
#include "foundation/tool_bar_layout.h"

#include "foundation/image_blend.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The main tool bar: Stop, a separator, Update.
constexpr std::array<int, 3> kMain{32797, 0, 32812};
// The headline pane's: four buttons.
constexpr std::array<int, 4> kHeadlines{32816, 32854, 32815, 32856};

TEST(ToolBarLayout, ButtonsAndSeparatorsSitSideBySideInsideTheBorder)
{
    // With 24x24 images a button is 31 wide and 30 high, and a separator 8 wide. So the items
    // start at x = 2, 33 and 41, the width is 41 + 31 + 2 = 74, and the height is 2 + 30 + 2 = 34.
    const ToolBarLayout layout(kMain, 24, 24);
    ASSERT_EQ(layout.count(), 3);
    EXPECT_EQ(layout.itemRect(0), (ToolBarRect{2, 2, 31, 30}));
    EXPECT_EQ(layout.itemRect(1), (ToolBarRect{33, 2, 8, 30}));
    EXPECT_EQ(layout.itemRect(2), (ToolBarRect{41, 2, 31, 30}));
    EXPECT_EQ(layout.width(), 74);
    EXPECT_EQ(layout.height(), 34);

    const ToolBarLayout headlines(kHeadlines, 24, 24);
    EXPECT_EQ(headlines.itemRect(3), (ToolBarRect{2 + 3 * 31, 2, 31, 30}));
    EXPECT_EQ(headlines.width(), 2 + 4 * 31 + 2);

    // With no items only the border remains, 2 + 2 = 4 wide, and no point hits anything.
    const ToolBarLayout empty(std::span<const int>{}, 24, 24);
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.width(), 4);
    EXPECT_EQ(empty.hitTest(2, 2), -1);
}

TEST(ToolBarLayout, ImagesCountButtonsOnlySoTheButtonAfterTheSeparatorDrawsImageOne)
{
    const ToolBarLayout main(kMain, 24, 24);
    EXPECT_EQ(main.imageIndex(0), 0);
    EXPECT_EQ(main.imageIndex(1), -1);
    EXPECT_EQ(main.imageIndex(2), 1);
    EXPECT_EQ(main.imageCount(), 2);

    // More separators than the program's tables use still pick the right images.
    constexpr std::array<int, 6> spaced{0, 1, 0, 0, 2, 3};
    // Index 0 is a separator, 1 the first button (image 0), 2 and 3 separators, 4 image 1 and 5
    // image 2.
    const ToolBarLayout layout(spaced, 16, 16);
    EXPECT_EQ(layout.imageIndex(1), 0);
    EXPECT_EQ(layout.imageIndex(4), 1);
    EXPECT_EQ(layout.imageIndex(5), 2);
    EXPECT_EQ(layout.imageCount(), 3);

    EXPECT_EQ(main.indexOf(32812), 2);
    EXPECT_EQ(main.indexOf(32797), 0);
    // Separators carry id 0 but are not found by it; an id that is not on the bar, such as 1, is
    // not found either.
    EXPECT_EQ(main.indexOf(0), -1) << "a separator has no command";
    EXPECT_EQ(main.indexOf(1), -1);
}

TEST(ToolBarLayout, ImageIsCentredWithOffsetsTruncated)
{
    const ToolBarLayout layout(kMain, 24, 24);
    EXPECT_EQ(layout.imageRect(0), (ToolBarRect{5, 5, 24, 24})); // (31 - 24) / 2 = 3, (30 - 24) / 2 = 3
    EXPECT_EQ(layout.imageRect(2), (ToolBarRect{44, 5, 24, 24}));
    // The buttons grow with the image: 15 + 7 = 22 and 17 + 6 = 23. So both offsets are (22 - 15)
    // / 2 = 3 and (23 - 17) / 2 = 3 after truncation.
    const ToolBarLayout odd(kMain, 15, 17); // 22 x 23 buttons
    EXPECT_EQ(odd.imageRect(0), (ToolBarRect{2 + 3, 2 + 3, 15, 17}));
}

TEST(ToolBarLayout, HitTestFindsButtonsButNeverSeparatorsOrTheBorder)
{
    const ToolBarLayout layout(kMain, 24, 24);
    // Button 0 spans x 2 to 32 and y 2 to 31. The separator spans x 33 to 40, button 2 spans x 41
    // to 71, and x 1, x 72, y 1 and y 32 lie in the border.
    const struct {
        int x, y, expected;
    } cases[] = {
        {2, 2, 0},   {32, 31, 0},  {33, 10, -1}, {40, 10, -1}, {41, 10, 2},
        {71, 31, 2}, {72, 10, -1}, {1, 10, -1},  {10, 1, -1},  {10, 32, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout.hitTest(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ToolBarLayout, DrawStateIsDisabledBeforePressed)
{
    // A false second argument gives the disabled state whatever the third is; the pressed state
    // needs all three true, and everything else is normal.
    EXPECT_EQ(toolDrawState(false, true, true), kImageStateNormal);
    EXPECT_EQ(toolDrawState(true, true, false), kImageStateNormal);
    EXPECT_EQ(toolDrawState(true, true, true), kImageStatePressed);
    EXPECT_EQ(toolDrawState(true, false, false), kImageStateDisabled);
    EXPECT_EQ(toolDrawState(true, false, true), kImageStateDisabled);
}

TEST(ToolBarPress, CommandRunsOnlyWhenReleasedOverTheButtonThatWentDown)
{
    ToolBarPress press;
    // The second argument says whether the button may go down; the held button is reported only
    // while the pointer is over it.
    press.down(2, true);
    EXPECT_EQ(press.pressedIndex(), 2);
    press.move(0);
    EXPECT_EQ(press.pressedIndex(), -1) << "the pointer left: the button pops up while held";
    EXPECT_TRUE(press.tracking());
    press.move(2);
    EXPECT_EQ(press.pressedIndex(), 2);
    // up returns the index only when the release is over the button that went down, and it ends
    // the tracking.
    EXPECT_EQ(press.up(2), 2);
    EXPECT_FALSE(press.tracking());

    press.down(2, true);
    EXPECT_EQ(press.up(0), -1) << "released over another button";
    press.down(2, false);
    EXPECT_EQ(press.pressedIndex(), -1) << "a disabled button never goes down";
    EXPECT_EQ(press.up(2), -1);
    // A press at -1, no button, and a cancelled press both give -1 on release.
    press.down(-1, true);
    EXPECT_EQ(press.up(-1), -1);
    press.down(0, true);
    press.cancel();
    EXPECT_EQ(press.up(0), -1);
}

} // namespace

TEST(ToolBarImageSize, FollowsTheTextHeightInTheUsualIconSizes)
{
    struct Case {
        int textHeight;
        int imageSize;
    };
    // The design's 16-pixel text keeps the 24-pixel images; 1.5x text (24 pixels) gets 32, double text 48.
    // Heights between two sizes go to the nearer one; no text height gives the design
    // size, and nothing goes past the largest size.
    const Case cases[] = {{16, 24}, {15, 24}, {18, 24},  {17, 24}, {19, 32}, {12, 16},
                          {13, 16}, {14, 24}, {24, 32},  {26, 32}, {27, 48}, {32, 48},
                          {40, 64}, {64, 64}, {200, 64}, {1, 16},  {0, 24},  {-5, 24}};
    for (const Case &c : cases)
        EXPECT_EQ(toolBarImageSize(c.textHeight), c.imageSize) << c.textHeight;
}

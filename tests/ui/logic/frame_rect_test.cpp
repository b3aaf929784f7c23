/*
 * Tests fitting a stored frame rectangle onto the current displays. WindowRect holds left, top,
 * right and bottom, while DisplayArea holds x, y, width and height, so the second display here
 * spans x 1280 to 3200. fitFrameRect keeps a rectangle that lies on a display, moves or shrinks
 * one that does not, and gives nullopt when nothing is stored; defaultFrameRect and FramePlacement
 * cover the default place and asking the window manager once more.
 */
#include "ui/logic/frame_rect.h"

#include <gtest/gtest.h>

namespace {

struct RectCase {
    const char *name;
    WindowRect stored;
    std::optional<WindowRect> want;
};

TEST(FrameRect, StoredRectanglesAreMovedAndSizedOntoADisplay)
{
    const std::vector<DisplayArea> displays{{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    // Partly off: the 800x600 rectangle overlaps the first display by 380x224 and the second by
    // 420x280, so it goes to the second with its bottom pulled up to 1080. Too small or without
    // right and bottom: the default 1000x700 from the stored top-left, moved left to end at 1280.
    // Larger than all: it covers the second display most and takes its full 1920x1080.
    const RectCase cases[] = {
        {"nothing stored: default place", {0, 0, 0, 0}, std::nullopt},
        {"inside the first display: kept", {100, 50, 1100, 750}, WindowRect{100, 50, 1100, 750}},
        {"on the second display: kept", {1400, 100, 2400, 900}, WindowRect{1400, 100, 2400, 900}},
        {"off every display: centred on the first",
         {5000, 5000, 5800, 5600},
         WindowRect{240, 212, 1040, 812}},
        {"partly off: pulled onto the display that shows most of it",
         {900, 800, 1700, 1400},
         WindowRect{1280, 480, 2080, 1080}},
        {"partly off the right edge of the last display",
         {2800, 100, 3600, 700},
         WindowRect{2400, 100, 3200, 700}},
        {"too small: default size", {100, 100, 150, 130}, WindowRect{100, 100, 1100, 800}},
        {"fewer than four numbers (right, bottom 0)", {300, 200, 0, 0}, WindowRect{280, 200, 1280, 900}},
        {"larger than every display: shrunk to the one it covers most",
         {-50, -50, 3000, 3000},
         WindowRect{1280, 0, 3200, 1080}},
    };
    for (const RectCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitFrameRect(c.stored, displays), c.want);
    }
}

TEST(FrameRect, WithoutDisplaysNothingIsMoved)
{
    EXPECT_EQ(fitFrameRect({100, 50, 1100, 750}, {}), std::nullopt);
}

} // namespace

TEST(FrameRect, TheDefaultPlaceIsCentredOnTheFirstDisplay)
{
    // 1000x700 centred on 1280x1024 starts at (140, 162); on an 800x600 display the size shrinks
    // to the display itself.
    EXPECT_EQ(defaultFrameRect({{0, 0, 1280, 1024}, {1280, 0, 800, 600}}), (WindowRect{140, 162, 1140, 862}));
    EXPECT_EQ(defaultFrameRect({{100, 50, 800, 600}}), (WindowRect{100, 50, 900, 650}));
    EXPECT_FALSE(defaultFrameRect({}).has_value());
}

TEST(FramePlacement, AsksAgainOnceWhenTheFirstMoveIsElsewhere)
{
    // moved returns true once, for a first position that differs from the wanted one, as the sign
    // to ask for the wanted place again; later moves, an honoured first move, no wanted place and
    // any move after quiet() return false.
    const WindowRect wanted{150, 90, 1150, 790};
    FramePlacement placed(wanted);
    EXPECT_FALSE(placed.settled());
    EXPECT_TRUE(placed.moved({0, 0, 4, 26})) << "the toolkit's first guess: ask again";
    EXPECT_FALSE(placed.moved({280, 324, 1280, 1024})) << "only once";
    placed.quiet();
    EXPECT_TRUE(placed.settled());

    FramePlacement honoured(wanted);
    EXPECT_FALSE(honoured.moved(wanted)) << "the manager put it where it was asked";
    FramePlacement nothingAsked(std::nullopt);
    EXPECT_FALSE(nothingAsked.moved({0, 0, 10, 10}));
    FramePlacement settledFirst(wanted);
    settledFirst.quiet();
    EXPECT_FALSE(settledFirst.moved({0, 0, 4, 26})) << "a move by the user once settled is the user's";
}

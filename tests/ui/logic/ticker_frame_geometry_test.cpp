/*
 * Checks how TickerFrameGeometry maps a point to a zone of the ticker window, and the window
 * height and strip rectangle it derives from the text line height.
 */
#include "ui/logic/ticker_frame_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(TickerFrameGeometry, HitZonesOfAWindow)
{
    // A 300 x 26 window: a 16-pixel text line.
    constexpr int w = 300;
    constexpr int h = 26;
    // The cases trace these zones. The close box spans 4 to 11 on both axes, inside a move handle
    // over x 0 to 14. x 15 and x 295 are gaps. The strip covers x 16 to 294 and y 5 to 20. The
    // size grip takes x 296 onward at any height, and points outside the window are Nowhere.
    struct Case {
        int x, y;
        TickerHit hit;
    } const cases[] = {
        {4, 4, TickerHit::CloseBox},   {11, 11, TickerHit::CloseBox}, {12, 12, TickerHit::Move},
        {0, 0, TickerHit::Move},       {14, 20, TickerHit::Move},     {15, 10, TickerHit::Nowhere},
        {16, 5, TickerHit::Strip},     {294, 20, TickerHit::Strip},   {295, 10, TickerHit::Nowhere},
        {296, 0, TickerHit::Size},     {299, 25, TickerHit::Size},    {100, 4, TickerHit::Nowhere},
        {100, 21, TickerHit::Nowhere}, {300, 10, TickerHit::Nowhere}, {-1, 10, TickerHit::Nowhere},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TickerFrameGeometry::hitTest(c.x, c.y, w, h), c.hit) << c.x << "," << c.y;

    EXPECT_EQ(TickerFrameGeometry::windowHeight(16), h);
    // The height is 26 = 5 + 16 + 5. The strip's right and bottom lie one past its last pixels, so
    // x 294 and y 20 are still Strip.
    EXPECT_EQ(TickerFrameGeometry::strip(w, h), (StripRect{16, 5, 295, 21}));
}

} // namespace

/*
 * Classifies a point by testing the parts in a fixed order: the close box before the move strip,
 * and both side strips before the headline strip. Where two parts overlap, the point goes to the
 * part tested first.
 */
#include "ui/logic/ticker_frame_geometry.h"

TickerHit TickerFrameGeometry::hitTest(int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return TickerHit::Nowhere;
    if (kCloseBox.contains(x, y))
        return TickerHit::CloseBox;
    if (x < kMoveStripWidth)
        return TickerHit::Move;
    if (x >= width - kSizeStripWidth)
        return TickerHit::Size;
    if (strip(width, height).contains(x, y))
        return TickerHit::Strip;
    return TickerHit::Nowhere;
}

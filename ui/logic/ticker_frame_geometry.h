#pragma once
// The parts of the mini ticker's window, in window coordinates: a 15-pixel strip on the left with the
// close box and the gripper (dragging there moves the window), a 4-pixel strip on the right (dragging
// there changes the width), and between them, 5 pixels in from the top, right and bottom edges, the
// sunken strip where the headlines scroll. The height always follows the font: one text line and the
// 10 pixels of frame.
#include "ui/logic/ticker_strip_model.h"

enum class TickerHit { Nowhere, CloseBox, Move, Size, Strip };

struct TickerFrameGeometry {
    static constexpr int kMoveStripWidth = 15;
    static constexpr int kSizeStripWidth = 4;
    static constexpr int kStripLeft = 16;
    static constexpr int kFrame = 5;
    static constexpr int kMinWidth = 55;
    static constexpr StripRect kCloseBox{4, 4, 12, 12};

    // The window height for a text line of that height.
    static int windowHeight(int lineHeight) { return lineHeight + 2 * kFrame; }
    // Where the headlines scroll in a window of that size.
    static StripRect strip(int width, int height)
    {
        return {kStripLeft, kFrame, width - kFrame, height - kFrame};
    }
    // The gripper column under the close box.
    static StripRect gripper(int height) { return {4, 15, 12, height - kFrame}; }
    // What lies under a point of a window of that size.
    static TickerHit hitTest(int x, int y, int width, int height);
};

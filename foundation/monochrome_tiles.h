#pragma once
// Where tileMonochromeBitmap (foundation/zk/favicon_drawing.h) puts the copies of its pattern: rows and
// columns of whole patterns from the area's top-left corner, the last column and row cut to what is left
// of the area's width and height.
#include <vector>

struct MonochromeTile {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const MonochromeTile &) const = default;
};

// The tiles of a pattern of patternWidth x patternHeight over the area (x, y, width, height), row by row;
// none when the pattern or the area is empty.
std::vector<MonochromeTile> monochromeTiles(int x, int y, int width, int height, int patternWidth,
                                            int patternHeight);

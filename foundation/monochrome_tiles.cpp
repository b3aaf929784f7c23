/*
 * Splits an area into tiles the size of the pattern: whole copies laid out from the top-left
 * corner, plus a last column and a last row cut to what remains, listed row by row.
 */
#include "foundation/monochrome_tiles.h"

std::vector<MonochromeTile> monochromeTiles(int x, int y, int width, int height, int patternWidth,
                                            int patternHeight)
{
    std::vector<MonochromeTile> tiles;
    if (patternWidth <= 0 || patternHeight <= 0 || width <= 0 || height <= 0)
        return tiles;
    const int columns = width / patternWidth;
    const int rows = height / patternHeight;
    // For example, width 10 and pattern width 4 give 2 whole columns and lastWidth 2, so tiles
    // start at x, x + 4 and x + 8, and the last one is 2 wide.
    const int lastWidth = width - columns * patternWidth;
    const int lastHeight = height - rows * patternHeight;
    // Rows and columns 0 .. rows and 0 .. columns: the one past the whole patterns holds the remainder.
    for (int row = 0; row <= rows; ++row) {
        const int tileHeight = row < rows ? patternHeight : lastHeight;
        // An exact fit leaves a remainder of 0, so that extra row or column is skipped.
        if (tileHeight == 0)
            continue;
        for (int column = 0; column <= columns; ++column) {
            const int tileWidth = column < columns ? patternWidth : lastWidth;
            if (tileWidth == 0)
                continue;
            tiles.push_back({x + column * patternWidth, y + row * patternHeight, tileWidth, tileHeight});
        }
    }
    return tiles;
}

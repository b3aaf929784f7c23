/*
 * Checks that monochromeTiles covers an area with pattern-sized tiles listed a row at a time, cuts
 * the last column and row to what is left of the area, and gives no tiles when a side of the area
 * or the pattern is zero.
 */
#include "foundation/monochrome_tiles.h"

#include <gtest/gtest.h>

namespace {

TEST(MonochromeTiles, WholePatternsThenTheRemainderCutToTheArea)
{
    // A 3 x 3 pattern over 8 x 7 at (4, 15): two whole columns and one of 2, two whole rows and one of 1.
    const std::vector<MonochromeTile> tiles = monochromeTiles(4, 15, 8, 7, 3, 3);
    // 8 wide over a 3-wide pattern gives columns of 3, 3 and 2, and 7 high gives rows of 3, 3 and
    // 1, so 3 x 3 = 9 tiles; index 2 ends the first row and index 8 is the last corner.
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(tiles[0], (MonochromeTile{4, 15, 3, 3}));
    EXPECT_EQ(tiles[2], (MonochromeTile{10, 15, 2, 3}));
    EXPECT_EQ(tiles[8], (MonochromeTile{10, 21, 2, 1}));
    int covered = 0;
    for (const MonochromeTile &tile : tiles)
        covered += tile.width * tile.height;
    EXPECT_EQ(covered, 8 * 7) << "every pixel once";
}

TEST(MonochromeTiles, AnExactFitHasNoEmptyTilesAndAnEmptyPatternNone)
{
    struct Case {
        int width, height, patternWidth, patternHeight;
        std::size_t tiles;
    };
    // A 6 x 1 area still gets two tiles, each cut to one row, while a 2 x 2 area under a 3 x 3
    // pattern is one cut tile.
    for (const Case &c : {Case{6, 6, 3, 3, 4}, Case{2, 2, 3, 3, 1}, Case{6, 6, 0, 3, 0}, Case{6, 6, 3, 0, 0},
                          Case{0, 6, 3, 3, 0}, Case{6, 1, 3, 3, 2}})
        EXPECT_EQ(monochromeTiles(0, 0, c.width, c.height, c.patternWidth, c.patternHeight).size(), c.tiles)
            << c.width << "x" << c.height << " by " << c.patternWidth << "x" << c.patternHeight;
}

} // namespace

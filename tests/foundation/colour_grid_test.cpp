/*
 * Tests the colour popup's logic as pure functions on plain data. It covers the 40-entry colour
 * table and ColourRef packing, the selection chosen on opening, and keyboard moves over a grid of
 * 8-cell rows with an optional default box above and custom box below. It also covers pixel layout
 * and hit-testing, placement within a display's area, and ColourPopupState, which ties these
 * together into highlight changes and end colours. Most tests are tables of cases that one loop
 * checks, and no test shares state with another.
 */
#include "foundation/colour_grid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The four combinations of the two optional boxes that the case tables below run through.
constexpr ColourBoxes kBoth{true, true};
constexpr ColourBoxes kDefaultOnly{true, false};
constexpr ColourBoxes kCustomOnly{false, true};
constexpr ColourBoxes kNeither{false, false};
// Short names for the default-box and custom-box selection values, which keep the case tables
// narrow.
constexpr int D = kSelectDefaultBox;
constexpr int C = kSelectCustomBox;

TEST(ColourGrid, TableHoldsFortyNamedColoursInGridOrder)
{
    const auto &table = colourTable();
    EXPECT_EQ(table[0].name, "Black");
    EXPECT_EQ(table[9].colour, makeColourRef(255, 104, 32));
    EXPECT_EQ(table[9].name, "Orange");
    EXPECT_EQ(table[35].name, "Pale green ") << "the name ends with a blank";
    EXPECT_EQ(table[39].colour, makeColourRef(255, 255, 255));
    // A set of all 40 colours must hold 40 entries, so no colour repeats and findColourCell has a
    // single answer for each.
    std::set<ColourRef> distinct;
    for (const auto &entry : table)
        distinct.insert(entry.colour);
    EXPECT_EQ(distinct.size(), 40u);
    // Cell 8 is the first cell of the second row, and a colour missing from the table gives -1.
    EXPECT_EQ(findColourCell(makeColourRef(139, 0, 0)), 8);
    EXPECT_EQ(findColourCell(makeColourRef(1, 2, 3)), -1);
    EXPECT_EQ(colourRed(makeColourRef(10, 20, 30)), 10);
    EXPECT_EQ(colourGreen(makeColourRef(10, 20, 30)), 20);
    EXPECT_EQ(colourBlue(makeColourRef(10, 20, 30)), 30);
    // Red goes in the lowest byte and blue in the third: 0x12, 0x34, 0x56 packs to 0x563412.
    EXPECT_EQ(makeColourRef(0x12, 0x34, 0x56), 0x563412u);
}

TEST(ColourGrid, InitialSelection)
{
    // A table colour picks its cell whatever the boxes, as red does with cell 16. kClrDefault
    // picks the default box, and a colour outside the table picks the custom box; each falls to
    // kSelectNone when its box is hidden.
    const struct {
        ColourRef colour;
        ColourBoxes boxes;
        int expected;
    } cases[] = {
        {kClrDefault, kBoth, D},
        {kClrDefault, kCustomOnly, C}, // no default box: not in the table either
        {kClrDefault, kNeither, kSelectNone},
        {makeColourRef(255, 0, 0), kBoth, 16},
        {makeColourRef(255, 0, 0), kNeither, 16},
        {makeColourRef(1, 2, 3), kBoth, C},
        {makeColourRef(1, 2, 3), kDefaultOnly, kSelectNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(initialColourSelection(c.colour, c.boxes), c.expected) << std::hex << c.colour;
}

// One key press: the selection before it, the boxes shown, and the selection expected after it.
struct MoveCase {
    int from;
    ColourKey key;
    ColourBoxes boxes;
    int to;
};

TEST(ColourGrid, EveryKeyboardMoveWithAndWithoutTheBoxes)
{
    using K = ColourKey;
    // The cases trace a ring: default box, cells 0 to 39 in rows of 8, custom box, and back to the
    // default box. Up and down move a whole row inside the grid. A move that leaves the grid or a
    // box goes to the next shown item in that direction, so up from cell 3 lands on C with only
    // the custom box and wraps to 39 with no boxes.
    const MoveCase cases[] = {
        // Down.
        {D, K::down, kBoth, 0},
        {D, K::down, kDefaultOnly, 0},
        {5, K::down, kBoth, 13},
        {31, K::down, kBoth, 39},
        {32, K::down, kBoth, C},
        {39, K::down, kBoth, C},
        {39, K::down, kDefaultOnly, D},
        {39, K::down, kNeither, 0},
        {35, K::down, kCustomOnly, C},
        {C, K::down, kBoth, D},
        {C, K::down, kCustomOnly, 0},
        // Up.
        {C, K::up, kBoth, 39},
        {C, K::up, kCustomOnly, 39},
        {8, K::up, kBoth, 0},
        {39, K::up, kBoth, 31},
        {0, K::up, kBoth, D},
        {7, K::up, kBoth, D},
        {3, K::up, kCustomOnly, C},
        {3, K::up, kNeither, 39},
        {D, K::up, kBoth, C},
        {D, K::up, kDefaultOnly, 39},
        // Right.
        {D, K::right, kBoth, 0},
        {0, K::right, kBoth, 1},
        {7, K::right, kBoth, 8}, // wraps to the next row
        {39, K::right, kBoth, C},
        {39, K::right, kDefaultOnly, D},
        {39, K::right, kNeither, 0},
        {C, K::right, kBoth, D},
        {C, K::right, kCustomOnly, 0},
        // Left.
        {C, K::left, kBoth, 39},
        {8, K::left, kBoth, 7}, // wraps to the previous row's last cell
        {1, K::left, kBoth, 0},
        {0, K::left, kBoth, D},
        {0, K::left, kCustomOnly, C},
        {0, K::left, kNeither, 39},
        {D, K::left, kBoth, C},
        {D, K::left, kDefaultOnly, 39},
    };
    for (const auto &c : cases) {
        // The chosen selection is passed as kSelectNone because every case starts from a real
        // current selection, and the chosen value only matters when nothing is current.
        EXPECT_EQ(moveColourSelection(c.from, kSelectNone, c.key, c.boxes), c.to)
            << "from " << c.from << " key " << static_cast<int>(c.key) << " boxes " << c.boxes.defaultBox
            << c.boxes.customBox;
    }
}

TEST(ColourGrid, NoMoveEverLandsOnAHiddenBoxOrOutsideTheGrid)
{
    for (const ColourBoxes boxes : {kBoth, kDefaultOnly, kCustomOnly, kNeither}) {
        // The loop runs over every value from D to the last cell, skipping kSelectNone and any
        // hidden box, so each start is a selection the popup can show.
        for (int from = D; from <= kLastColourCell; ++from) {
            if (from == kSelectNone || (from == D && !boxes.defaultBox) || (from == C && !boxes.customBox))
                continue;
            for (const ColourKey key : {ColourKey::up, ColourKey::down, ColourKey::left, ColourKey::right}) {
                const int to = moveColourSelection(from, kSelectNone, key, boxes);
                EXPECT_TRUE((to >= 0 && to <= kLastColourCell) || (to == D && boxes.defaultBox) ||
                            (to == C && boxes.customBox))
                    << "from " << from << " key " << static_cast<int>(key) << " gives " << to;
                // Even with no boxes, the moves wrap inside the grid, so no key leaves the
                // selection where it was.
                EXPECT_NE(to, from) << "a key always moves";
            }
        }
    }
}

TEST(ColourGrid, FromNothingAKeyHighlightsTheChosenSelectionFirst)
{
    // With nothing highlighted, the first key of any direction highlights the chosen selection,
    // and with nothing chosen either it starts at cell 0.
    EXPECT_EQ(moveColourSelection(kSelectNone, 16, ColourKey::down, kBoth), 16);
    EXPECT_EQ(moveColourSelection(kSelectNone, C, ColourKey::left, kBoth), C);
    EXPECT_EQ(moveColourSelection(kSelectNone, kSelectNone, ColourKey::up, kNeither), 0);
}

TEST(ColourGrid, LayoutNumbers)
{
    // Edge 2, texts 80 x 13: cells of 18, boxes H = 13 + 4 x 2 + 2 = 23 high.
    const ColourPopupLayout both = layoutColourPopup(2, 80, 13, kBoth);
    EXPECT_EQ(both.cellSize, 18);
    // 148 is 8 cells of 18 plus an edge of 2 on each side.
    EXPECT_EQ(both.width, 148);
    EXPECT_EQ(both.defaultBox, (ColourRect{2, 2, 146, 27}));
    EXPECT_EQ(both.gridTop, 29);
    EXPECT_EQ(both.cell(0), (ColourRect{2, 29, 20, 47}));
    EXPECT_EQ(both.cell(9), (ColourRect{20, 47, 38, 65}));
    // Cell 39 is row 4, column 7: x = 2 + 7 × 18 = 128 and y = 29 + 4 × 18 = 101.
    EXPECT_EQ(both.cell(39), (ColourRect{128, 101, 146, 119}));
    EXPECT_EQ(both.customBox, (ColourRect{2, 123, 146, 148}));
    EXPECT_EQ(both.height, 152);

    const ColourPopupLayout none = layoutColourPopup(2, 0, 0, kNeither);
    EXPECT_EQ(none.width, 148);
    // Without boxes the grid starts at the edge, and the height is 2 + 5 × 18 + 2 = 94.
    EXPECT_EQ(none.height, 94);
    EXPECT_EQ(none.cell(0), (ColourRect{2, 2, 20, 20}));
    EXPECT_FALSE(none.defaultBox);
    EXPECT_FALSE(none.customBox);

    const ColourPopupLayout custom = layoutColourPopup(2, 80, 13, kCustomOnly);
    EXPECT_EQ(custom.cell(0), (ColourRect{2, 2, 20, 20}));
    EXPECT_EQ(custom.customBox, (ColourRect{2, 94, 146, 119}));
    EXPECT_EQ(custom.height, 123);

    // A text wider than the grid widens the popup and both boxes.
    const ColourPopupLayout wide = layoutColourPopup(2, 200, 13, kBoth);
    // 200 + 2 × 2 = 204, and the boxes stretch to 202, one edge in from the right.
    EXPECT_EQ(wide.width, 204);
    EXPECT_EQ(wide.defaultBox->right, 202);
    EXPECT_EQ(wide.customBox->right, 202);

    // Large edges enlarge the cells so that a swatch stays visible.
    EXPECT_EQ(layoutColourPopup(6, 0, 0, kNeither).cellSize, 19);
    EXPECT_EQ(layoutColourPopup(5, 0, 0, kNeither).cellSize, 18);
}

TEST(ColourGrid, HitTestFindsBoxesAndCells)
{
    const ColourPopupLayout layout = layoutColourPopup(2, 80, 13, kBoth);
    // Right and bottom bounds are exclusive, so (19, 46) is still cell 0 and (20, 29) is cell 1.
    // Points outside the edges, in the gap at y 28 above the grid and at y 120 below it, hit
    // nothing.
    const struct {
        int x, y, expected;
    } cases[] = {
        {10, 10, D},           {10, 130, C},           {2, 29, 0},           {19, 46, 0},
        {20, 29, 1},           {145, 118, 39},         {0, 40, kSelectNone}, {147, 40, kSelectNone},
        {10, 28, kSelectNone}, {10, 120, kSelectNone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout.hitTest(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(ColourGrid, PlacementKeepsThePopupOnTheButtonsDisplay)
{
    const ColourRect primary{0, 0, 1280, 994}; // a panel along the bottom
    const ColourRect second{1280, 100, 3200, 1180};
    const struct {
        const char *what;
        int x, y;
        ColourRect area;
        ColourRect expected;
    } cases[] = {
        {"fits", 100, 200, primary, {100, 200, 248, 352}},
        {"right edge", 1200, 200, primary, {1132, 200, 1280, 352}},
        {"left edge", -30, 200, primary, {0, 200, 148, 352}},
        {"bottom edge: above the button", 100, 900, primary, {100, 900 - 152 - 25, 248, 900 - 25}},
        {"bottom-right corner", 1250, 950, primary, {1132, 950 - 177, 1280, 950 - 25}},
        {"second display, fits", 1300, 300, second, {1300, 300, 1448, 452}},
        {"second display, its left edge", 1250, 300, second, {1280, 300, 1428, 452}},
        {"second display, its right edge", 3150, 300, second, {3052, 300, 3200, 452}},
        {"second display, its bottom", 2000, 1100, second, {2000, 1100 - 177, 2148, 1100 - 25}},
        {"display left of the primary, its right edge",
         -50,
         300,
         ColourRect{-1920, 0, 0, 1080},
         {-148, 300, 0, 452}},
    };
    // The popup is clamped sideways into the area. When its 152 rows would pass the area's bottom,
    // it flips so that its bottom sits 25 above y: at y 900, 900 + 152 = 1052 passes 994, giving a
    // top of 900 − 152 − 25 = 723.
    for (const auto &c : cases)
        EXPECT_EQ(placeColourPopup(c.x, c.y, 148, 152, 25, c.area), c.expected) << c.what;
}

TEST(ColourPopupState, ChangesReportTheHighlightedColour)
{
    // Opening with red chooses cell 16 but highlights nothing.
    ColourPopupState state(makeColourRef(255, 0, 0), kBoth);
    EXPECT_EQ(state.chosen(), 16);
    EXPECT_EQ(state.current(), kSelectNone) << "nothing is highlighted yet";
    EXPECT_EQ(state.highlight(9), makeColourRef(255, 104, 32));
    EXPECT_EQ(state.highlight(9), std::nullopt) << "the same highlight reports nothing";
    EXPECT_EQ(state.highlight(D), kClrDefault);
    EXPECT_EQ(state.highlight(C), makeColourRef(255, 0, 0)) << "the custom box reports the initial colour";
    EXPECT_EQ(state.colour(), kClrDefault) << "and leaves the popup's colour as it was";
    EXPECT_EQ(state.highlight(40), std::nullopt);
    // Up from the highlighted custom box goes to cell 39, and the key reports that cell's colour.
    EXPECT_EQ(state.key(ColourKey::up), colourTable()[39].colour);
}

TEST(ColourPopupState, EndingsGiveTheirColours)
{
    // Opened with a colour outside the table: the custom box is chosen, nothing highlighted; Return ends
    // with OK and that colour unchanged.
    const ColourRef odd = makeColourRef(1, 2, 3);
    ColourPopupState outside(odd, kBoth);
    EXPECT_EQ(outside.chosen(), C);
    EXPECT_EQ(outside.accept(), ColourPopupEnd::ok);
    EXPECT_EQ(outside.endColour(ColourPopupEnd::ok), odd);

    ColourPopupState automatic(odd, kBoth);
    automatic.highlight(D);
    // The default box reports kClrDefault while highlighted but ends the popup with kClrAutomatic.
    EXPECT_EQ(automatic.endColour(automatic.accept()), kClrAutomatic);

    ColourPopupState cell(odd, kBoth);
    cell.key(ColourKey::down); // highlights the chosen custom box
    EXPECT_EQ(cell.current(), C);
    // Accepting on the highlighted custom box asks for the custom dialog instead of ending with a
    // colour.
    EXPECT_EQ(cell.accept(), ColourPopupEnd::customDialog);
    cell.key(ColourKey::up);
    EXPECT_EQ(cell.current(), 39);
    EXPECT_EQ(cell.endColour(cell.accept()), makeColourRef(255, 255, 255));
    EXPECT_EQ(cell.endColour(ColourPopupEnd::cancel), odd) << "cancel restores the initial colour";
}

} // namespace

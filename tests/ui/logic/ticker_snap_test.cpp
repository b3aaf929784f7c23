/*
 * Tests where a dragged or resized ticker rectangle ends up against the work area. An edge within
 * 10 pixels of a work-area edge snaps to it, and a rectangle partly outside is pushed back in.
 * Resizing keeps the right edge inside and keeps a minimum width.
 */
#include "ui/logic/ticker_snap.h"

#include <gtest/gtest.h>

namespace {

// Left, top, right, bottom: the work area's top is y 30, so that is where a top edge snaps (36
// becomes 30) and where a rectangle above it is pushed.
constexpr WindowRect kWorkArea{0, 30, 1280, 1000};

struct MoveCase {
    const char *name;
    WindowRect proposed;
    WindowRect expected;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class TickerSnapMove : public testing::TestWithParam<MoveCase> {};

TEST_P(TickerSnapMove, LandsWhereExpected)
{
    EXPECT_EQ(snapMovedTickerRect(GetParam().proposed, kWorkArea), GetParam().expected);
}

// 8 and 10 pixels from an edge snap, 11 do not. A rectangle wider than the work area gets its
// right edge aligned, and its 20 extra pixels hang off the left.
INSTANTIATE_TEST_SUITE_P(
    Drops, TickerSnapMove,
    testing::Values(
        MoveCase{"FarFromEveryEdge", {100, 200, 400, 230}, {100, 200, 400, 230}},
        MoveCase{"EightFromTheLeft", {8, 200, 308, 230}, {0, 200, 300, 230}},
        MoveCase{"TenFromTheLeft", {10, 200, 310, 230}, {0, 200, 300, 230}},
        MoveCase{"ElevenFromTheLeft", {11, 200, 311, 230}, {11, 200, 311, 230}},
        MoveCase{"EightFromTheRight", {972, 200, 1272, 230}, {980, 200, 1280, 230}},
        MoveCase{"ElevenFromTheRight", {969, 200, 1269, 230}, {969, 200, 1269, 230}},
        MoveCase{"NearTheTop", {100, 36, 400, 66}, {100, 30, 400, 60}},
        MoveCase{"NearTheBottom", {100, 965, 400, 995}, {100, 970, 400, 1000}},
        MoveCase{"IntoTheCorner", {5, 25, 305, 55}, {0, 30, 300, 60}},
        MoveCase{"PartlyOffTheLeft", {-120, 200, 180, 230}, {0, 200, 300, 230}},
        MoveCase{"PartlyOffTheRight", {1100, 200, 1400, 230}, {980, 200, 1280, 230}},
        MoveCase{"PartlyOffTheBottom", {100, 990, 400, 1020}, {100, 970, 400, 1000}},
        MoveCase{"AboveTheTop", {100, -50, 400, -20}, {100, 30, 400, 60}},
        MoveCase{"WiderThanTheWorkAreaOverhangsOnTheLeft", {50, 200, 1350, 230}, {-20, 200, 1280, 230}}),
    [](const testing::TestParamInfo<MoveCase> &info) { return info.param.name; });

TEST(TickerSnapSize, RightEdgeSticksStaysInsideAndKeepsTheMinimumWidth)
{
    struct Case {
        const char *name;
        WindowRect proposed;
        WindowRect expected;
    } const cases[] = {
        {"free", {100, 200, 600, 230}, {100, 200, 600, 230}},
        {"near the right edge", {100, 200, 1272, 230}, {100, 200, 1280, 230}},
        {"past the right edge", {100, 200, 1500, 230}, {100, 200, 1280, 230}},
        {"too narrow", {100, 200, 120, 230}, {100, 200, 155, 230}},
        {"negative width", {100, 200, 40, 230}, {100, 200, 155, 230}},
    };
    // 55 is the minimum width, so a right edge left of 100 + 55 becomes 155. A right edge within
    // 10 pixels of 1280, or beyond it, becomes 1280.
    for (const Case &c : cases)
        EXPECT_EQ(snapSizedTickerRect(c.proposed, kWorkArea, 55), c.expected) << c.name;
}

} // namespace

/*
 * Tests placeToStore, which picks the window rectangle to save at session end, and fitFrameRect,
 * which places a saved rectangle on the displays. When the session reports places, the shown
 * rectangle is saved as it is. Otherwise only its size is kept: it goes at the stored place or,
 * with nothing stored, centred on the first display.
 */
#include "ui/logic/session_places.h"

#include <gtest/gtest.h>

namespace {

// Rectangles are left, top, right, bottom. The first display is 1280 by 1024 at the origin, and
// the second starts at x 1280.
const std::vector<DisplayArea> kDisplays{{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};

struct PlaceCase {
    const char *name;
    WindowRect shown;
    WindowRect stored;
    bool reportsPlaces;
    WindowRect want;
};

TEST(SessionPlaces, OnlyASessionThatReportsPlacesStoresThem)
{
    // Centring traces as (1280 - 1000) / 2 = 140 and (1024 - 700) / 2 = 162. A default rectangle
    // counts as nothing stored, while {5, 6, 0, 0} keeps its corner.
    const PlaceCase cases[] = {
        {"X11: the shown rectangle", {40, 60, 840, 660}, {100, 120, 900, 720}, true, {40, 60, 840, 660}},
        {"X11: a place left of the first display is the user's",
         {-300, 10, 500, 610},
         {},
         true,
         {-300, 10, 500, 610}},
        {"Wayland: the stored place with the new size",
         {0, 0, 1000, 700},
         {100, 120, 900, 720},
         false,
         {100, 120, 1100, 820}},
        {"Wayland: decoration offsets never become the place",
         {-26, -23, 1026, 727},
         {100, 120, 900, 720},
         false,
         {100, 120, 1152, 870}},
        {"Wayland: the ticker's 0,0 never replaces its place",
         {0, 0, 310, 30},
         {300, 200, 700, 229},
         false,
         {300, 200, 610, 230}},
        {"Wayland, nothing stored: the size centred on the first display",
         {0, 0, 1000, 700},
         {},
         false,
         {140, 162, 1140, 862}},
        {"Wayland, nothing stored, larger than the display: at its corner",
         {0, 0, 2000, 1500},
         {},
         false,
         {0, 0, 2000, 1500}},
        {"Wayland, a place stored with two numbers keeps it",
         {0, 0, 800, 600},
         {5, 6, 0, 0},
         false,
         {5, 6, 805, 606}},
    };
    for (const PlaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeToStore(c.shown, c.stored, c.reportsPlaces, kDisplays), c.want);
    }
}

TEST(SessionPlaces, WithoutADisplayNothingNewIsStoredForAWindowWithNoPlace)
{
    // With no display to centre on, a window with nothing stored gets a default rectangle. A
    // stored corner still takes the shown 800 by 600 size.
    EXPECT_EQ(placeToStore({0, 0, 800, 600}, {}, false, {}), WindowRect{});
    EXPECT_EQ(placeToStore({0, 0, 800, 600}, {10, 20, 30, 40}, false, {}), (WindowRect{10, 20, 810, 620}));
}

TEST(SessionPlaces, APlaceStoredUnderX11OpensTheWindowThereAgainAfterAWaylandSession)
{
    // X11 stores where the user left the window; a Wayland session (reporting 0,0 and a new size) stores
    // over it; the next X11 start opens the window at the user's place with the Wayland size.
    const WindowRect x11 = placeToStore({300, 150, 1100, 750}, {}, true, kDisplays);
    // The 900 by 640 size lands at the stored corner 300, 150 and fits inside the first display,
    // so fitFrameRect leaves it unchanged.
    const WindowRect afterWayland = placeToStore({0, 0, 900, 640}, x11, false, kDisplays);
    EXPECT_EQ(fitFrameRect(afterWayland, kDisplays), (WindowRect{300, 150, 1200, 790}));
}

TEST(SessionPlaces, ExtremeNumbersSaturate)
{
    // The shown width overflows a 32-bit int, and the right edge stops at INT32_MAX instead of
    // wrapping.
    EXPECT_EQ(
        placeToStore({INT32_MIN, 0, INT32_MAX, 10}, {INT32_MAX - 5, 0, INT32_MAX, 10}, false, kDisplays),
        (WindowRect{INT32_MAX - 5, 0, INT32_MAX, 10}));
    // A shown rectangle whose right and bottom lie before its left and top gives a zero size at
    // the stored corner.
    EXPECT_EQ(placeToStore({10, 10, 5, 5}, {1, 2, 3, 4}, false, kDisplays), (WindowRect{1, 2, 1, 2}));
}

} // namespace

// The two-colour pattern tiled over an area of a drawing: its dark pixels in the text colour, its light
// ones leaving the drawing as it was (black background) or in the background colour, nothing outside the
// area.
#include "foundation/zk/favicon_drawing.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

// A 2 x 2 pattern: dark at the top left only.
wxBitmap dotPattern()
{
    wxImage bits(2, 2);
    bits.SetRGB(wxRect(0, 0, 2, 2), 255, 255, 255);
    bits.SetRGB(0, 0, 0, 0, 0);
    return wxBitmap(bits);
}

wxImage drawn(const wxColour &background)
{
    wxBitmap target(10, 10, 24);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(wxBrush(wxColour(0, 0, 200)));
        dc.Clear();
        tileMonochromeBitmap(dc, 1, 1, 5, 3, dotPattern(), background, wxColour(255, 0, 0));
    }
    return target.ConvertToImage();
}

TEST(TileMonochromeBitmap, DarkBitsTakeTheTextColourAndLightBitsLeaveTheDrawingOnBlack)
{
    const wxImage image = drawn(*wxBLACK);
    const auto isRed = [&](int x, int y) { return image.GetRed(x, y) == 255 && image.GetBlue(x, y) == 0; };
    const auto isBlue = [&](int x, int y) { return image.GetRed(x, y) == 0 && image.GetBlue(x, y) == 200; };
    // The area 1..5 x 1..3: dots at odd x and y inside it, the last column (x = 5) a cut tile.
    for (const auto &[x, y] :
         {std::pair{1, 1}, std::pair{3, 1}, std::pair{5, 1}, std::pair{1, 3}, std::pair{5, 3}})
        EXPECT_TRUE(isRed(x, y)) << x << "," << y;
    for (const auto &[x, y] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{4, 2}, std::pair{7, 1},
                               std::pair{1, 5}, std::pair{0, 0}})
        EXPECT_TRUE(isBlue(x, y)) << x << "," << y << " is left as it was";
}

TEST(TileMonochromeBitmap, WithABackgroundColourTheLightBitsTakeIt)
{
    const wxImage image = drawn(wxColour(0, 255, 0));
    EXPECT_EQ(image.GetGreen(2, 1), 255);
    EXPECT_EQ(image.GetRed(1, 1), 255);
    EXPECT_EQ(image.GetBlue(7, 1), 200) << "outside the area";
    EXPECT_EQ(image.GetBlue(1, 4), 200) << "below the area's last row";
}

} // namespace

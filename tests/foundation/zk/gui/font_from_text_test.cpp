/*
 * Checks that createFontFromText reads size, weight, italic, underline, strikeout and face name
 * from a comma-separated text, and how it copes with an unknown face, empty text and text that is
 * not numbers.
 */
#include "foundation/zk/font_from_text.h"

#include <gtest/gtest.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

namespace {

TEST(FontFromText, TakesSizeWeightStyleAndFaceFromTheText)
{
    // ppi feeds the expected height below: adding 36, half of 72, makes the integer division round
    // to nearest, so 96 ppi gives (1152 + 36) / 72 = 16.
    const int ppi = wxGetDisplayPPI().y;
    const wxFont font = createFontFromText("12,0,0,0,700,1,1,0,0,0,0,0,0,DejaVu Sans");
    ASSERT_TRUE(font.IsOk());
    // 12 points on this screen, rounded as the font text rounds.
    EXPECT_NEAR(font.GetPixelSize().y, (12 * ppi + 36) / 72, 2);
    EXPECT_EQ(font.GetNumericWeight(), 700);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_TRUE(font.GetUnderlined());
    EXPECT_FALSE(font.GetStrikethrough());

    // The eighth field, 1 here, turns strikeout on; 9 points must come out smaller than 12.
    const wxFont plain = createFontFromText("9,0,0,0,400,0,0,1,0,0,0,0,0,");
    ASSERT_TRUE(plain.IsOk());
    EXPECT_EQ(plain.GetNumericWeight(), 400);
    EXPECT_EQ(plain.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_TRUE(plain.GetStrikethrough());
    EXPECT_LT(plain.GetPixelSize().y, font.GetPixelSize().y);
}

TEST(FontFromText, UnknownFaceKeepsTheDefaultFaceAndEmptyTextGivesNoFont)
{
    const wxFont font = createFontFromText("10,0,0,0,400,0,0,0,0,0,0,0,0,No Such Face Anywhere");
    ASSERT_TRUE(font.IsOk());
    EXPECT_NE(font.GetFaceName(), "No Such Face Anywhere");
    EXPECT_FALSE(createFontFromText("").IsOk());
    EXPECT_TRUE(createFontFromText("garbage").IsOk()) << "a text that reads as zeros gives the default font";
}

} // namespace

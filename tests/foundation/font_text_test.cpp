/*
 * Checks parseFontText, which reads a comma-separated font text of up to fourteen fields, the last
 * being a face name, into a FontDescription, and can turn a point height into pixels. It also
 * checks mulDiv, a scaled product that rounds half away from zero and returns -1 on failure.
 */
#include "foundation/font_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FontText, ReadsTheFourteenFields)
{
    // Field order, as the expected values show: 1 is height, 5 weight, 6 italic, 8 strikeOut, 9
    // charSet, 10–13 the precisions, quality and pitch, and 14 the face name. The other fields are
    // 0 here.
    const FontDescription font = parseFontText("-13,0,0,0,700,1,0,1,204,3,2,5,34,Liberation Sans", false, 96);
    FontDescription expected;
    expected.height = -13;
    expected.weight = 700;
    expected.italic = 1;
    expected.strikeOut = 1;
    expected.charSet = 204;
    expected.outPrecision = 3;
    expected.clipPrecision = 2;
    expected.quality = 5;
    expected.pitchAndFamily = 34;
    expected.faceName = "Liberation Sans";
    EXPECT_EQ(font, expected);
}

TEST(FontText, TurnsPointsIntoPixelsForTheGivenResolution)
{
    struct Case {
        const char *text;
        int pixelsPerInch;
        std::int32_t height;
    };
    // With true, the cases fit height = -(points × ppi / 72) rounded. For example, 11 × 96 / 72 =
    // 14.67 gives -15, and -8 × 96 / 72 = -10.67 rounds to -11 and is negated to 11.
    const Case cases[] = {
        {"12,0,0,0,400", 96, -16},
        {"12,0,0,0,400", 120, -20},
        {"10,0,0,0,400", 96, -13},
        {"11,0,0,0,400", 96, -15},
        {"9,0,0,0,400", 72, -9},
        {"-8,0,0,0,400", 96, 11},
        {"0", 96, 0},
        {"1", 36, -1}, // 0.5 rounds away from zero
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseFontText(c.text, true, c.pixelsPerInch).height, c.height)
            << c.text << " @" << c.pixelsPerInch;
    // With false, the height stays as written.
    EXPECT_EQ(parseFontText("12", false, 96).height, 12);
}

TEST(FontText, MissingAndOddFieldsReadAsTheCLibraryReadsThem)
{
    struct Case {
        const char *text;
        std::int32_t height, width, weight;
        std::uint8_t italic, charSet;
        const char *faceName;
    };
    // Leading blanks are skipped and trailing letters ignored, while a word or an empty field
    // reads 0. 300 keeps 44 (300 - 256) and -1 becomes 255. The face name stops at the next comma,
    // and 99999999999 is clamped to the largest int32.
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, ""},
        {"14", 14, 0, 0, 0, 0, ""},
        {"14,,,,700", 14, 0, 700, 0, 0, ""},
        {" 14, 3x,0,0,bold,1", 14, 3, 0, 1, 0, ""},
        {"1,2,3,4,5,256,7,8,300", 1, 2, 5, 0, 44, ""}, // one-byte fields keep their low 8 bits
        {"1,2,3,4,5,-1,7,8,9,0,0,0,0,Face,with comma", 1, 2, 5, 255, 9, "Face"},
        {"99999999999,0,0,0,0", 2147483647, 0, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        const FontDescription font = parseFontText(c.text, false, 96);
        EXPECT_EQ(font.height, c.height) << c.text;
        EXPECT_EQ(font.width, c.width) << c.text;
        EXPECT_EQ(font.weight, c.weight) << c.text;
        EXPECT_EQ(font.italic, c.italic) << c.text;
        EXPECT_EQ(font.charSet, c.charSet) << c.text;
        EXPECT_EQ(font.faceName, c.faceName) << c.text;
    }
}

TEST(FontText, CutsTheFaceNameBetweenCharacters)
{
    std::string longName;
    // Forty repetitions of a two-byte sequence.
    for (int i = 0; i < 40; ++i)
        longName += "\xC3\xA9";
    const FontDescription font = parseFontText("1,0,0,0,0,0,0,0,0,0,0,0,0," + longName, false, 96);
    // The expected name is cut at maxFaceNameChars characters, which is twice that many bytes, so
    // no two-byte sequence is split.
    EXPECT_EQ(font.faceName, longName.substr(0, 2 * FontDescription::maxFaceNameChars));
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne)
{
    struct Case {
        std::int32_t number, numerator, denominator, result;
    };
    // 10 × 96 / 72 = 13.33 gives 13. 0.5 gives 1, -0.5 gives -1, and 3 / -2 = -1.5 gives -2. A
    // zero divisor gives -1. 65536² = 2^32 can't fit the result, so it gives -1. 2147483647 × 2
    // overflows 32 bits only in the middle step, so the product must be computed wider. Note that
    // -1 is also the genuine result of -1 × 1 / 2.
    const Case cases[] = {
        {10, 96, 72, 13}, {-10, 96, 72, -13},    {1, 1, 2, 1},
        {-1, 1, 2, -1},   {3, 1, -2, -2},        {5, 7, 0, -1},
        {0, 5, 3, 0},     {65536, 65536, 1, -1}, {2147483647, 2, 2, 2147483647},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

} // namespace

/*
 * Builds BMP files in memory from a small shape description and checks that decodeBmp turns them
 * into top-down RGBA pixels, or refuses them. bmp() writes the 14-byte file header, then a Windows
 * info header padded to the requested size, then optional masks, the palette and the pixel data;
 * at() reads one pixel back. The parameterised cases compare the four corners of each picture,
 * which exposes row order, row padding, palettes, bit masks and RLE escapes. Other tests cover the
 * 12-byte core header, refused forms and sizes, and a stored regression file.
 */
#include "foundation/bmp_decoder.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <initializer_list>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Writes v little-endian, low byte first, as BMP stores its fields.
void put16(Bytes &b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A BMP file: a Windows header of headerSize bytes (40 or more; masks from byte 40 when given), the
// masks after a 40-byte header when asked, the palette (RGB triples stored as BGRx), then the data.
struct BmpShape {
    // The defaults describe a 2 by 2, 24-bit uncompressed picture with a 40-byte header; every
    // field is written into the header as given.
    int width = 2;
    int height = 2;
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    Bytes data;
    // With 0 here, an 8-bit picture implies 256 palette entries; the refusal test depends on this.
    std::uint32_t coloursUsed = 0;
};

Bytes bmp(const BmpShape &shape)
{
    Bytes header;
    put32(header, shape.headerSize);
    put32(header, static_cast<std::uint32_t>(shape.width));
    put32(header, static_cast<std::uint32_t>(shape.height));
    // Planes, always 1.
    put16(header, 1);
    put16(header, static_cast<std::uint16_t>(shape.bits));
    put32(header, shape.compression);
    // The image-size field is the byte count of the data.
    put32(header, static_cast<std::uint32_t>(shape.data.size()));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, shape.coloursUsed);
    put32(header, 0);
    // Masks follow the 40 bytes of fields directly, whatever headerSize is.
    for (std::uint32_t mask : shape.masks)
        put32(header, mask);
    // Pads with zeros up to headerSize but never shrinks: the V5 case has 40 + 16 = 56 bytes,
    // padded to 124, and a 40-byte header with three masks stays at 52.
    header.resize(std::max<std::size_t>(header.size(), shape.headerSize), 0);
    // put32 of 0xRRGGBB lays down the bytes B, G, R, 0.
    for (std::uint32_t colour : shape.palette)
        put32(header, colour);
    Bytes file = {'B', 'M'};
    // The file size counts the 14-byte file header, the info header with its masks and palette,
    // and the data.
    put32(file, static_cast<std::uint32_t>(14 + header.size() + shape.data.size()));
    put32(file, 0);
    // The palette sits in the header buffer, so this data offset skips it.
    put32(file, static_cast<std::uint32_t>(14 + header.size()));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), shape.data.begin(), shape.data.end());
    return file;
}

// rgba is row-major from the top, 4 bytes per pixel: in a 2-wide picture, pixel (1, 1) starts at
// (1 * 2 + 1) * 4 = 12.
Rgba at(const BmpPicture &picture, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], picture.rgba[i + 3]};
}

constexpr Rgba red{255, 0, 0, 255};
constexpr Rgba green{0, 255, 0, 255};
constexpr Rgba blue{0, 0, 255, 255};
// Fully transparent: what the RLE cases leave where no pixel was written.
constexpr Rgba clear{0, 0, 0, 0};

struct FormCase {
    const char *name;
    BmpShape shape;
    // The picture's top-left, top-right, bottom-left and bottom-right pixels.
    std::array<Rgba, 4> corners;
};

// Makes gtest print only the case's name for a parameter, instead of its fields.
void PrintTo(const FormCase &c, std::ostream *os)
{
    *os << c.name;
}

class BmpForms : public testing::TestWithParam<FormCase> {};

TEST_P(BmpForms, DecodeToTheirPixels)
{
    const FormCase &c = GetParam();
    const auto picture = decodeBmp(bmp(c.shape));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, c.shape.width);
    // A negative height marks top-down rows, so the decoded height is its absolute value.
    ASSERT_EQ(picture->height, std::abs(c.shape.height));
    const int right = picture->width - 1;
    const int bottom = picture->height - 1;
    EXPECT_EQ(at(*picture, 0, 0), c.corners[0]);
    EXPECT_EQ(at(*picture, right, 0), c.corners[1]);
    EXPECT_EQ(at(*picture, 0, bottom), c.corners[2]);
    EXPECT_EQ(at(*picture, right, bottom), c.corners[3]);
}

// Rows are stored bottom-up (a positive height) unless said otherwise; each row is padded to 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, BmpForms,
    testing::Values(
        FormCase{"Rgb24",
                 {2, 2, 24, 0, 40, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0}},
                 {blue, blue, red, green}},
        FormCase{"TopDown24",
                 {2, -2, 24, 0, 40, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0}},
                 {red, green, blue, blue}},
        FormCase{"Palette1",
                 {9, 2, 1, 0, 40, {}, {0xFF0000, 0x0000FF}, {0x80, 0x80, 0, 0, 0x00, 0x00, 0, 0}},
                 {red, red, blue, blue}},
        FormCase{"Palette4",
                 {3, 1, 4, 0, 40, {}, {0xFF0000, 0x00FF00, 0x0000FF}, {0x12, 0x00, 0, 0}, 3},
                 {green, red, green, red}},
        FormCase{"Palette8WithFewerColours",
                 {2, 1, 8, 0, 40, {}, {0x00FF00, 0xFF0000}, {1, 0, 0, 0}, 2},
                 {red, green, red, green}},
        // An index past the palette is black.
        FormCase{"Palette8IndexPastThePalette",
                 {2, 1, 8, 0, 40, {}, {0x00FF00, 0xFF0000}, {1, 200, 0, 0}, 2},
                 {red, Rgba{0, 0, 0, 255}, red, Rgba{0, 0, 0, 255}}},
        FormCase{"Rgb16Is555", {2, 1, 16, 0, 40, {}, {}, {0x00, 0x7C, 0x1F, 0x00}}, {red, blue, red, blue}},
        FormCase{"BitFields16Are565",
                 {2, 1, 16, 3, 40, {0xF800, 0x07E0, 0x001F}, {}, {0x00, 0xF8, 0xE0, 0x07}},
                 {red, green, red, green}},
        FormCase{"Rgb32IgnoresTheFourthByte",
                 {1, 1, 32, 0, 40, {}, {}, {0xFF, 0x00, 0x00, 0x00}},
                 {blue, blue, blue, blue}},
        FormCase{"AlphaBitFields32",
                 {1, 1, 32, 6, 40, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {}, {0, 0, 0xFF, 0x80}},
                 {Rgba{255, 0, 0, 128}, Rgba{255, 0, 0, 128}, Rgba{255, 0, 0, 128}, Rgba{255, 0, 0, 128}}},
        FormCase{"V5HeaderWithAlpha",
                 {1,
                  1,
                  32,
                  3,
                  124,
                  {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
                  {},
                  {0x40, 0x00, 0xFF, 0x00}},
                 {Rgba{0, 255, 0, 64}, Rgba{0, 255, 0, 64}, Rgba{0, 255, 0, 64}, Rgba{0, 255, 0, 64}}},
        // A run of 3 of colour 1, end of row; a jump of (1, 1); 2 literal pixels 0, 1; end of picture.
        FormCase{
            "Rle8WithEveryEscape",
            {4, 3, 8, 1, 40, {}, {0xFF0000, 0x0000FF}, {3, 1, 0, 0, 0, 2, 1, 1, 0, 2, 0, 1, 0, 0, 0, 1}, 2},
            {clear, clear, blue, clear}},
        // Runs alternate the two nibbles; a literal run of three pixels takes two bytes, padded to four.
        FormCase{"Rle4",
                 {4, 2, 4, 2, 40, {}, {0xFF0000, 0x0000FF}, {4, 0x01, 0, 0, 0, 3, 0x10, 0x10, 0, 0, 0, 1}, 2},
                 {blue, clear, red, blue}},
        // A stream that ends early leaves the rest clear.
        FormCase{"Rle8CutShort", {2, 2, 8, 1, 40, {}, {0xFF0000}, {2, 0}, 1}, {clear, clear, red, red}}),
    [](const testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

TEST(DecodeBmp, CoreHeaderWithThreeBytePaletteEntries)
{
    Bytes file = {'B', 'M'};
    // The file size and reserved fields are left 0, and the decode below still succeeds.
    put32(file, 0);
    put32(file, 0);
    // The data starts past the 14-byte file header, the 12-byte core header and 256 three-byte
    // entries: 14 + 12 + 768 = 794.
    put32(file, 14 + 12 + 256 * 3);
    // The 12-byte core header: its size, then 16-bit width 2, height 1, planes 1 and 8 bits per
    // pixel.
    put32(file, 12);
    put16(file, 2);
    put16(file, 1);
    put16(file, 1);
    put16(file, 8);
    // Red, blue and 254 black entries, as BGR.
    file.insert(file.end(), {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00});
    // Fills out the 256 entries an 8-bit picture takes, since this header has no colours-used
    // field.
    file.insert(file.end(), 254 * 3, 0);
    // One row holding indices 1 then 0, padded to 4 bytes, so pixel (0, 0) shows the second entry.
    file.insert(file.end(), {1, 0, 0, 0});
    const auto picture = decodeBmp(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(at(*picture, 0, 0), blue);
    EXPECT_EQ(at(*picture, 1, 0), red);
}

// What the decoder does not read, or what does not fit, is refused; nothing is read past the bytes.
TEST(DecodeBmp, RefusesFormsItDoesNotReadAndPartsThatDoNotFit)
{
    // Each case copies this valid picture and changes one thing, so that change alone is refused.
    // Its 16 bytes are two rows of 6 bytes, each padded to 8.
    const BmpShape rgb24{2, 2, 24, 0, 40, {}, {}, Bytes(16, 0)};
    const auto refused = [](const char *what, BmpShape shape) {
        EXPECT_FALSE(decodeBmp(bmp(shape))) << what;
    };
    BmpShape shape = rgb24;
    shape.compression = 4;
    refused("JPEG inside", shape);
    shape.compression = 5;
    refused("PNG inside", shape);
    shape = rgb24;
    shape.headerSize = 64;
    refused("OS/2 2.x header", shape);
    shape = rgb24;
    shape.bits = 2;
    refused("two bits per pixel", shape);
    shape = rgb24;
    shape.compression = 1;
    refused("RLE8 on 24 bits", shape);
    refused("RLE8 top-down", BmpShape{2, -2, 8, 1, 40, {}, {0xFF0000}, {0, 1}, 1});
    // 0xF00F sets bits in two separate runs.
    refused("mask that is not one run of bits",
            BmpShape{1, 1, 16, 3, 40, {0xF00F, 0x00F0, 0x0F00}, {}, Bytes(4, 0)});
    // 0x1F0000 sets bits above bit 15 of a 16-bit pixel.
    refused("mask beyond sixteen bits",
            BmpShape{1, 1, 16, 3, 40, {0x1F0000, 0x07E0, 0x001F}, {}, Bytes(4, 0)});
    shape = rgb24;
    // Two rows need 2 * 8 = 16 bytes; 8 bytes hold only one of them.
    shape.data.resize(8);
    refused("rows past the bytes", shape);
    shape = rgb24;
    shape.width = 0;
    refused("no width", shape);
    shape = rgb24;
    // 5000 is past the width limit decodeBmp applies when it is given no ImageLimits.
    shape.width = 5000;
    refused("wider than the limit", shape);

    // With coloursUsed 0, this 8-bit picture takes 256 entries, and none are present.
    Bytes shortPalette = bmp(BmpShape{2, 1, 8, 0, 40, {}, {}, {}, 0});
    EXPECT_FALSE(decodeBmp(shortPalette)) << "a palette of 256 colours past the bytes";
    // Four bytes are too few for the file header; the empty input follows.
    EXPECT_FALSE(decodeBmp(Bytes{'B', 'M', 0, 0}));
    EXPECT_FALSE(decodeBmp(Bytes{}));
    // 4000 by 4000 is 16,000,000 pixels, above the 1 << 20 = 1,048,576 passed in, while each side
    // stays within the 4096 also passed.
    Bytes giant = bmp(BmpShape{4000, 4000, 8, 1, 40, {}, {0}, {0, 1}, 1});
    EXPECT_FALSE(decodeBmp(giant, ImageLimits{1u << 20, 4096, 4096, 1u << 20})) << "pixels beyond the limit";
}

// A favicon that made wx's reader free memory it never allocated: an 8-bit RLE8 picture whose palette
// and pixel data overlap. It decodes to its declared size, every read inside the bytes.
TEST(DecodeBmp, RegressionRle8WithOverlappingPaletteAndData)
{
    // ZANDREL_TEST_DATA names the test data folder; an empty result means the file was not read,
    // and the test stops there.
    const std::string text = zandrel::test::readFile(std::filesystem::path(ZANDREL_TEST_DATA) / "images" /
                                                     "bmp8_rle8_bad_free.bmp");
    ASSERT_FALSE(text.empty());
    const Bytes bytes(text.begin(), text.end());
    const auto picture = decodeBmp(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 16);
    EXPECT_EQ(picture->height, 16);
    // The general image check accepts the same bytes as the decoder does.
    EXPECT_TRUE(isAcceptableImage(bytes));
}

} // namespace

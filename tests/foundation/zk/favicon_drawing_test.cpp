/*
 * Tests favicon decoding, size-limited image decoding, and drawing a logo with a faded reflection.
 * decodeFavicon takes PNG, BMP, JPEG, GIF or icon-file bytes built by fixture helpers and must
 * return a 16x16 image, or throw runtime_error whose message shows which stage refused the bytes;
 * a parameterised suite pairs each malformed input with its expected message. probeImage and
 * decodeImage are checked for refusing declared sizes before any pixels are decoded. Layout,
 * reflection and compositing are tested as pure functions, and the drawing functions by rendering
 * into a wxImage through a graphics context and reading pixels back.
 */
#include "foundation/zk/favicon_drawing.h"

#include "foundation/zk/image_decoder.h"
#include "tests/foundation/zk/icon_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include <wx/graphics.h>

namespace {

using namespace zandrel::test;

// Comparing a pixel as one value lets a failure print all four channels through the operator
// below.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Rgba &c)
{
    return os << '(' << c.r << ',' << c.g << ',' << c.b << ',' << c.a << ')';
}

// Images without an alpha channel report 255, so expectations can state alpha whether or not the
// decoder kept one.
Rgba at(const wxImage &image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
            image.HasAlpha() ? image.GetAlpha(x, y) : 255};
}

// Turns the outcome into one string for the parameterised test: the message of a runtime_error, or
// "no error" when decoding succeeds. Other exception types propagate.
std::string errorOf(const ByteVector &bytes)
{
    try {
        decodeFavicon(bytes);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "no error";
}

TEST(DecodeFavicon, ImagesAreScaledTo16x16)
{
    // A 1 x 1 GIF whose one pixel is colour 0 of a red and black palette.
    const ByteVector gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
                            0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, 0x3B};
    // The BMP is 20 by 12, so scaling to 16x16 is exercised for a non-square source as well.
    const std::pair<const char *, ByteVector> cases[] = {
        {"png", encodeImage(solidImage(32, 32, 255, 0, 0), wxBITMAP_TYPE_PNG)},
        {"bmp", encodeImage(solidImage(20, 12, 255, 0, 0), wxBITMAP_TYPE_BMP)},
        {"jpeg", encodeImage(solidImage(32, 32, 255, 0, 0), wxBITMAP_TYPE_JPEG)},
        {"gif", gif},
    };
    for (const auto &[name, bytes] : cases) {
        const wxImage image = decodeFavicon(bytes);
        ASSERT_EQ(image.GetWidth(), 16) << name;
        ASSERT_EQ(image.GetHeight(), 16) << name;
        // Thresholds rather than exact values leave room for JPEG loss and resampling at the
        // centre pixel.
        EXPECT_GT(image.GetRed(8, 8), 200) << name;
        EXPECT_LT(image.GetBlue(8, 8), 40) << name;
    }
}

TEST(DecodeFavicon, IconFallbackTakesThe16x16ImageWithItsAlpha)
{
    // The 16x16 entry is not first in the directory, so the check shows the image is chosen by
    // size rather than order, keeping its alpha of 200.
    const ByteVector ico = makeIconFile({{32, 32, 32, makeDib32(32, 32, 255, 0, 0, 255)},
                                         {16, 16, 32, makeDib32(16, 16, 0, 128, 0, 200)},
                                         {48, 48, 32, makeDib32(48, 48, 0, 0, 255, 255)}});
    const wxImage image = decodeFavicon(ico);
    ASSERT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(at(image, 3, 3), (Rgba{0, 128, 0, 200}));
}

TEST(DecodeFavicon, PaletteIconUsesItsMaskForTransparency)
{
    // The 4-bit image holds no alpha of its own; opacity comes from the icon mask, checked on an
    // opaque pixel on each side and on one in the masked top row.
    const wxImage image = decodeFavicon(makeIconFile({{16, 16, 4, makeDib4(16, 16, 0xFF0000, 0x0000FF)}}));
    EXPECT_EQ(at(image, 2, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 12, 5), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(at(image, 2, 0).a, 0); // the masked top row
}

TEST(DecodeFavicon, IconHoldingAPngImage)
{
    // An icon entry may carry PNG bytes instead of a DIB, and its colours must pass through
    // exactly.
    const ByteVector png = encodeImage(solidImage(16, 16, 10, 20, 30), wxBITMAP_TYPE_PNG);
    const wxImage image = decodeFavicon(makeIconFile({{16, 16, 32, png}}));
    EXPECT_EQ(at(image, 8, 8), (Rgba{10, 20, 30, 255}));
}

struct BadCase {
    const char *name;
    ByteVector bytes;
    const char *error;
};

// Builds a valid 16x16 32-bit DIB, lets the caller corrupt one header field, and wraps the result
// in an icon file, so each bad case differs from a good icon by one change.
ByteVector withDib(void (*change)(ByteVector &dib))
{
    ByteVector dib = makeDib32(16, 16, 1, 2, 3, 255);
    change(dib);
    return makeIconFile({{16, 16, 32, dib}});
}

// Overwrites the IHDR width and height, which follow the 8-byte signature and the chunk's length
// and type at offsets 16 and 20, while the pixel data stays 4 by 4.
ByteVector pngDeclaring(std::uint32_t w, std::uint32_t h)
{
    ByteVector png = encodeImage(solidImage(4, 4, 0, 0, 0), wxBITMAP_TYPE_PNG);
    for (int i = 0; i < 4; ++i) {
        // Big-endian, most significant byte first: 100000 is written as 00 01 86 A0.
        png[16 + i] = (w >> (24 - 8 * i)) & 0xFF;
        png[20 + i] = (h >> (24 - 8 * i)) & 0xFF;
    }
    return png;
}

class DecodeFaviconRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(DecodeFaviconRefuses, MalformedBytesWithTheRightError)
{
    EXPECT_EQ(errorOf(GetParam().bytes), GetParam().error);
}

// The two messages separate the stages: bytes that are neither a loadable image nor a well-formed
// icon container give "Icon is invalid", while a valid container whose embedded image is refused
// gives the HICON message. The DIB offsets are the info header's size, width, height, bit count
// and compression fields, and an icon DIB's height counts both colour and mask rows, hence twice
// 200. The final lambda turns each case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFaviconRefuses,
    testing::Values(
        BadCase{"NeitherImageNorIcon", ByteVector(100, 'x'), "Icon is invalid"},
        BadCase{"Empty", ByteVector{}, "Icon is invalid"},
        BadCase{"TruncatedPngNotAnIcon",
                [] {
                    ByteVector png = encodeImage(solidImage(16, 16, 1, 1, 1), wxBITMAP_TYPE_PNG);
                    // Forty bytes keep the signature and the 33-byte IHDR chunk but drop the image
                    // data.
                    png.resize(40);
                    return png;
                }(),
                "Icon is invalid"},
        BadCase{"PngDeclaringHugeSize", pngDeclaring(100000, 100000), "Icon is invalid"},
        BadCase{"IconDirectoryLies",
                [] {
                    ByteVector ico = makeIconFile({{16, 16, 32, makeDib32(16, 16, 1, 2, 3, 255)}});
                    // Offset 14 is the first directory entry's data size, declared here as far
                    // beyond the end of the file.
                    put32(ico, 14, 1u << 30);
                    return ico;
                }(),
                "Icon is invalid"},
        BadCase{"DibWidthHuge", withDib([](ByteVector &d) { put32(d, 4, 100000); }),
                "Creating HICON from icon data failed"},
        BadCase{"DibHeightNegative", withDib([](ByteVector &d) { put32(d, 8, 0xFFFFFFE0); }),
                "Creating HICON from icon data failed"},
        BadCase{"DibRowsBeyondTheData", withDib([](ByteVector &d) { put32(d, 8, 2 * 200); }),
                "Creating HICON from icon data failed"},
        BadCase{"DibHeaderSizeBeyondTheData", withDib([](ByteVector &d) { put32(d, 0, 0x7FFFFFFF); }),
                "Creating HICON from icon data failed"},
        BadCase{"DibSixteenBits", withDib([](ByteVector &d) { put16(d, 14, 16); }),
                "Creating HICON from icon data failed"},
        BadCase{"DibCompressed", withDib([](ByteVector &d) { put32(d, 16, 1); }),
                "Creating HICON from icon data failed"},
        BadCase{"DibTooShortForHeader", makeIconFile({{16, 16, 32, ByteVector(20, 0)}}),
                "Creating HICON from icon data failed"},
        BadCase{"IconPngDeclaringHugeSize", makeIconFile({{16, 16, 32, pngDeclaring(70000, 16)}}),
                "Creating HICON from icon data failed"}),
    [](const testing::TestParamInfo<BadCase> &info) { return std::string(info.param.name); });

TEST(DecodeImage, DeclaredSizesBeyondTheLimitsAreRefusedBeforeDecoding)
{
    // JPEG: start of image, then a frame header declaring 60000 x 60000.
    const ByteVector jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0xEA, 0x60, 0xEA, 0x60,
                             0x03, 1,    0x22, 0,    2,    0x11, 1,    3,    0x11, 1};
    // The probe reads only the header, so it reports the declared width even though no image data
    // follows; decodeImage refuses on that size alone.
    ASSERT_TRUE(probeImage(jpeg, ImageFormat::Jpeg));
    EXPECT_EQ(probeImage(jpeg, ImageFormat::Jpeg)->width, 60000);
    EXPECT_FALSE(decodeImage(jpeg));

    // GIF: a small screen, but one frame of 65535 x 65535.
    ByteVector gif = {'G',  'I', 'F', '8', '9', 'a',  1,    0,    1,    0, 0, 0, 0,
                      0x2C, 0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0, 0x3B};
    ASSERT_TRUE(probeImage(gif, ImageFormat::Gif));
    EXPECT_EQ(probeImage(gif, ImageFormat::Gif)->height, 65535);
    EXPECT_FALSE(decodeImage(gif));

    // BMP declaring a negative (top-down) height of 2^31.
    ByteVector bmp = encodeImage(solidImage(2, 2, 0, 0, 0), wxBITMAP_TYPE_BMP);
    // The BMP file header takes 14 bytes, so the info header's height field starts at offset 22.
    put32(bmp, 22, 0x80000000);
    EXPECT_FALSE(decodeImage(bmp));

    const ByteVector png = encodeImage(solidImage(40, 30, 0, 0, 0), wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(decodeImage(png));
    // The first call lowers the dimension limits below the image's 40 x 30, and the second keeps
    // them generous but allows one byte less than the encoding, so each limit refuses on its own.
    EXPECT_FALSE(decodeImage(png, ImageLimits{png.size(), 32, 32, 1024}));
    EXPECT_FALSE(decodeImage(png, ImageLimits{png.size() - 1, 4096, 4096, 1u << 24}));
}

TEST(DecodeImage, ManyFramesCountTowardsTheLimit)
{
    ByteVector gif = {'G', 'I', 'F', '8', '9', 'a', 0, 4, 0, 4, 0, 0, 0}; // 1024 x 1024 screen
    for (int i = 0; i < 40; ++i)
        gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0});
    gif.push_back(0x3B);
    const std::optional<ImageInfo> info = probeImage(gif, ImageFormat::Gif);
    ASSERT_TRUE(info);
    // Each of the 40 frames is charged the full screen: 40 x 1,048,576 = 41,943,040 pixels, which
    // decodeImage refuses.
    EXPECT_EQ(info->totalPixels, 40u * 1024u * 1024u);
    EXPECT_FALSE(decodeImage(gif));
}

TEST(ImageWithReflection, LayoutFitsHalfTheAreaAndAlignsRight)
{
    const wxRect area(10, 100, 300, 60); // right edge (exclusive) at 310, middle line at 130
    // The image gets the upper half, 30 rows; 100 x 40 scaled to height 30 is 75 wide, placed
    // right-aligned at 310 - 1 - 75 = 234, with the reflection below the middle line at 130.
    const ReflectionLayout big = layoutImageWithReflection(100, 40, area);
    EXPECT_EQ(big.image, wxRect(310 - 1 - 75, 100, 75, 30));
    EXPECT_EQ(big.reflection, wxRect(310 - 1 - 75, 130, 75, 30));

    // 20 x 10 already fits, so it is not scaled, and it sits directly above the middle line: 130 -
    // 10 = 120.
    const ReflectionLayout small = layoutImageWithReflection(20, 10, area);
    EXPECT_EQ(small.image, wxRect(310 - 1 - 20, 120, 20, 10));
    EXPECT_EQ(small.reflection.y, 130);
}

TEST(ImageWithReflection, ReflectionIsFlippedAndFadesOut)
{
    wxImage image(1, 4, false);
    for (int y = 0; y < 4; ++y)
        image.SetRGB(0, y, static_cast<unsigned char>(10 * (y + 1)), 0, 0);
    const wxImage reflection = makeReflection(image);
    // The alpha falls by quarters and is then scaled by 127/255 in integer arithmetic: row 0 is
    // 255*3/4 = 191, then 191*127/255 = 95; the last row is 0.
    const int expected[4] = {255 * 3 / 4 * 127 / 255, 127 * 127 / 255, 63 * 127 / 255, 0};
    for (int y = 0; y < 4; ++y) {
        // The flip puts source row 3 - y at row y, so row 0 reads 40.
        EXPECT_EQ(reflection.GetRed(0, y), 10 * (4 - y)) << y;
        EXPECT_EQ(reflection.GetAlpha(0, y), expected[y]) << y;
    }
}

TEST(ImageWithReflection, TransparentPartsTakeTheBackground)
{
    wxImage image(2, 1, false);
    image.SetRGB(0, 0, 255, 0, 0);
    image.SetRGB(1, 0, 255, 0, 0);
    image.InitAlpha();
    image.SetAlpha(0, 0, 255);
    image.SetAlpha(1, 0, 0);
    // Blending each pixel with the background by its alpha leaves the opaque pixel red and turns
    // the transparent one into the background, both fully opaque.
    const wxImage composed = composeOnBackground(image, wxColour(0, 0, 200));
    EXPECT_EQ(at(composed, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(composed, 1, 0), (Rgba{0, 0, 200, 255}));
}

} // namespace

namespace {

TEST(ImageWithReflection, DrawsLogoAndFadedCopyOntoTheSurface)
{
    wxImage target(40, 40, false);
    target.SetRGB(wxRect(0, 0, 40, 40), 255, 255, 255);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(target));
        ASSERT_TRUE(gc);
        wxRect drawn;
        // Half of the 40-pixel height is 20 rows, so the 20 x 10 logo is not scaled; it lands at x
        // = 40 - 1 - 20 = 19 and y = 20 - 10 = 10, with its reflection in rows 20 to 29.
        draw_image_with_reflection(*gc, solidImage(20, 10, 0, 0, 0), wxRect(0, 0, 40, 40), *wxWHITE, drawn);
        EXPECT_EQ(drawn, wxRect(40 - 1 - 20, 10, 20, 10));
    }                                             // the image receives the drawing when the context goes
    EXPECT_EQ(target.GetRed(25, 15), 0);          // the logo
    EXPECT_EQ(target.GetRed(5, 15), 255);         // left of it: untouched
    const int nearTop = target.GetRed(25, 20);    // the reflection's first row: about half dark
    const int nearBottom = target.GetRed(25, 29); // its last row: almost the background
    EXPECT_GT(nearTop, 100);
    EXPECT_LT(nearTop, 160);
    EXPECT_GT(nearBottom, nearTop);
    EXPECT_GT(nearBottom, 230);

    // Drawing an empty image throws rather than drawing nothing.
    EXPECT_THROW(
        {
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(target));
            wxRect unused;
            draw_image_with_reflection(*gc, wxImage(), wxRect(0, 0, 40, 40), *wxWHITE, unused);
        },
        std::runtime_error);
}

TEST(DrawFavicon, DrawsAt16x16AtTruncatedPosition)
{
    wxImage target(32, 32, false);
    target.SetRGB(wxRect(0, 0, 32, 32), 255, 255, 255);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(target));
        // The position is truncated to (4, 2) and the 32 x 32 PNG is drawn at 16 x 16, covering
        // columns 4 to 19 and rows 2 to 17; the checks probe just inside and just outside those
        // edges.
        drawFavicon(*gc, 4.9, 2.2, encodeImage(solidImage(32, 32, 0, 0, 255), wxBITMAP_TYPE_PNG));
    }
    EXPECT_EQ(target.GetBlue(4, 2), 255);
    EXPECT_EQ(target.GetRed(4, 2), 0);
    EXPECT_EQ(target.GetRed(19, 17), 0);
    EXPECT_EQ(target.GetRed(20, 18), 255);
    EXPECT_EQ(target.GetRed(3, 2), 255);
}

} // namespace

#include "foundation/image_check.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::uint8_t> imageFile(const std::string &name)
{
    const std::string text =
        zandrel::test::readFile(std::filesystem::path(ZANDREL_TEST_DATA) / "images" / name);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// What may replace a stored favicon or logo, decided from the bytes alone: sound images pass, the
// hostile fixtures (and bytes that are no image) do not.
TEST(IsAcceptableImage, SoundImagesPassAndHostileOnesDoNot)
{
    struct Case {
        const char *file;
        bool acceptable;
    };
    const Case cases[] = {
        {"png_valid.png", true},
        {"gif_valid.gif", true},
        {"gif_interlaced_transparent.gif", true},
        {"gif_compressed.gif", true},
        {"gif_lzw_garbage.gif", false},
        {"png_huge_chunk.png", false},
        {"ico_png_huge_chunk.ico", false},
        {"ico_dib_huge.ico", false},
        {"ico_dib32.ico", true},
        {"jpeg_baseline.jpg", true},
        {"jpeg_progressive.jpg", true},
        // Every form of BMP the program decodes itself.
        {"bmp_rgb24.bmp", true},
        {"bmp_topdown32.bmp", true},
        {"bmp_pal1.bmp", true},
        {"bmp_pal4.bmp", true},
        {"bmp_pal8.bmp", true},
        {"bmp_rgb16.bmp", true},
        {"bmp_bitfields565.bmp", true},
        {"bmp_v5_alpha.bmp", true},
        {"bmp_rle8.bmp", true},
        {"bmp_rle4.bmp", true},
        {"bmp_core.bmp", true},
        {"bmp8_rle8_bad_free.bmp", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAcceptableImage(imageFile(c.file)), c.acceptable) << c.file;

    const std::string notAnImage = "<html>not an image</html>";
    EXPECT_FALSE(isAcceptableImage(std::vector<std::uint8_t>(notAnImage.begin(), notAnImage.end())));
    EXPECT_FALSE(isAcceptableImage({}));
    // Within the limits only: the valid PNG is 4 x 4.
    EXPECT_FALSE(isAcceptableImage(imageFile("png_valid.png"), ImageLimits{1u << 20, 3, 3, 9}));
}

// A BMP of the given size holding 8-bit run-length data that ends at once: 60 bytes, whatever size it
// declares, which a decoder still has to allocate and clear in full.
std::vector<std::uint8_t> emptyRle8Bmp(std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> file;
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    file = {'B', 'M'};
    put(60, 4);
    put(0, 4);
    put(58, 4);
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4); // RLE8
    put(2, 4);
    put(2835, 4);
    put(2835, 4);
    put(1, 4); // one palette entry
    put(0, 4);
    put(0x00FF0000, 4);
    file.push_back(0); // end of bitmap
    file.push_back(1);
    return file;
}

// A picture is decoded only up to the size its use needs (favicons drawn at 16 x 16, logos in the
// banner), and what its pixels take once decoded is known before the decoder runs, to be counted
// against the byte budget: 0 for a picture that will not be decoded at all.
TEST(PictureLimits, EachUseDecodesOnlyPicturesOfItsSize)
{
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        const ImageLimits &limits;
        bool acceptable;
        std::uint64_t decoded;
    };
    const ImageLimits any{};
    const Case cases[] = {
        {"60-byte BMP of 4096 x 4096 as a favicon", emptyRle8Bmp(4096, 4096), kFaviconLimits, false, 0},
        {"60-byte BMP of 4096 x 4096 as a logo", emptyRle8Bmp(4096, 4096), kLogoLimits, false, 0},
        {"60-byte BMP of 4096 x 4096 elsewhere", emptyRle8Bmp(4096, 4096), any, true, 64u << 20},
        {"favicon at the limit", emptyRle8Bmp(512, 512), kFaviconLimits, true, 512u * 512u * 4u},
        {"favicon one row over", emptyRle8Bmp(512, 513), kFaviconLimits, false, 0},
        {"logo at the limit", emptyRle8Bmp(1024, 1024), kLogoLimits, true, 4u << 20},
        {"logo one column over", emptyRle8Bmp(1025, 1), kLogoLimits, false, 0},
        {"the overlapping-palette favicon", imageFile("bmp8_rle8_bad_free.bmp"), kFaviconLimits, true,
         16u * 16u * 4u},
        {"a PNG favicon", imageFile("png_valid.png"), kFaviconLimits, true, 4u * 4u * 4u},
        {"an icon file", imageFile("ico_dib32.ico"), kFaviconLimits, true, 256u * 256u * 4u},
        {"no picture", std::vector<std::uint8_t>{'<', 'p', '>'}, kFaviconLimits, false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isAcceptableImage(c.bytes, c.limits), c.acceptable) << c.what;
        EXPECT_EQ(decodedBytes(c.bytes, c.limits), c.decoded) << c.what;
    }
}

// An icon file passes when its directory and every image in it are sound.
TEST(IsAcceptableImage, IconFilesAreCheckedImageByImage)
{
    const std::vector<std::uint8_t> png = imageFile("png_valid.png");
    std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 4, 4, 0, 0, 1, 0, 32, 0};
    const auto put32 = [&ico](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            ico.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(png.size()));
    put32(22);
    ico.insert(ico.end(), png.begin(), png.end());
    EXPECT_TRUE(isAcceptableImage(ico));

    std::vector<std::uint8_t> lyingSize = ico;
    lyingSize[14] = 0xFF; // the image runs past the end
    EXPECT_FALSE(isAcceptableImage(lyingSize));
    std::vector<std::uint8_t> noImages = ico;
    noImages[4] = 0;
    EXPECT_FALSE(isAcceptableImage(noImages));
}

} // namespace

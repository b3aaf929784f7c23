#include "foundation/image_check.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::uint8_t> imageFile(const std::string &name)
{
    const std::string text = zandrel::test::readFile(std::filesystem::path(ZANDREL_TEST_DATA) / "images" / name);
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

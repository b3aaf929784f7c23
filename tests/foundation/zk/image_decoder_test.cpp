#include "foundation/zk/favicon_drawing.h"
#include "foundation/zk/image_decoder.h"

#include "tests/foundation/zk/icon_fixtures.h"
#include "tests/support/limited_run.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

using zandrel::test::ByteVector;
using zandrel::test::describe;
using zandrel::test::encodeImage;
using zandrel::test::put32;
using zandrel::test::solidImage;
using zandrel::test::LimitedOutcome;
using zandrel::test::runLimited;

ByteVector imageFile(const std::string &name)
{
    const std::string text = zandrel::test::readFile(std::filesystem::path(ZANDREL_TEST_DATA) / "images" / name);
    return ByteVector(text.begin(), text.end());
}

// The GIF fixtures are 5 x 11 pixels whose colour index is (x + y) % 3 over red, green, blue.
void expectGifPixels(const wxImage &image, bool thirdTransparent)
{
    ASSERT_EQ(image.GetWidth(), 5);
    ASSERT_EQ(image.GetHeight(), 11);
    const unsigned char colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 5; ++x) {
            const int index = (x + y) % 3;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (thirdTransparent && index == 2) {
                EXPECT_EQ(image.GetAlpha(x, y), 0);
                continue;
            }
            EXPECT_EQ(image.GetRed(x, y), colours[index][0]);
            EXPECT_EQ(image.GetGreen(x, y), colours[index][1]);
            EXPECT_EQ(image.GetBlue(x, y), colours[index][2]);
            if (image.HasAlpha()) {
                EXPECT_EQ(image.GetAlpha(x, y), 255);
            }
        }
    }
}

TEST(DecodeGif, FirstFrameWithItsColoursInterlaceAndTransparency)
{
    const auto plain = decodeImage(imageFile("gif_valid.gif"));
    ASSERT_TRUE(plain);
    expectGifPixels(*plain, false);
    const auto interlaced = decodeImage(imageFile("gif_interlaced_transparent.gif"));
    ASSERT_TRUE(interlaced);
    expectGifPixels(*interlaced, true);

    // Compressed codes, the code size growing as the table fills.
    const auto compressed = decodeImage(imageFile("gif_compressed.gif"));
    ASSERT_TRUE(compressed);
    ASSERT_EQ(compressed->GetWidth(), 40);
    ASSERT_EQ(compressed->GetHeight(), 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int index = ((x / 3) * 7 + (y / 2) * 3 + (x * y) % 5) % 256;
            ASSERT_EQ(compressed->GetRed(x, y), (index * 37) % 256) << x << "," << y;
            ASSERT_EQ(compressed->GetGreen(x, y), (index * 91) % 256) << x << "," << y;
        }
    }
}

// Images built to crash or exhaust a decoder, through the favicon entry point, each in a child with
// a time and memory limit: refused (the favicon decoder throws, so a stored icon is left alone), never
// a crash.
TEST(DecodeHostileImages, RefusedWithoutCrashOrHugeAllocation)
{
    const char *files[] = {"gif_lzw_garbage.gif", "png_huge_chunk.png", "ico_png_huge_chunk.ico", "ico_dib_huge.ico"};
    for (const char *name : files) {
        const ByteVector bytes = imageFile(name);
        const auto outcome = runLimited(
            [&] {
                try {
                    decodeFavicon(bytes);
                    return false;
                } catch (const std::runtime_error &) {
                    return true;
                }
            },
            20, 256);
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << name << ": " << describe(outcome);
    }
}

// Garbage LZW data of every kind (random codes after a sound header) never crashes the GIF decoder and
// never gives an image of another size.
TEST(DecodeHostileImages, RandomLzwDataNeverCrashes)
{
    const auto outcome = runLimited([] {
        std::srand(20);
        for (int round = 0; round < 3000; ++round) {
            ByteVector gif = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
            gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 16, 0, 16, 0, 0, static_cast<std::uint8_t>(1 + std::rand() % 9)});
            const int length = 1 + std::rand() % 255;
            gif.push_back(static_cast<std::uint8_t>(length));
            for (int i = 0; i < length; ++i)
                gif.push_back(static_cast<std::uint8_t>(std::rand()));
            gif.insert(gif.end(), {0, 0x3B});
            if (const auto image = decodeImage(gif); image && (image->GetWidth() != 16 || image->GetHeight() != 16))
                return false;
        }
        return true;
    });
    EXPECT_EQ(outcome, LimitedOutcome::Passed) << describe(outcome);
}

// The chunk and header checks keep sound images: a PNG and a BMP still decode.
TEST(DecodeHostileImages, SoundPngAndBmpStillDecode)
{
    const auto png = decodeImage(imageFile("png_valid.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetWidth(), 4);
    EXPECT_EQ(png->GetRed(1, 0), 60);
    const auto bmp = decodeImage(encodeImage(solidImage(3, 2, 10, 20, 30), wxBITMAP_TYPE_BMP));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->GetBlue(2, 1), 30);

    // A colour count is never trusted: a 24-bit picture has no palette to read.
    ByteVector lyingPalette = encodeImage(solidImage(3, 2, 10, 20, 30), wxBITMAP_TYPE_BMP);
    put32(lyingPalette, 46, 0xFFFFFFFF);
    const auto lying = decodeImage(lyingPalette);
    ASSERT_TRUE(lying);
    EXPECT_EQ(lying->GetGreen(0, 0), 20);
    ByteVector shortPixels = encodeImage(solidImage(30, 20, 10, 20, 30), wxBITMAP_TYPE_BMP);
    shortPixels.resize(shortPixels.size() / 2);
    EXPECT_FALSE(decodeImage(shortPixels));
}

// The sample of every BMP form decodes through the program's own decoder to its declared size, the
// favicon that broke wx's reader among them.
TEST(DecodeHostileImages, EveryBmpFormDecodesToItsSize)
{
    const std::pair<const char *, wxSize> cases[] = {
        {"bmp_rgb24.bmp", {16, 16}},      {"bmp_topdown32.bmp", {16, 16}},
        {"bmp_pal1.bmp", {16, 16}},       {"bmp_pal4.bmp", {16, 16}},
        {"bmp_pal8.bmp", {16, 16}},       {"bmp_rgb16.bmp", {16, 16}},
        {"bmp_bitfields565.bmp", {8, 8}}, {"bmp_v5_alpha.bmp", {8, 8}},
        {"bmp_rle8.bmp", {8, 8}},         {"bmp_rle4.bmp", {8, 8}},
        {"bmp_core.bmp", {2, 2}},         {"bmp8_rle8_bad_free.bmp", {16, 16}},
    };
    for (const auto &[file, size] : cases) {
        const auto image = decodeImage(imageFile(file));
        ASSERT_TRUE(image) << file;
        EXPECT_EQ(image->GetSize(), size) << file;
    }
    const auto alpha = decodeImage(imageFile("bmp_v5_alpha.bmp"));
    ASSERT_TRUE(alpha && alpha->HasAlpha());
    EXPECT_EQ(alpha->GetAlpha(0, 7), 0);
    EXPECT_EQ(alpha->GetAlpha(7, 0), 224); // bottom-up rows: the top row is the last stored
}

} // namespace

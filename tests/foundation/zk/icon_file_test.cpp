/*
 * Tests IconFile, which reads the bytes of an icon file, against files built by makeIconFile. It
 * covers which single byte changes make a file invalid, how the directory becomes a resource
 * directory with ids, which reads throw outside the data, how IconGroupResource copies the images
 * and which image chooseIconImage picks for 16 x 16. Offsets written with put16 and put32 follow
 * the icon file layout: a 6-byte header with reserved, type and count, then 16-byte entries, the
 * first entry's image size at byte 14 and its offset at byte 18.
 */
#include "foundation/zk/icon_file.h"

#include "tests/foundation/zk/icon_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace zandrel::test;

ByteVector bytesOf(std::size_t n, std::uint8_t value = 0x5A)
{
    return ByteVector(n, value);
}

ByteVector oneImageFile()
{
    // One 16 x 16 32-bit image whose data starts at offset 22, after the 6-byte header and one
    // 16-byte entry.
    return makeIconFile({{16, 16, 32, bytesOf(1150)}});
}

struct ValidityCase {
    const char *name;
    ByteVector bytes;
    bool valid;
};

// Starts from the valid one-image file and applies one change, expected invalid unless the caller
// says otherwise.
ValidityCase mutated(const char *name, void (*change)(ByteVector &), bool valid = false)
{
    ByteVector bytes = oneImageFile();
    change(bytes);
    return {name, bytes, valid};
}

class IconFileValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(IconFileValidity, ChecksEveryPartAgainstTheData)
{
    const IconFile file(GetParam().bytes);
    EXPECT_EQ(file.isValid(), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconFileValidity,
    testing::Values(ValidityCase{"OneImageAtOffset22", oneImageFile(), true},
                    mutated("CutShortByOneByte", [](ByteVector &b) { b.pop_back(); }),
                    mutated("CursorType", [](ByteVector &b) { put16(b, 2, 2); }),
                    mutated("ReservedNotZero", [](ByteVector &b) { put16(b, 0, 1); }),
                    mutated("CountZero", [](ByteVector &b) { put16(b, 4, 0); }),
                    mutated("CountLargerThanDirectory", [](ByteVector &b) { put16(b, 4, 0xFFFF); }),
                    mutated("ImageSizeZero", [](ByteVector &b) { put32(b, 14, 0); }),
                    mutated("ImageBeyondEnd", [](ByteVector &b) { put32(b, 18, 23); }),
                    mutated("OffsetPlusSizeWrapsAround",
                            [](ByteVector &b) {
                                // With the offset below, 0x20 + 0xFFFFFFF0 = 0x100000010, which in
                                // 32 bits wraps to 0x10, inside the file, yet the file must still
                                // be refused.
                                put32(b, 14, 0x20);
                                put32(b, 18, 0xFFFFFFF0);
                            }),
                    mutated("HugeDeclaredSize", [](ByteVector &b) { put32(b, 14, 0xFFFFFFFF); }),
                    ValidityCase{"HeaderOnly", ByteVector{0, 0, 1, 0, 1, 0}, false},
                    ValidityCase{"ShorterThanHeader", ByteVector{0, 0, 1, 0, 1}, false},
                    ValidityCase{"NotAnIcon", bytesOf(300, 'x'), false},
                    ValidityCase{"ThreeImages",
                                 makeIconFile({{16, 16, 8, bytesOf(10)},
                                               {32, 32, 8, bytesOf(20)},
                                               {48, 48, 32, bytesOf(30)}}),
                                 true}),
    [](const testing::TestParamInfo<ValidityCase> &info) { return std::string(info.param.name); });

TEST(IconFile, EmptyBytesAreRefused)
{
    EXPECT_THROW(IconFile(ByteVector{}), std::invalid_argument);
    // Only empty input throws: three bytes, shorter than the header, give a file with no images.
    EXPECT_EQ(IconFile(ByteVector{0, 0, 1}).count(), 0);
}

TEST(IconFile, ResourceDirectoryNumbersImagesInFileOrder)
{
    const IconFile file(
        makeIconFile({{16, 16, 8, bytesOf(10)}, {32, 32, 4, bytesOf(20)}, {0, 0, 32, bytesOf(30)}}));
    std::vector<std::uint8_t> dir;
    file.GetIconResource(dir);
    // A 6-byte header plus 14 bytes per image: 6 + 3 x 14 = 48.
    ASSERT_EQ(dir.size(), 48u);
    EXPECT_EQ(ByteVector(dir.begin(), dir.begin() + 6),
              ByteVector(file.bytes().begin(), file.bytes().begin() + 6));
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 6 + 14 * i;
        // The first 12 bytes of the file's entry, then the id.
        EXPECT_TRUE(std::equal(dir.begin() + at, dir.begin() + at + 12, file.bytes().begin() + 6 + 16 * i));
        // Ids are little-endian and number the images 1, 2, 3 in file order.
        EXPECT_EQ(dir[at + 12] | (dir[at + 13] << 8), i + 1);
    }
}

TEST(IconFile, EntriesAndImagesOutsideTheDataThrow)
{
    ByteVector bytes = oneImageFile();
    // An offset near the top of the 32-bit range puts the image outside the data.
    put32(bytes, 18, 0xFFFFFFF0);
    const IconFile file(bytes);
    EXPECT_THROW(file.image(0), std::runtime_error);
    EXPECT_THROW(IconGroupResource{file}, std::runtime_error);
    // The file has one entry, so index 1 is out of range.
    EXPECT_THROW(file.entry(1), std::runtime_error);

    // The header claims two entries, but only two bytes of the first follow.
    const IconFile truncated(ByteVector{0, 0, 1, 0, 2, 0, 16, 16});
    EXPECT_THROW(truncated.entry(0), std::runtime_error);
    std::vector<std::uint8_t> dir;
    EXPECT_THROW(truncated.GetIconResource(dir), std::runtime_error);
}

TEST(IconFile, GroupCopiesEachImage)
{
    const IconFile file(makeIconFile({{16, 16, 8, bytesOf(10, 1)}, {256, 256, 32, bytesOf(20, 2)}}));
    const IconGroupResource group(file);
    ASSERT_EQ(group.images().size(), 2u);
    // Each image's bytes, width and size are copied from its entry and data.
    EXPECT_EQ(group.images()[0]->m_data, bytesOf(10, 1));
    EXPECT_EQ(group.images()[1]->m_width, 256);
    EXPECT_EQ(group.images()[1]->m_size, 20u);
}

struct ChoiceCase {
    const char *name;
    std::vector<IconImageSpec> images;
    int expected;
};

class ChooseIconImage : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseIconImage, PicksTheBestFitFor16x16)
{
    // The expected value is the 1-based position of the chosen image in the file.
    EXPECT_EQ(chooseIconImage(IconFile(makeIconFile(GetParam().images)), 16, 16), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseIconImage,
    testing::Values(ChoiceCase{"ExactSizeWins", {{32, 32, 32, bytesOf(4)}, {16, 16, 8, bytesOf(4)}}, 2},
                    ChoiceCase{"MoreColoursAtExactSize",
                               {{16, 16, 4, bytesOf(4)}, {16, 16, 32, bytesOf(4)}, {16, 16, 8, bytesOf(4)}},
                               2},
                    ChoiceCase{"SmallestLargerImage",
                               {{48, 48, 32, bytesOf(4)}, {24, 24, 32, bytesOf(4)}, {8, 8, 32, bytesOf(4)}},
                               2},
                    ChoiceCase{"LargestSmallerImage", {{8, 8, 32, bytesOf(4)}, {12, 12, 8, bytesOf(4)}}, 2}),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

} // namespace

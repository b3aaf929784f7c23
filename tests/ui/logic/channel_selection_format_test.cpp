/*
 * Tests the text form of a channel selection and its reader. The writer puts a count first, then
 * the ids in ascending order separated by spaces, encoded as UTF-16LE bytes that end in a two-byte
 * NUL. The round-trip test writes ids and reads them back. The parameterised cases feed short,
 * padded or malformed bytes and check that the reader keeps only the ids it could read, and that
 * it replaces whatever the target held before.
 */
#include "ui/logic/channel_selection_format.h"

#include "foundation/ustring.h"

#include <gtest/gtest.h>

namespace {

// Builds reader input in the same byte form the writer uses; every input given here is plain
// ASCII.
std::string utf16le(const std::string &ascii)
{
    return utf8ToUtf16LeBytes(ascii);
}

TEST(ChannelSelectionFormat, WritesCountThenAscendingIdsAsUtf16WithNul)
{
    EXPECT_EQ(channelSelectionText({12, 5}), "2 5 12");
    EXPECT_EQ(channelSelectionText({}), "0");
    // Ids are sorted as numbers, so -1 comes before the largest 64-bit value and the extremes
    // survive unchanged.
    EXPECT_EQ(channelSelectionText({-1, 9223372036854775807}), "2 -1 9223372036854775807");

    const std::string bytes = channelSelectionBytes({12, 5});
    // "2 5 12" is six characters plus the terminator, seven UTF-16 units, so fourteen bytes.
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes, std::string("2\0 \0"
                                 "5\0 \0"
                                 "1\0"
                                 "2\0"
                                 "\0\0",
                                 14));
}

TEST(ChannelSelectionFormat, RoundTrip)
{
    for (const channel_ids_t &ids : {channel_ids_t{}, channel_ids_t{7}, channel_ids_t{1, 2, 3, 1000000000000},
                                     channel_ids_t{-5, 0, 5}}) {
        // Starting from a non-empty set shows that the reader clears the target rather than
        // merging into it.
        channel_ids_t read{99};
        readChannelSelection(channelSelectionBytes(ids), read);
        EXPECT_EQ(read, ids);
    }
}

struct ReadCase {
    const char *name;
    std::string bytes;
    channel_ids_t expected;
};

class ReadChannelSelection : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadChannelSelection, ReadsOnlyWhatIsThere)
{
    // 42 is in no expected set, so every case also proves that the old contents are dropped.
    channel_ids_t ids{42};
    readChannelSelection(GetParam().bytes, ids);
    EXPECT_EQ(ids, GetParam().expected);
}

// From these cases: the count caps how many ids are read but need not be reached, duplicates
// collapse, reading stops at the first token that is not a valid id, a negative count or an odd
// byte length yields nothing, and bytes after the NUL are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadChannelSelection,
    testing::Values(ReadCase{"Zero", utf16le("0") + std::string(2, '\0'), {}},
                    ReadCase{"ShorterThanItsCount", utf16le("5 1 2"), {1, 2}},
                    ReadCase{"DuplicatesCollapse", utf16le("3 4 4 4"), {4}},
                    ReadCase{"ExtraIdsBeyondTheCountIgnored", utf16le("1 8 9"), {8}},
                    ReadCase{"OtherBlanks", utf16le("2\t3\r\n4"), {3, 4}},
                    ReadCase{
                        "TextAfterNulIgnored", utf16le("1 3") + std::string(2, '\0') + utf16le("7"), {3}},
                    ReadCase{"GarbageEndsReading", utf16le("3 1 x 2"), {1}},
                    ReadCase{"IdOutOfRange", utf16le("2 1 99999999999999999999"), {1}},
                    ReadCase{"NegativeCount", utf16le("-1 5"), {}},
                    ReadCase{"HugeCountFewIds", utf16le("18446744073709551615 6"), {6}},
                    ReadCase{"OddTrailingByte", utf16le("1 5") + std::string(1, '7'), {}},
                    ReadCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

} // namespace

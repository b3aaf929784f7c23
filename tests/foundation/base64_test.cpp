/*
 * Checks base64 encoding and decoding. Encoding pads the last group with '=' and breaks its output
 * with CR LF after each full 72-character line. Decoding reports a status, how many input
 * characters it consumed, and the bytes. The table cases fix how decoding treats line breaks,
 * junk, a cut-off tail and '=' in each position. The pointer form takes the input length in and
 * gives the consumed count back through the same variable.
 */
#include "foundation/base64.h"

#include <gtest/gtest.h>

namespace {

// Builds the 256 byte values 0 to 255 in order, so the prefixes used below cover NUL and high
// bytes as well as text.
std::string allBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

TEST(Base64Encode, StandardGroupsAndPadding)
{
    EXPECT_EQ(base64Encode("abc"), "YWJj");
    EXPECT_EQ(base64Encode("ab"), "YWI=");
    EXPECT_EQ(base64Encode("a"), "YQ==");
    EXPECT_EQ(base64Encode(""), "");
    EXPECT_EQ(base64Encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");
}

TEST(Base64Encode, AppendsAndBreaksLinesAfter72Characters)
{
    std::string out = "prefix:";
    // The three-argument form appends to out and keeps what was there; 3 bytes give one group
    // after the prefix.
    base64Encode("abc", 3, out);
    EXPECT_EQ(out, "prefix:YWJj");

    // 54 bytes are 18 groups of 4, exactly 72 characters, and get no break because nothing follows
    // them.
    const std::string line54(54, 'x');
    EXPECT_EQ(base64Encode(line54).size(), 72u);
    EXPECT_EQ(base64Encode(line54).find('\r'), std::string::npos);

    // 57 bytes make 76 characters: a break after the first 72, then the last 4, so 78 in all.
    const std::string encoded = base64Encode(std::string(57, 'x'));
    ASSERT_EQ(encoded.size(), 72u + 2u + 4u);
    EXPECT_EQ(encoded.substr(72, 2), "\r\n");
    const std::string twoLines = base64Encode(std::string(108, 'x'));
    EXPECT_EQ(twoLines.size(), 72u + 2u + 72u);
    EXPECT_EQ(twoLines.rfind("\r\n"), 72u); // no break after the last group
    // 109 bytes make 148 characters, so the second line is broken too, at 72 + 2 + 72 = 146.
    EXPECT_EQ(base64Encode(std::string(109, 'x')).rfind("\r\n"), 146u);
}

TEST(Base64Decode, RoundTripsEveryByteValueAcrossLineBreaks)
{
    // Sizes 53 to 57 straddle the 54-byte line, so decoding must skip the CR LF the encoder wrote.
    for (std::size_t n : {0u, 1u, 2u, 3u, 53u, 54u, 55u, 57u, 200u, 256u}) {
        const std::string data = allBytes().substr(0, n);
        std::string decoded;
        base64Decode(base64Encode(data), decoded);
        EXPECT_EQ(decoded, data) << n;
    }
}

struct DecodeCase {
    const char *name;
    std::string in;
    int status;
    std::size_t consumed;
    std::string out;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class Base64DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTable, StatusConsumedAndOutput)
{
    const auto &c = GetParam();
    std::size_t length = c.in.size();
    // out starts non-empty and each case expects exactly its own output, so this form replaces
    // what out held.
    std::string out = "old";
    EXPECT_EQ(base64Decode(c.in.data(), &length, out), c.status);
    EXPECT_EQ(length, c.consumed);
    EXPECT_EQ(out, c.out);
}

// Status 0 marks data ended by '=' and -1 data that was not. Consumption runs through the first
// '=' that ends the data, as "YQ==" consumes 3. An '=' at the start of a group ends nothing and is
// not consumed. Only whole groups count, so "YWJjYW" consumes 4. Skipped characters before or
// inside a group are consumed.
INSTANTIATE_TEST_SUITE_P(Table, Base64DecodeTable,
                         testing::Values(DecodeCase{"complete", "YWJj", -1, 4, "abc"},
                                         DecodeCase{"paddedOne", "YQ==", 0, 3, "a"},
                                         DecodeCase{"paddedTwo", "YWI=", 0, 4, "ab"},
                                         DecodeCase{"lineBreakInside", "YW\r\nJj", -1, 6, "abc"},
                                         DecodeCase{"dotsAreZero", "....", -1, 4, std::string(3, '\0')},
                                         DecodeCase{"leadingJunkConsumed", " \r\nYWJj", -1, 7, "abc"},
                                         DecodeCase{"incompleteTailNotDecoded", "YWJjYW", -1, 4, "abc"},
                                         DecodeCase{"equalsAtGroupStart", "YWJj=", -1, 4, "abc"},
                                         DecodeCase{"onlyEquals", "==", -1, 0, ""},
                                         DecodeCase{"singleValueThenEquals", "Y=", 0, 2, "`"},
                                         DecodeCase{"stopsAtEquals", "YQ==YWJj", 0, 3, "a"},
                                         DecodeCase{"garbageSkipped", "Y!W@J#j", -1, 7, "abc"},
                                         DecodeCase{"empty", "", -1, 0, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Base64Decode, NullArgumentsChangeNothing)
{
    std::string out = "kept";
    std::size_t length = 4;
    // Either null argument returns kBase64NullArgument before anything is written, so out and
    // length keep their values.
    EXPECT_EQ(base64Decode("YWJj", nullptr, out), kBase64NullArgument);
    EXPECT_EQ(base64Decode(nullptr, &length, out), kBase64NullArgument);
    EXPECT_EQ(out, "kept");
    EXPECT_EQ(length, 4u);
}

TEST(Base64Decode, LengthLimitsTheInput)
{
    // Only the first 4 of the 8 characters are read; they hold no '=', so the status is -1 and all
    // 4 are consumed.
    std::size_t length = 4;
    std::string out;
    EXPECT_EQ(base64Decode("YWJjZGVm", &length, out), -1);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(length, 4u);
}

TEST(Base64Decode, StringFormGivesTheStatus)
{
    std::string out;
    // This form returns only the status; kBase64Ended and kBase64NoEnd match the 0 and -1 in the
    // table.
    EXPECT_EQ(base64Decode(std::string_view("YQ=="), out), kBase64Ended);
    EXPECT_EQ(out, "a");
    EXPECT_EQ(base64Decode(std::string_view(), out), kBase64NoEnd);
    EXPECT_EQ(out, "");
}

} // namespace

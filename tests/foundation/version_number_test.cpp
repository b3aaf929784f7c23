/*
 * Checks VersionNumber, covering lenient parsing into four 16-bit parts, range-checked parsing
 * that refuses values that would wrap, ordering as one packed 64-bit number, splitting of two
 * 32-bit file-version words, and the build's own version. parse never fails: blanks, dots and
 * commas separate parts, missing parts are 0, and parts past the fourth are dropped. parseInRange
 * gives an empty result when any of the first four parts is out of range.
 */
#include "foundation/version_number.h"

#include <gtest/gtest.h>

#include "foundation/version_info.h"

namespace {

struct ParseCase {
    const char *text;
    VersionNumber expected;
};

TEST(VersionNumber, ParsesPartsSeparatedByDotsCommasAndBlanks)
{
    // Worked wrap: 70000 - 65536 = 4464, so parse keeps the low 16 bits of an oversized part.
    const ParseCase cases[] = {
        {"3.2.0.17", {3, 2, 0, 17}},
        {"3,2,0,17", {3, 2, 0, 17}},
        {"3 2 0 17", {3, 2, 0, 17}},
        {"1, 2, 3", {1, 2, 3, 0}},
        {"3.2", {3, 2, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"1.70000", {1, 4464, 0, 0}}, // each part keeps its low 16 bits
        {"1.2.3.4.5", {1, 2, 3, 4}},  // further parts are ignored
        {"1..2", {1, 2, 0, 0}},       // empty pieces do not count
        {"7b.2x", {7, 2, 0, 0}},      // a part stops at its first non-digit
        {"x.5", {0, 5, 0, 0}},        // and is 0 without digits
        {"65535.65535.65535.65535", {65535, 65535, 65535, 65535}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VersionNumber::parse(c.text).toString(), c.expected.toString()) << c.text;
}

TEST(VersionNumber, ReadsVersionsFromOutsideOnlyWhenEveryPartFits)
{
    const ParseCase accepted[] = {
        {"3.2.0.17", {3, 2, 0, 17}}, {"65535.65535.65535.65535", {65535, 65535, 65535, 65535}},
        {"", {0, 0, 0, 0}},          {"1.2.3.4.99999", {1, 2, 3, 4}}, // a fifth part is not read
        {"-0.1", {0, 1, 0, 0}},      {"+7", {7, 0, 0, 0}},
    };
    for (const auto &c : accepted) {
        // Signs are accepted as long as the value fits, so -0 reads as 0 while -1 is refused.
        const auto version = VersionNumber::parseInRange(c.text);
        ASSERT_TRUE(version) << c.text;
        EXPECT_EQ(version->toString(), c.expected.toString()) << c.text;
    }
    // Each of these would wrap to a small or a huge version; 65536.0 would even read as 0.0.
    for (const char *text : {"65536", "3.65536", "1.2.3.70000", "-1", "3.-1", "1.99999999999999999999",
                             "4294967296.0", "1.2.3.-65535"}) {
        EXPECT_FALSE(VersionNumber::parseInRange(text)) << text;
    }
}

TEST(VersionNumber, ComparesParsedTextsAsOnePackedNumber)
{
    struct Case {
        const char *lower;
        const char *higher;
    };
    const Case cases[] = {
        {"1.2.3.4", "1.2.3.10"},    // numerically, not as text
        {"1.2.2.65535", "1.2.3.4"}, // a higher part outweighs every lower one
        {"0.9.9.9", "1"},           {"3.2", "3.2.0.1"}, {"1.65535.65535.65535", "2"},
    };
    for (const auto &c : cases) {
        const auto lower = VersionNumber::parse(c.lower);
        const auto higher = VersionNumber::parse(c.higher);
        EXPECT_LT(lower, higher) << c.lower << " < " << c.higher;
        EXPECT_GT(higher, lower);
        EXPECT_NE(lower, higher);
    }
    EXPECT_EQ(VersionNumber::parse("3.2.0.0"), VersionNumber::parse("3,2"));
    EXPECT_EQ(VersionNumber(1, 2, 3, 4).toUInt64(), 0x0001000200030004ull);
}

TEST(VersionNumber, ParsesTheTextsOfCatalogues)
{
    struct Case {
        const char *text;
        VersionNumber expected;
        bool valid;
    };
    // Blanks around separators and mixed separators are allowed, and a part is read only as far as
    // its digits go.
    const Case cases[] = {
        {"3.2.0.17", {3, 2, 0, 17}, true},
        {"3,2,0,17", {3, 2, 0, 17}, true},
        {"3 2 0 17", {3, 2, 0, 17}, true},
        {"3.2", {3, 2, 0, 0}, true},
        {"", {}, true},
        {"1..2", {1, 2, 0, 0}, true},
        {" 1. 2 ,3", {1, 2, 3, 0}, true},
        {"1.2.3.4.5", {1, 2, 3, 4}, true},
        {"1.2.3.4.70000", {1, 2, 3, 4}, true}, // pieces after the fourth are not read
        {"65535.65535.65535.65535", {65535, 65535, 65535, 65535}, true},
        {"7beta.3", {7, 3, 0, 0}, true},
        {"x.3", {0, 3, 0, 0}, true},
        {"+4.-0", {4, 0, 0, 0}, true},
        {"1.65536", {}, false},
        {"1.70000", {}, false},
        {"99999999999999999999", {}, false},
        {"1.-1", {}, false},
    };
    for (const Case &c : cases) {
        const auto parsed = VersionNumber::parseInRange(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        const VersionNumber v = parsed.value_or(VersionNumber());
        EXPECT_EQ(v, c.expected) << c.text << " gave " << v.toString();
    }
}

TEST(VersionNumber, ComparesAsOnePackedNumber)
{
    const VersionNumber v1234(1, 2, 3, 4);
    EXPECT_LT(v1234, VersionNumber(1, 2, 3, 10));
    EXPECT_GT(v1234, VersionNumber(1, 2, 2, 65535));
    EXPECT_GT(VersionNumber(2, 0, 0, 0), VersionNumber(1, 65535, 65535, 65535));
    EXPECT_LE(v1234, VersionNumber(1, 2, 3, 4));
    EXPECT_GE(v1234, VersionNumber(1, 2, 3, 4));
    EXPECT_NE(v1234, VersionNumber(4, 3, 2, 1));
    EXPECT_EQ(VersionNumber(65535, 0, 0, 1).toUInt64(), 0xFFFF000000000001ull);
    EXPECT_EQ(VersionNumber().toUInt64(), 0u);
}

TEST(VersionNumber, SplitsTheTwoWordsOfAFileVersion)
{
    // The high half of each word is the first of its pair: 0x0003 and 0x0002 give 3.2, while
    // 0x0000 and 0x0011 give 0.17.
    const VersionNumber v(0x00030002u, 0x00000011u);
    EXPECT_EQ(v, VersionNumber(3, 2, 0, 17));
    EXPECT_EQ(v.toString(), "3.2.0.17");
}

TEST(VersionNumber, ProgramVersionComesFromTheBuild)
{
    const VersionNumber v = VersionNumber::ofProgram();
    EXPECT_EQ(v, VersionNumber(zandrel::version::major, zandrel::version::minor, zandrel::version::patch,
                               zandrel::version::build));
    // The build's version text must parse in range to the same four numbers, so the text and the
    // numeric constants cannot drift apart.
    const auto parsed = VersionNumber::parseInRange(zandrel::version::text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, v);
}

} // namespace

#include "updater/version_number.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

struct ParseCase {
    const char *text;
    VersionNumber expected;
};

TEST(VersionNumber, ParsesPartsSeparatedByDotsCommasAndBlanks)
{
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

TEST(VersionNumber, ComparesAsOnePackedNumber)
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

} // namespace
} // namespace updater

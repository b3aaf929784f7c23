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

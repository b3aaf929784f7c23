#include "foundation/version_number.h"

#include <gtest/gtest.h>

#include "foundation/version_info.h"

namespace {

TEST(VersionNumber, ParsesTheTextsOfCatalogues)
{
    struct Case {
        const char *text;
        VersionNumber expected;
        bool valid;
    };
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
        VersionNumber v(9, 9, 9, 9);
        EXPECT_EQ(v.parse(c.text), c.valid) << c.text;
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
    const VersionNumber v(0x00030002u, 0x00000011u);
    EXPECT_EQ(v, VersionNumber(3, 2, 0, 17));
    EXPECT_EQ(v.toString(), "3.2.0.17");
}

TEST(VersionNumber, ProgramVersionComesFromTheBuild)
{
    const VersionNumber v = VersionNumber::ofProgram();
    EXPECT_EQ(v, VersionNumber(zandrel::version::major, zandrel::version::minor, zandrel::version::patch,
                               zandrel::version::build));
    VersionNumber parsed;
    ASSERT_TRUE(parsed.parse(zandrel::version::text));
    EXPECT_EQ(parsed, v);
}

} // namespace

#include "foundation/time_stamp.h"

#include "tests/support/tz_guard.h"

#include <gtest/gtest.h>

namespace {

using zandrel::test::kTestZones;
using zandrel::test::TzGuard;

struct DbCase {
    std::time_t value;
    const char *text;
};

const DbCase kDbCases[] = {
    {0, "1970-01-01 00:00:00"},
    {1173864413, "2007-03-14 09:26:53"},
    {1204329599, "2008-02-29 23:59:59"},
    {2147483647, "2038-01-19 03:14:07"},
    {2147483648LL, "2038-01-19 03:14:08"},
    {4107542400LL, "2100-03-01 00:00:00"},
};

class TimeStampInZone : public testing::TestWithParam<const char *> {};

TEST_P(TimeStampInZone, DatabaseTextIsUtcBothWays)
{
    TzGuard zone(GetParam());
    for (const auto &c : kDbCases) {
        EXPECT_EQ(TimeStamp(c.value).dbString(), c.text);
        EXPECT_EQ(TimeStamp::toDbText(c.value), c.text);
        EXPECT_EQ(TimeStamp::fromDbText(c.text), c.value) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeStampInZone, testing::ValuesIn(kTestZones),
                         [](const auto &info) { return "zone" + std::to_string(info.index); });

TEST(TimeStamp, DatabaseTextOfYearsPastFourDigits)
{
    EXPECT_EQ(TimeStamp::toDbText(253402300799LL), "9999-12-31 23:59:59");
    EXPECT_EQ(TimeStamp::toDbText(253402300800LL), "10000-01-01 00:00:00");
}

TEST(TimeStamp, UnknownTimesHaveNoText)
{
    EXPECT_EQ(TimeStamp(-1).dbString(), "");
    EXPECT_EQ(TimeStamp::toDbText(-12345), "");
    EXPECT_EQ(TimeStamp(-1).utcText(), "");
    EXPECT_EQ(TimeStamp(-1).localText(), "");
    std::string out = "old";
    TimeStamp(-1).formatUtc(out);
    EXPECT_EQ(out, "");
}

TEST(TimeStamp, FromDbTextRejectsEveryOtherForm)
{
    for (const char *bad :
         {"", "2007-03-14", "2007-03-14T09:26:53", "2007-03-14 09:26:53Z", " 2007-03-14 09:26:53",
          "2007-03-14 09:26:53 ", "2007-13-14 09:26:53", "2007-00-14 09:26:53", "2007-02-29 00:00:00",
          "2007-04-31 00:00:00", "2007-03-14 24:00:00", "2007-03-14 09:60:00", "2007-03-14 09:26:60",
          "abcd-ef-gh ij:kl:mn", "2007/03/14 09:26:53", "1969-12-31 23:59:59", "+007-03-14 09:26:53"})
        EXPECT_EQ(TimeStamp::fromDbText(bad), -1) << '"' << bad << '"';
    EXPECT_EQ(TimeStamp::fromDbText("2008-02-29 00:00:00"), 1204243200);
}

// The process keeps the "C" locale in tests: "%c" gives the asctime-like form.
TEST(TimeStamp, DisplayTextInUtcAndLocalTime)
{
    EXPECT_EQ(TimeStamp(0).utcText(), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(TimeStamp(1173864413).utcText(), "Wed Mar 14 09:26:53 2007");
    {
        TzGuard zone("IST-5:30");
        EXPECT_EQ(TimeStamp(0).localText(), "Thu Jan  1 05:30:00 1970");
        EXPECT_EQ(TimeStamp(0).utcText(), "Thu Jan  1 00:00:00 1970");
    }
    {
        TzGuard zone("EST5EDT,M3.2.0,M11.1.0");
        std::string out;
        TimeStamp(1173864413).formatLocal(out); // 2007-03-14 is in daylight saving time
        EXPECT_EQ(out, "Wed Mar 14 05:26:53 2007");
    }
}

} // namespace

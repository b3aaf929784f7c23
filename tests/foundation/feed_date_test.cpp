/*
 * Checks that the RFC 822 and ISO 8601 date readers turn feed date texts into Unix times, or -1
 * when a text can't be read, under every zone in kTestZones. Each table row pairs a text with its
 * expected time. Rows marked Local hold the UTC reading of their fields, and expectedTime turns
 * that into the local reading through mktime, so one table serves every zone. Further tests check
 * that the ISO reader agrees with the RFC reader on rewritten forms, that an embedded NUL makes a
 * text unreadable, and that each date keeps its text.
 */
#include "foundation/feed_date.h"

#include "tests/support/tz_guard.h"

#include <gtest/gtest.h>

namespace {

using zandrel::test::kTestZones;
using zandrel::test::TzGuard;

constexpr std::time_t k20050710Noon = 1120996800; // 2005-07-10 12:00:00 UTC
constexpr std::time_t kHour = 3600;

// A text that names no zone reads as local time: `expected` is then the reading of its fields as UTC,
// which the test moves into the zone it runs in.
enum Zone { Named, Local };

// zone defaults to Named, so only rows whose text names no zone need a third field.
struct DateCase {
    const char *text;
    std::time_t expected;
    Zone zone = Named;
};

// The fields of `utc` read as the machine's local time.
std::time_t asLocalTime(std::time_t utc)
{
    // Unreadable rows expect -1 and pass through unchanged, so they compare as -1 in every zone
    // instead of being shifted by the zone's offset.
    if (utc < 0)
        return utc;
    std::tm fields{};
    gmtime_r(&utc, &fields);
    // -1 lets mktime decide whether daylight saving applies, so a summer date in a zone with
    // summer time reads with the right offset.
    fields.tm_isdst = -1;
    return mktime(&fields);
}

// Named rows are compared as written, and Local rows are moved into the zone the test runs in.
std::time_t expectedTime(const DateCase &c)
{
    return c.zone == Local ? asLocalTime(c.expected) : c.expected;
}

// An offset east of UTC means the clock runs ahead, so the instant is earlier: +0530 gives
// 1120996800 - 19800 = 1120977000. A date with no time reads as local midnight, which is twelve
// hours before the noon constant.
const DateCase kRfc822Cases[] = {
    {"Sun, 10 Jul 2005 12:00:00 GMT", k20050710Noon},
    {"Sun, 10 Jul 2005 12:00:00 UT", k20050710Noon},
    {"sun, 10 jul 2005 12:00:00 utc", k20050710Noon},
    {"Sun, 10 Jul 2005 12:00:00 +0000", k20050710Noon},
    {"Sun, 10 Jul 2005 12:00:00 +0100", k20050710Noon - kHour},
    {"Sun, 10 Jul 2005 12:00:00 -0500", k20050710Noon + 5 * kHour},
    {"Sun, 10 Jul 2005 12:00:00 +0530", k20050710Noon - 5 * kHour - 30 * 60},
    {"Sun, 10 Jul 2005 12:00:00 -03:30", k20050710Noon + 3 * kHour + 30 * 60},
    {"Sun, 10 Jul 2005 12:00:00 EST", k20050710Noon + 5 * kHour},
    {"Sun, 10 Jul 2005 12:00:00 EDT", k20050710Noon + 4 * kHour},
    {"Sun, 10 Jul 2005 12:00:00 PST", k20050710Noon + 8 * kHour},
    {"Sun, 10 Jul 2005 12:00:00 Z", k20050710Noon},
    {"Sun, 10 Jul 2005 12:00:00 GMT (Greenwich)", k20050710Noon},
    {"Sun, 10 Jul 2005 12:00:00", k20050710Noon, Local},
    {"10 Jul 2005", k20050710Noon - 12 * kHour, Local},
    {"10 Jul 2005 12:00:00 GMT", k20050710Noon},
    {"Sun,10 Jul 2005 12:00 GMT", k20050710Noon},
    {"  Sunday, 10 July 2005 12:00:00 GMT  ", k20050710Noon},
    {"Sun, 10 Jul 05 12:00:00 GMT", k20050710Noon},
    {"Sunday, 10-Jul-05 12:00:00 GMT", k20050710Noon},
    {"Mon, 1 Sep 1975 00:00:00 GMT", 178761600},
    {"Wed, 31 Dec 2008 23:59:60 GMT", 1230768000},            // a leap second runs into the next minute
    {"Tue, 19 Jan 2038 03:14:08 GMT", 2147483648LL},          // past the 32-bit limit
    {"Sun, 10 Jul 2005 12:00:00 CET", k20050710Noon - kHour}, // a zone name libcurl knows
    {"Sun Jul 10 12:00:00 2005", k20050710Noon},              // asctime form: libcurl's, read as UTC
    {"2005-07-10 12:00:00 -0500", k20050710Noon + 5 * kHour},
    {"2005-07-10T12:00:00Z", k20050710Noon},
    {"2005-07-10T12:00:00", k20050710Noon, Local},
    {"20050710 12:00:00 -0500", k20050710Noon + 5 * kHour},
    // Unreadable texts
    {"", -1},
    {"garbage", -1},
    {"12", -1},
    {"Sun, 32 Jul 2005 12:00:00 GMT", -1},
    {"Sun, 29 Feb 2005 12:00:00 GMT", -1},
    {"Sun, 10 Jul 2005 24:00:00 GMT", -1},
    {"Sun, 10 Jul 2005 12:60:00 GMT", -1},
    {"Sun, 10 Foo 2005 12:00:00 GMT", -1},
    {"Sun, 10 Jul 2005 12:00:00 XYZ", -1},
    {"Sun, 10 Jul 2005 12:00:00 +2500", -1},
    {"Thu, 01 Jan 1960 00:00:00 GMT", -1}, // before 1970
};

// Fractions of a second are dropped rather than rounded (",5" and ".9" give whole seconds), and
// offsets may be written ±hh:mm, ±hhmm or ±hh. A year-month reads as the first of the month at
// local midnight: 1120176000 is the noon constant less nine days and twelve hours. Trailing text
// after the date makes it unreadable.
const DateCase kIso8601Cases[] = {
    {"2005-07-10T12:00:00+01:00", k20050710Noon - kHour},
    {"2005-07-10T12:00:00Z", k20050710Noon},
    {"2005-07-10T12:00-05:00", k20050710Noon + 5 * kHour},
    {"2005-07-10T12:00Z", k20050710Noon},
    {"2005-07-10", k20050710Noon - 12 * kHour, Local},
    {"2005-07-10T12:00:00.123456Z", k20050710Noon},
    {"2005-07-10T12:00:00,5+05:30", k20050710Noon - 5 * kHour - 30 * 60},
    {"2005-07-10T12:00:00.9-05:00", k20050710Noon + 5 * kHour},
    {"2005-07-10T12:00:00+0100", k20050710Noon - kHour},
    {"2005-07-10T12:00:00-03", k20050710Noon + 3 * kHour},
    {"2005-07-10t12:00:00z", k20050710Noon},
    {"2005-07-10 12:00:00Z", k20050710Noon},
    {"2005-07-10T12:00:00", k20050710Noon, Local},
    {"2005-07-10T12:00", k20050710Noon, Local},
    {" 2005-07-10T12:00:00Z\n", k20050710Noon},
    {"2005-07", 1120176000, Local},
    {"2005", 1104537600, Local},
    {"2008-02-29T23:59:59Z", 1204329599},
    {"2100-03-01T00:00:00Z", 4107542400LL},
    // Unreadable texts
    {"", -1},
    {"not a date", -1},
    {"2005-13-10", -1},
    {"2005-02-30T00:00:00Z", -1},
    {"2005-07-10T25:00:00Z", -1},
    {"2005-07-10T12:61Z", -1},
    {"2005-07-10T12:00:00+0160", -1},
    {"2005-07-10T12:00:00+01:00 extra", -1},
    {"1969-12-31T23:59:59Z", -1},
};

// The parameter is the zone text given to TzGuard for one instance.
class FeedDatesInZone : public testing::TestWithParam<const char *> {};

TEST_P(FeedDatesInZone, Rfc822HonoursTheNamedZoneElseReadsLocalTime)
{
    // The guard is built from this instance's zone, so Local rows are checked against that zone.
    TzGuard zone(GetParam());
    // The quoted text streamed after a failure names the failing row.
    for (const auto &c : kRfc822Cases)
        EXPECT_EQ(Rfc822Date(c.text).toTime(), expectedTime(c)) << '"' << c.text << '"';
}

TEST_P(FeedDatesInZone, Iso8601HonoursTheNamedZoneElseReadsLocalTime)
{
    TzGuard zone(GetParam());
    for (const auto &c : kIso8601Cases)
        EXPECT_EQ(Iso8601Date(c.text).toTime(), expectedTime(c)) << '"' << c.text << '"';
}

// Instances are named by index so the names stay valid test names whatever the zone text holds.
INSTANTIATE_TEST_SUITE_P(Zones, FeedDatesInZone, testing::ValuesIn(kTestZones),
                         [](const auto &info) { return "zone" + std::to_string(info.index); });

// The rewritten forms without a zone are libcurl's, which reads them as UTC: they agree in that zone.
TEST(Iso8601Date, AgreesWithTheRfc822ReaderOnItsRewrittenForms)
{
    // UTC0 as a POSIX zone makes local time equal UTC, so the zone-less rewritten forms, which
    // libcurl reads as UTC, land on the same instant as the ISO reading.
    TzGuard utc("UTC0");
    const std::pair<const char *, const char *> rewrites[] = {
        {"2005-07-10T12:00:00+01:00", "20050710 12:00:00 +0100"},
        {"2005-07-10T12:00:00Z", "20050710 12:00:00"},
        {"2005-07-10T12:00-05:00", "20050710 12:00:00 -0500"},
        {"2005-07-10T12:00Z", "20050710 12:00:00"},
        {"2005-07-10", "20050710"},
    };
    for (auto [iso, rewritten] : rewrites) {
        // Without this check, both readers failing with -1 would still make the next comparison
        // pass.
        EXPECT_NE(Iso8601Date(iso).toTime(), -1) << iso;
        EXPECT_EQ(Iso8601Date(iso).toTime(), Rfc822Date(rewritten).toTime()) << iso;
    }
}

TEST(Rfc822Date, TextWithNulIsUnreadable)
{
    // The length 31 keeps the NUL and the trailing x (29 visible characters + NUL + x); the text
    // before the NUL would be readable on its own.
    EXPECT_EQ(Rfc822Date(std::string("Sun, 10 Jul 2005 12:00:00 GMT\0x", 31)).toTime(), -1);
    // Ten characters plus the NUL, passed to the free function through a string_view that keeps
    // the NUL.
    EXPECT_EQ(parseIso8601Date(std::string_view("2005-07-10\0", 11)), -1);
}

TEST(Rfc822Date, KeepsItsText)
{
    // text() hands back the string the date was built from, unchanged.
    EXPECT_EQ(Rfc822Date("Sun, 10 Jul 2005").text(), "Sun, 10 Jul 2005");
    EXPECT_EQ(Iso8601Date("2005").text(), "2005");
}

} // namespace

/*
 * Checks TimeStamp, which turns seconds since the epoch into text and back. The database text
 * "YYYY-MM-DD HH:MM:SS" is always UTC, whatever zone TzGuard sets for the process. Display text
 * follows the calling thread's locale and ends with the zone's abbreviation. A time of -1 means
 * unknown and has no text in any form. The database cases run once for each zone in kTestZones.
 */
#include "foundation/time_stamp.h"

#include "tests/support/tz_guard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

namespace {

using zandrel::test::kTestZones;
using zandrel::test::TzGuard;

// Seconds since the epoch paired with the UTC text they must give and come back from.
struct DbCase {
    std::time_t value;
    const char *text;
};

// Covers the epoch itself and the last second of a leap day. It also covers the last second a
// signed 32-bit count holds and the second after it, and March 1 of 2100, a century year with no
// February 29.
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
    // Sets the process's zone until the end of the test, so a zone leaking into the database text
    // would fail here.
    TzGuard zone(GetParam());
    for (const auto &c : kDbCases) {
        EXPECT_EQ(TimeStamp(c.value).dbString(), c.text);
        EXPECT_EQ(TimeStamp::toDbText(c.value), c.text);
        EXPECT_EQ(TimeStamp::fromDbText(c.text), c.value) << c.text;
    }
}

// Names each instance by its index in kTestZones, giving zone0, zone1 and so on, instead of by the
// zone string.
INSTANTIATE_TEST_SUITE_P(Zones, TimeStampInZone, testing::ValuesIn(kTestZones),
                         [](const auto &info) { return "zone" + std::to_string(info.index); });

TEST(TimeStamp, DatabaseTextOfYearsPastFourDigits)
{
    // 253402300799 is the last second of 9999; one second later the year has five digits and is
    // neither cut nor padded.
    EXPECT_EQ(TimeStamp::toDbText(253402300799LL), "9999-12-31 23:59:59");
    EXPECT_EQ(TimeStamp::toDbText(253402300800LL), "10000-01-01 00:00:00");
}

TEST(TimeStamp, UnknownTimesHaveNoText)
{
    // Every text form of an unknown time is empty, and formatUtc clears its output instead of
    // leaving the old "old".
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
    // Only the exact form parses. A missing time, a T or Z, surrounding spaces, an out-of-range
    // field, February 29 of 2007, April 31, letters, slashes, a time before 1970 and a sign all
    // give -1.
    for (const char *bad :
         {"", "2007-03-14", "2007-03-14T09:26:53", "2007-03-14 09:26:53Z", " 2007-03-14 09:26:53",
          "2007-03-14 09:26:53 ", "2007-13-14 09:26:53", "2007-00-14 09:26:53", "2007-02-29 00:00:00",
          "2007-04-31 00:00:00", "2007-03-14 24:00:00", "2007-03-14 09:60:00", "2007-03-14 09:26:60",
          "abcd-ef-gh ij:kl:mn", "2007/03/14 09:26:53", "1969-12-31 23:59:59", "+007-03-14 09:26:53"})
        EXPECT_EQ(TimeStamp::fromDbText(bad), -1) << '"' << bad << '"';
    // 2008 is a leap year, so its February 29 parses, at 1204329599 - 86399 = 1204243200.
    EXPECT_EQ(TimeStamp::fromDbText("2008-02-29 00:00:00"), 1204243200);
}

// The process keeps the "C" locale in tests: its numeric date, with the year in four digits.
TEST(TimeStamp, DisplayTextInUtcAndLocalTime)
{
    EXPECT_EQ(TimeStamp(0).utcText(), "01/01/1970 00:00:00 UTC");
    EXPECT_EQ(TimeStamp(1173864413).utcText(), "03/14/2007 09:26:53 UTC");
    {
        // In a POSIX TZ string a negative offset lies east of UTC, so local time is UTC+5:30 and
        // the epoch reads 05:30.
        TzGuard zone("IST-5:30");
        EXPECT_EQ(TimeStamp(0).localText(), "01/01/1970 05:30:00 IST");
        EXPECT_EQ(TimeStamp(0).utcText(), "01/01/1970 00:00:00 UTC");
    }
    {
        // Daylight time runs from the second Sunday of March to the first Sunday of November. That
        // makes 09:26:53 UTC on 2007-03-14 read 05:26:53 at UTC-4.
        TzGuard zone("EST5EDT,M3.2.0,M11.1.0");
        std::string out;
        TimeStamp(1173864413).formatLocal(out); // 2007-03-14 is in daylight saving time
        EXPECT_EQ(out, "03/14/2007 05:26:53 EDT");
    }
}

// The banner shows UTC and the rows local time: on a machine in UTC both read the same, zone included.
TEST(TimeStamp, UtcAndLocalTextAgreeInUtc)
{
    for (const char *utc : {"UTC0", "UTC"}) {
        TzGuard zone(utc);
        EXPECT_EQ(TimeStamp(1173864413).localText(), TimeStamp(1173864413).utcText()) << utc;
    }
}

// The calling thread's locale for the lifetime of the object.
class ThreadLocale {
public:
    // newlocale gives null when the locale is not installed; only a real locale replaces the
    // thread's, keeping the one before.
    explicit ThreadLocale(const char *name) : locale_(newlocale(LC_ALL_MASK, name, nullptr))
    {
        if (locale_ != nullptr)
            previous_ = uselocale(locale_);
    }
    ~ThreadLocale()
    {
        // Puts the previous locale back before freeing, because the thread must not go on using a
        // freed locale.
        if (locale_ != nullptr) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    // Not copyable, since two copies would restore and free the same locale twice.
    ThreadLocale(const ThreadLocale &) = delete;
    ThreadLocale &operator=(const ThreadLocale &) = delete;
    bool available() const { return locale_ != nullptr; }

private:
    locale_t locale_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// German dates are numeric and short, not the long form with day and month names; a Latin-1 locale's
// text comes out as UTF-8.
TEST(TimeStamp, GermanDisplayTextIsTheShortNumericForm)
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.ISO-8859-1"}) {
        ThreadLocale german(name);
        // A missing locale skips the test instead of failing it.
        if (!german.available())
            GTEST_SKIP() << name << " is not generated here (scripts/setup.sh generates it)";
        TzGuard zone("IST-5:30");
        EXPECT_EQ(TimeStamp(1173864413).utcText(), "14.03.2007 09:26:53 UTC") << name;
        EXPECT_EQ(TimeStamp(0).localText(), "01.01.1970 05:30:00 IST") << name;
    }
}

} // namespace

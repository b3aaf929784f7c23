#pragma once
// A point in time as stored and shown: seconds since 1970-01-01 00:00:00 UTC in a 64-bit time_t, negative
// (in practice -1) meaning unknown. The database keeps times as UTC text "%Y-%m-%d %H:%M:%S"; the user
// interface shows them in the date and time format of the locale chosen at start-up. Thread-safe: only
// reentrant time functions are used and the locale is never changed here.
#include <ctime>
#include <string>
#include <string_view>

class TimeStamp {
public:
    explicit TimeStamp(std::time_t value) : value_(value) {}

    std::time_t value() const { return value_; }

    // UTC text "%Y-%m-%d %H:%M:%S" (for example 2007-02-03 09:05:07); empty when the value is negative
    // or cannot be turned into a calendar time.
    std::string dbString() const { return toDbText(value_); }

    // The value in UTC, or in local time after re-reading TZ, in the current locale's numeric date and
    // its time followed by the zone ("14.03.2007 09:26:53 UTC" in German, the year always in four
    // digits), as UTF-8 of at most 511 characters; empty when negative or not convertible. The UTC form
    // names its zone "UTC", as the local form does on a machine in UTC.
    void formatUtc(std::string &out) const;
    void formatLocal(std::string &out) const;
    std::string utcText() const;
    std::string localText() const;

    // The database form of a time, and back. fromDbText reads exactly "YYYY-MM-DD HH:MM:SS" as UTC and
    // gives -1 for empty text, any other form, an impossible date or time, or a time before 1970.
    static std::string toDbText(std::time_t value);
    static std::time_t fromDbText(std::string_view text);

private:
    std::time_t value_;
};

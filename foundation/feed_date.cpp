#include "foundation/feed_date.h"

#include <array>
#include <cctype>
#include <curl/curl.h>
#include <optional>

namespace {

// The outcome of one of our own readers: a time, a text of the right shape whose fields are out of range
// (final: -1), or a shape the reader does not know (the next reader may try).
struct Reading {
    enum Kind { Time, OutOfRange, NotRecognized } kind;
    std::time_t value = -1;
};

constexpr Reading kNotRecognized{Reading::NotRecognized};
constexpr Reading kOutOfRange{Reading::OutOfRange};

// A cursor over the text with the few lexical steps the readers need. Character classes are tested on
// ASCII only, so the locale plays no part.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}

    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    std::size_t pos() const { return pos_; }

    bool skipBlanks()
    {
        const std::size_t start = pos_;
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
            ++pos_;
        return pos_ > start;
    }
    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++pos_;
        return true;
    }
    // Between minDigits and maxDigits decimal digits.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits)
    {
        std::size_t n = 0;
        int value = 0;
        while (n < maxDigits && isDigit(peek())) {
            value = value * 10 + (peek() - '0');
            ++pos_;
            ++n;
        }
        if (n < minDigits)
            return std::nullopt;
        return value;
    }
    std::size_t digitsAhead() const
    {
        std::size_t n = 0;
        while (pos_ + n < s_.size() && isDigit(s_[pos_ + n]))
            ++n;
        return n;
    }
    // A run of ASCII letters, lower-cased.
    std::string word()
    {
        std::string w;
        while (isAlpha(peek())) {
            w += static_cast<char>(peek() | 0x20);
            ++pos_;
        }
        return w;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetSeconds = 0; // east of UTC
    bool hasZone = false;  // without one the fields are the machine's local time
};

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Seconds since the epoch of the fields, after checking their ranges: at their zone's offset when the
// text named one, else as the machine's local time (with its daylight saving rules). A second of 60 (a
// leap second) is allowed and runs into the next minute.
Reading toReading(const Fields &f)
{
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month) ||
        f.hour > 23 || f.minute > 59 || f.second > 60)
        return kOutOfRange;
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = -1;
    const std::time_t t = f.hasZone ? timegm(&tm) : mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return kOutOfRange;
    const std::time_t utc = f.hasZone ? t - f.offsetSeconds : t;
    return {Reading::Time, utc < 0 ? -1 : utc};
}

int monthFromName(const std::string &w)
{
    static constexpr std::array<std::string_view, 12> names{"january",   "february", "march",    "april",
                                                            "may",       "june",     "july",     "august",
                                                            "september", "october",  "november", "december"};
    if (w == "sept")
        return 9;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (w == names[i] || (w.size() == 3 && names[i].substr(0, 3) == w))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool isDayName(const std::string &w)
{
    static constexpr std::array<std::string_view, 7> names{"monday", "tuesday",  "wednesday", "thursday",
                                                           "friday", "saturday", "sunday"};
    for (auto name : names) {
        if (w == name || (w.size() == 3 && name.substr(0, 3) == w))
            return true;
    }
    return false;
}

// Zone names of RFC 822. Single military letters other than "Z" were defined with the wrong sign and
// carry no reliable information; they read as UTC, as RFC 2822 advises.
std::optional<int> zoneFromName(const std::string &w)
{
    struct Zone {
        std::string_view name;
        int hours;
    };
    static constexpr std::array<Zone, 12> zones{{{"ut", 0},
                                                 {"utc", 0},
                                                 {"gmt", 0},
                                                 {"z", 0},
                                                 {"est", -5},
                                                 {"edt", -4},
                                                 {"cst", -6},
                                                 {"cdt", -5},
                                                 {"mst", -7},
                                                 {"mdt", -6},
                                                 {"pst", -8},
                                                 {"pdt", -7}}};
    for (const auto &z : zones) {
        if (w == z.name)
            return z.hours * 3600;
    }
    if (w.size() == 1 && w != "j")
        return 0;
    return std::nullopt;
}

constexpr int kOffsetOutOfRange = -1;

// A numeric offset after its sign: "hhmm", "hh:mm" or "hh". Returns seconds, kOffsetOutOfRange for hours
// above 23 or minutes above 59, or nullopt for another shape.
std::optional<int> numericOffset(Cursor &c)
{
    const std::size_t digits = c.digitsAhead();
    int hours = 0, minutes = 0;
    if (digits == 4) {
        const int v = *c.number(4, 4);
        hours = v / 100;
        minutes = v % 100;
    } else if (digits == 2) {
        hours = *c.number(2, 2);
        if (c.take(':')) {
            auto m = c.number(2, 2);
            if (!m)
                return std::nullopt;
            minutes = *m;
        }
    } else {
        return std::nullopt;
    }
    if (hours > 23 || minutes > 59)
        return kOffsetOutOfRange;
    return hours * 3600 + minutes * 60;
}

// A signed numeric offset ("+hhmm", "-hh:mm", "+hh") into the fields. Reading::Time when it was read,
// OutOfRange for a field above its range, NotRecognized for another shape.
Reading::Kind readSignedOffset(Cursor &c, Fields &f)
{
    const int sign = c.peek() == '-' ? -1 : 1;
    if (!c.take('+') && !c.take('-'))
        return Reading::NotRecognized;
    auto offset = numericOffset(c);
    if (!offset)
        return Reading::NotRecognized;
    if (*offset == kOffsetOutOfRange)
        return Reading::OutOfRange;
    f.offsetSeconds = sign * *offset;
    f.hasZone = true;
    return Reading::Time;
}

// "hh:mm[:ss]" into the fields, the hour with at least minHourDigits digits; with allowFraction a
// fraction after the seconds (".5" or ",5") is read and dropped. False for another shape.
bool readClock(Cursor &c, std::size_t minHourDigits, bool allowFraction, Fields &f)
{
    auto hour = c.number(minHourDigits, 2);
    if (!hour || !c.take(':'))
        return false;
    auto minute = c.number(2, 2);
    if (!minute)
        return false;
    f.hour = *hour;
    f.minute = *minute;
    if (!c.take(':'))
        return true;
    auto second = c.number(2, 2);
    if (!second)
        return false;
    f.second = *second;
    if (allowFraction && (c.take('.') || c.take(','))) {
        if (c.digitsAhead() == 0)
            return false;
        while (Cursor::isDigit(c.peek()))
            c.take(c.peek());
    }
    return true;
}

// "[Day[,]] DD Mon YYYY [hh:mm[:ss] [zone]] [(comment)]", with "-" also allowed between day, month and
// year (the RFC 850 form 10-Jul-05).
Reading readRfc822(std::string_view text)
{
    Cursor c(text);
    Fields f;
    c.skipBlanks();
    if (Cursor::isAlpha(c.peek())) {
        if (!isDayName(c.word()))
            return kNotRecognized;
        c.take(',');
        c.skipBlanks();
    }
    auto day = c.number(1, 2);
    if (!day)
        return kNotRecognized;
    if (!c.take('-') && !c.skipBlanks())
        return kNotRecognized;
    f.month = monthFromName(c.word());
    if (f.month == 0)
        return kNotRecognized;
    if (!c.take('-') && !c.skipBlanks())
        return kNotRecognized;
    const std::size_t yearDigits = c.digitsAhead();
    auto year = c.number(2, 4);
    if (!year || Cursor::isDigit(c.peek()))
        return kNotRecognized;
    f.day = *day;
    // Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999; three digits count from 1900.
    if (yearDigits == 2)
        f.year = *year < 50 ? 2000 + *year : 1900 + *year;
    else if (yearDigits == 3)
        f.year = 1900 + *year;
    else
        f.year = *year;

    c.skipBlanks();
    if (Cursor::isDigit(c.peek())) {
        if (!readClock(c, 1, false, f))
            return kNotRecognized;
        c.skipBlanks();
        if (c.peek() == '+' || c.peek() == '-') {
            if (const Reading::Kind kind = readSignedOffset(c, f); kind != Reading::Time)
                return {kind};
        } else if (Cursor::isAlpha(c.peek())) {
            auto zone = zoneFromName(c.word());
            if (!zone)
                return kNotRecognized;
            f.offsetSeconds = *zone;
            f.hasZone = true;
        }
        c.skipBlanks();
    }
    // A trailing comment such as "(PST)".
    if (c.take('(')) {
        while (!c.atEnd() && c.peek() != ')')
            c.take(c.peek());
        if (!c.take(')'))
            return kNotRecognized;
        c.skipBlanks();
    }
    if (!c.atEnd())
        return kNotRecognized;
    return toReading(f);
}

// "YYYY", "YYYY-MM", "YYYY-MM-DD", then optionally "T" (or a blank) and "hh:mm[:ss[.fraction]]" with
// "Z", "+hh:mm", "+hhmm" or "+hh" (or "-"). A date or time without a zone reads as local time; fractions
// are dropped.
Reading readIso8601(std::string_view text)
{
    Cursor c(text);
    Fields f;
    c.skipBlanks();
    if (c.digitsAhead() != 4)
        return kNotRecognized;
    f.year = *c.number(4, 4);
    f.month = 1;
    f.day = 1;
    if (c.take('-')) {
        auto month = c.number(2, 2);
        if (!month)
            return kNotRecognized;
        f.month = *month;
        if (c.take('-')) {
            auto day = c.number(2, 2);
            if (!day)
                return kNotRecognized;
            f.day = *day;
        }
    }
    if (Cursor::isDigit(c.peek()))
        return kNotRecognized;

    if (c.take('T') || c.take('t') || (c.skipBlanks() && Cursor::isDigit(c.peek()))) {
        if (!readClock(c, 2, true, f))
            return kNotRecognized;
        c.skipBlanks();
        if (c.take('Z') || c.take('z')) {
            f.offsetSeconds = 0;
            f.hasZone = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            if (const Reading::Kind kind = readSignedOffset(c, f); kind != Reading::Time)
                return {kind};
        }
    }
    c.skipBlanks();
    if (!c.atEnd())
        return kNotRecognized;
    return toReading(f);
}

// libcurl's date reader for every other shape (which reads a text without a zone as UTC), after taking the
// dashes out of a numeric date (2005-07-10 becomes 20050710) while keeping the sign of a zone offset at the
// end (-0500).
std::time_t readWithCurl(std::string text)
{
    for (int i = 0; i < 2; ++i) {
        const std::size_t dash = text.find('-');
        if (dash == std::string::npos || (text.size() >= 5 && dash >= text.size() - 5))
            break;
        text.erase(dash, 1);
    }
    const std::time_t t = curl_getdate(text.c_str(), nullptr);
    return t < 0 ? -1 : t;
}

// The rewrite that turns an ISO text our reader did not take into a form libcurl reads:
// 2005-07-10T12:00-05:00 becomes 20050710 12:00:00 -0500.
std::string rewriteIsoForCurl(std::string s)
{
    for (int i = 0; i < 2; ++i) {
        const std::size_t dash = s.find('-');
        if (dash != std::string::npos)
            s.erase(dash, 1);
    }
    if (const std::size_t t = s.find('T'); t != std::string::npos)
        s[t] = ' ';
    if (const std::size_t sign = s.find_last_of("+-"); sign != std::string::npos) {
        s.insert(sign, 1, ' ');
        if (const std::size_t colon = s.find(':', sign); colon != std::string::npos)
            s.erase(colon, 1);
    }
    if (const std::size_t z = s.rfind('Z'); z != std::string::npos)
        s.erase(z, 1);
    std::size_t colons = 0;
    for (char ch : s)
        colons += ch == ':' ? 1 : 0;
    if (colons == 1) {
        const std::size_t sign = s.find_last_of("+-");
        const std::size_t blank = sign != std::string::npos ? s.rfind(' ') : std::string::npos;
        if (blank != std::string::npos)
            s.insert(blank, ":00");
        else
            s += ":00";
    }
    return s;
}

bool hasNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

} // namespace

std::time_t parseRfc822Date(std::string_view text)
{
    if (text.empty() || hasNul(text))
        return -1;
    for (auto reader : {readRfc822, readIso8601}) {
        const Reading r = reader(text);
        if (r.kind != Reading::NotRecognized)
            return r.value;
    }
    return readWithCurl(std::string(text));
}

std::time_t parseIso8601Date(std::string_view text)
{
    if (text.empty() || hasNul(text))
        return -1;
    const Reading r = readIso8601(text);
    if (r.kind != Reading::NotRecognized)
        return r.value;
    return parseRfc822Date(rewriteIsoForCurl(std::string(text)));
}

std::time_t Rfc822Date::toTime() const
{
    return parseRfc822Date(text_);
}

std::time_t Iso8601Date::toTime() const
{
    return parseIso8601Date(text_);
}

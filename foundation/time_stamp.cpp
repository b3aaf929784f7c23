#include "foundation/time_stamp.h"

#include "foundation/ustring.h"

#include <langinfo.h>

namespace {

constexpr std::size_t kDisplayChars = 511;

int digits(std::string_view s, std::size_t pos, std::size_t count)
{
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i)
        value = value * 10 + (s[i] - '0');
    return value;
}

// strftime's output is in the character set of the locale chosen at start-up; the program keeps UTF-8.
std::string fromLocaleCharset(std::string text)
{
    const char *codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8")
        return makeValidUtf8(text);
    std::string utf8;
    if (!UString::convert(text, utf8, codeset))
        return makeValidUtf8(text);
    return utf8;
}

// The locale's numeric date and its time, with the zone: "14.03.2007 09:26:53 UTC" in German,
// "03/14/2007 09:26:53 UTC" in the C locale. The year always has four digits (the C locale's date has two).
std::string displayFormat()
{
    std::string date = nl_langinfo(D_FMT);
    std::string time = nl_langinfo(T_FMT);
    if (date.empty())
        date = "%Y-%m-%d";
    if (time.empty())
        time = "%H:%M:%S";
    for (std::size_t at = date.find("%y"); at != std::string::npos; at = date.find("%y", at + 2))
        date[at + 1] = 'Y';
    return date + " " + time + " %Z";
}

std::string formatDisplay(const std::tm &tm)
{
    char buffer[2048];
    const std::size_t n = std::strftime(buffer, sizeof buffer, displayFormat().c_str(), &tm);
    if (n == 0)
        return {};
    return truncateUtf8(fromLocaleCharset(std::string(buffer, n)), kDisplayChars);
}

} // namespace

std::string TimeStamp::toDbText(std::time_t value)
{
    if (value < 0)
        return {};
    std::tm tm{};
    if (gmtime_r(&value, &tm) == nullptr)
        return {};
    const int year = tm.tm_year + 1900;
    if (year > 9999) {
        char buffer[64];
        const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
        return std::string(buffer, n);
    }
    // Written digit by digit: every stored item's time passes here while a refresh holds the write lock.
    std::string text = "0000-00-00 00:00:00";
    const auto put = [&text](std::size_t at, int number, int width) {
        for (int i = width - 1; i >= 0; --i, number /= 10)
            text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + number % 10);
    };
    put(0, year, 4);
    put(5, tm.tm_mon + 1, 2);
    put(8, tm.tm_mday, 2);
    put(11, tm.tm_hour, 2);
    put(14, tm.tm_min, 2);
    put(17, tm.tm_sec, 2);
    return text;
}

std::time_t TimeStamp::fromDbText(std::string_view text)
{
    // YYYY-MM-DD HH:MM:SS
    static constexpr std::string_view shape = "0000-00-00 00:00:00";
    if (text.size() != shape.size())
        return -1;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '0' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != shape[i])
            return -1;
    }
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && leap ? 1 : 0) ||
        hour > 23 || minute > 59 || second > 59)
        return -1;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::time_t t = timegm(&tm);
    return t < 0 ? -1 : t;
}

void TimeStamp::formatUtc(std::string &out) const
{
    out.clear();
    std::tm tm{};
    if (value_ < 0 || gmtime_r(&value_, &tm) == nullptr)
        return;
    // The C library names the zone of gmtime "GMT"; the local times of a machine in UTC say "UTC".
    tm.tm_zone = "UTC";
    out = formatDisplay(tm);
}

void TimeStamp::formatLocal(std::string &out) const
{
    out.clear();
    if (value_ < 0)
        return;
    tzset(); // the zone may have changed since start-up
    std::tm tm{};
    if (localtime_r(&value_, &tm) == nullptr)
        return;
    out = formatDisplay(tm);
}

std::string TimeStamp::utcText() const
{
    std::string out;
    formatUtc(out);
    return out;
}

std::string TimeStamp::localText() const
{
    std::string out;
    formatLocal(out);
    return out;
}

/*
 * Edits the text of an "HH:MM:SS" time field one keystroke at a time. Each edit first rebuilds the
 * text through parse() and format(), so unreadable text becomes 00:00:00. It then changes digits
 * at fixed positions and returns the new text with a caret from 0 to 8. Hours, minutes and seconds
 * sit at positions 0-1, 3-4 and 6-7, and carets 0-2, 3-5 and 6-8 select them. A refused digit
 * returns the unchanged text together with its part, which refusalText() names.
 */
#include "ui/logic/time_field_text.h"

#include "ui/res/string_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr long kLength = 8; // "HH:MM:SS"
constexpr std::array<int, 3> kLargest = {23, 59, 59};

bool isColon(long position)
{
    return position == 2 || position == 5;
}

// The field's own text, or midnight for anything else.
std::string shown(const std::string &text)
{
    const std::optional<LocalTime> time = TimeFieldText::parse(text);
    return TimeFieldText::format(time.value_or(LocalTime{}));
}

int partValue(const std::string &text, int part)
{
    // Example: "12:34:56" with part 1 gives 3*10+4 = 34; this relies on rebuilt text.
    return (text[part * 3] - '0') * 10 + (text[part * 3 + 1] - '0');
}

void setPart(std::string &text, int part, int value)
{
    text[part * 3] = static_cast<char>('0' + value / 10);
    text[part * 3 + 1] = static_cast<char>('0' + value % 10);
}

long clampCaret(long caret)
{
    return std::clamp(caret, 0L, kLength);
}

} // namespace

std::string TimeFieldText::format(const LocalTime &time)
{
    // Clamping keeps each value at two digits, so the 8 characters and the terminator fit.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", std::clamp(time.hour, 0, 23),
                  std::clamp(time.minute, 0, 59), std::clamp(time.second, 0, 59));
    return text;
}

std::optional<LocalTime> TimeFieldText::parse(const std::string &text)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Collects at most four pieces; a fourth piece means too many colons, and the size check below
    // refuses it.
    for (std::size_t colon = text.find(':'); parts.size() < 4; colon = text.find(':', from)) {
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    // Example: "7:05" gives 07:05:00, while "12" alone is refused.
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string &part = parts[i];
        // Hours may have one digit; minutes and seconds have two.
        const bool sized = i == 0 ? !part.empty() && part.size() <= 2 : part.size() == 2;
        if (!sized || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        values[i] = std::stoi(part);
        if (values[i] > kLargest[i])
            return std::nullopt;
    }
    return LocalTime{values[0], values[1], values[2]};
}

int TimeFieldText::partAt(long caret)
{
    caret = clampCaret(caret);
    return caret <= 2 ? 0 : caret <= 5 ? 1 : 2;
}

TimeFieldEdit TimeFieldText::typeDigit(const std::string &text, long caret, int digit)
{
    std::string result = shown(text);
    long at = clampCaret(caret);
    // Position 2 is the colon after the hours, so a caret there types into the minutes' tens.
    if (isColon(at))
        ++at;
    if (at >= kLength || digit < 0 || digit > 9)
        return {result, clampCaret(caret)};
    const int part = partAt(at);
    const int largest = kLargest[static_cast<std::size_t>(part)];
    const bool tens = at == part * 3;
    // Example: hours allow tens up to 2, so a 3 there becomes hour 03 with the caret at 2; minutes
    // allow tens up to 5, so a 6 is refused.
    if (tens && digit > largest / 10) {
        // Too large for the tens: an hour is that single digit, and the caret goes past it; minutes and
        // seconds refuse it.
        if (part != 0)
            return {result, at, part};
        setPart(result, part, digit);
        return {result, part * 3 + 2};
    }
    const std::string before = result;
    result[static_cast<std::size_t>(at)] = static_cast<char>('0' + digit);
    // Example: 19 with 2 typed as tens gives 29, which becomes 20; an hour 2x with 5 typed as
    // units gives 25 and is refused.
    if (partValue(result, part) > largest) {
        if (!tens)
            return {before, at, part};
        // The new first digit with the old second one is too much: the second one starts again at 0.
        setPart(result, part, digit * 10);
    }
    return {result, at + 1};
}

std::string TimeFieldText::refusalText(int part)
{
    switch (part) {
    case 0:
        return loadString(kStrHoursRange);
    case 1:
        return loadString(kStrMinutesRange);
    case 2:
        return loadString(kStrSecondsRange);
    default:
        return {};
    }
}

TimeFieldEdit TimeFieldText::nextPart(const std::string &text, long caret)
{
    const int part = partAt(caret);
    return {shown(text), part < 2 ? (part + 1) * 3 : kLength};
}

TimeFieldEdit TimeFieldText::step(const std::string &text, long caret, int delta)
{
    std::string result = shown(text);
    const int part = partAt(caret);
    const int range = kLargest[static_cast<std::size_t>(part)] + 1;
    // The second modulo handles negative deltas: seconds 00 stepped by -1 give ((-1 % 60) + 60) %
    // 60 = 59.
    setPart(result, part, ((partValue(result, part) + delta) % range + range) % range);
    return {result, clampCaret(caret)};
}

TimeFieldEdit TimeFieldText::eraseBack(const std::string &text, long caret)
{
    std::string result = shown(text);
    long at = clampCaret(caret) - 1;
    // Example: caret 3 passes the colon at 2 and zeroes position 1, leaving the caret there.
    if (isColon(at))
        --at;
    if (at < 0)
        return {result, 0};
    result[static_cast<std::size_t>(at)] = '0';
    return {result, at};
}

TimeFieldEdit TimeFieldText::eraseForward(const std::string &text, long caret)
{
    std::string result = shown(text);
    long at = clampCaret(caret);
    // The colon is skipped the same way, so caret 5 zeroes position 6 and moves to 7.
    if (isColon(at))
        ++at;
    if (at >= kLength)
        return {result, kLength};
    result[static_cast<std::size_t>(at)] = '0';
    return {result, at + 1};
}

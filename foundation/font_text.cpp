/*
 * Turns the comma-separated font text into a FontDescription. The text is split at every comma,
 * and each numeric field is read the way atoi reads it, saturating at 32 bits. The eight flag
 * fields keep only their low 8 bits, and the face name is passed through truncateUtf8. mulDiv
 * supplies the 64-bit scaling with rounding that turns a size in points into a negative pixel
 * height.
 */
#include "foundation/font_text.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "foundation/ustring.h"

namespace {

// Every comma starts a new field, so "a,,b" gives three fields with an empty middle one, and an
// empty text gives one empty field. The views point into text, which must outlive them.
std::vector<std::string_view> splitAtCommas(std::string_view text)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// As atoi reads it: leading white space, an optional sign, digits up to the first other character; no
// digits read as 0. Values beyond 32 bits saturate instead of overflowing.
std::int32_t readInt(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        // The cap is INT32_MAX + 1 so that "-2147483648" negates to exactly INT32_MIN. A positive
        // result is brought down to INT32_MAX afterwards; for example, "99999999999" becomes
        // 2147483647.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            value = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

} // namespace

// Example: mulDiv(12, 96, 72) is (1152 + 36) / 72 = 16. mulDiv(-1, 1, 2) rounds the 0.5 away from
// zero to -1, the same value that reports failure.
std::int32_t mulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t{number} * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : denominator;
    std::int64_t result = (magnitude + divisor / 2) / divisor;
    if (negative)
        result = -result;
    if (result > std::numeric_limits<std::int32_t>::max() ||
        result < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(result);
}

FontDescription parseFontText(std::string_view text, bool heightInPoints, int pixelsPerInch)
{
    const std::vector<std::string_view> fields = splitAtCommas(text);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
    // The cast keeps the low 8 bits: 300 becomes 44 and -1 becomes 255.
    const auto byteField = [&](std::size_t i) { return static_cast<std::uint8_t>(readInt(field(i))); };

    FontDescription font;
    font.height = readInt(field(0));
    if (heightInPoints) {
        // Example: 12 points at 96 dpi gives mulDiv 16, so the height is -16. The negation is done
        // in 64 bits because -INT32_MIN does not fit in 32 bits, and that case is clamped to
        // INT32_MAX.
        const std::int64_t pixels = -std::int64_t{mulDiv(font.height, pixelsPerInch, 72)};
        font.height = static_cast<std::int32_t>(
            std::min<std::int64_t>(pixels, std::numeric_limits<std::int32_t>::max()));
    }
    font.width = readInt(field(1));
    font.escapement = readInt(field(2));
    font.orientation = readInt(field(3));
    font.weight = readInt(field(4));
    font.italic = byteField(5);
    font.underline = byteField(6);
    font.strikeOut = byteField(7);
    font.charSet = byteField(8);
    font.outPrecision = byteField(9);
    font.clipPrecision = byteField(10);
    font.quality = byteField(11);
    font.pitchAndFamily = byteField(12);
    // Only fourteen fields are read, so text after a thirteenth comma is ignored. A face name that
    // itself contains a comma therefore keeps only the part before that comma.
    font.faceName = truncateUtf8(field(13), FontDescription::maxFaceNameChars);
    return font;
}

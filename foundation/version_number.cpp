#include "foundation/version_number.h"

#include <array>
#include <cstddef>

#include "foundation/version_info.h"

namespace {

bool isSeparator(char c)
{
    return c == '.' || c == ',' || c == ' ';
}

// One part: its low 16 bits, and whether it is a number from 0 to 65535.
struct Part {
    std::uint16_t low = 0;
    bool inRange = true;
};

// A decimal integer the way the C library's atoi reads it (blanks, a sign, digits up to the first other
// character; 0 when there are none).
Part readPart(std::string_view piece)
{
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == '\t' || piece[i] == '\n' || piece[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    std::uint32_t value = 0; // modulo 2^32, which keeps the low 16 bits exact
    bool large = false;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        value = value * 10 + std::uint32_t(piece[i] - '0');
        large = large || value > 0xFFFF;
    }
    const auto low = std::uint16_t(negative ? 0u - value : value);
    return {low, !large && !(negative && value != 0)};
}

// Up to four parts separated by any of ".", "," and blank; runs of separators count as one, so "3..2" is
// 3.2.0.0; missing parts are 0.
std::array<Part, 4> readParts(std::string_view text)
{
    // The catalogue reader limits a value to 511 characters; a longer text is cut the same way here.
    text = text.substr(0, 511);
    std::array<Part, 4> parts{};
    std::size_t count = 0;
    std::size_t pos = 0;
    while (count < parts.size() && pos < text.size()) {
        while (pos < text.size() && isSeparator(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        std::size_t end = pos;
        while (end < text.size() && !isSeparator(text[end]))
            ++end;
        parts[count++] = readPart(text.substr(pos, end - pos));
        pos = end;
    }
    return parts;
}

} // namespace

VersionNumber::VersionNumber(std::uint32_t mostSignificant, std::uint32_t leastSignificant)
    : major_(static_cast<std::uint16_t>(mostSignificant >> 16)),
      minor_(static_cast<std::uint16_t>(mostSignificant & 0xFFFF)),
      build_(static_cast<std::uint16_t>(leastSignificant >> 16)),
      revision_(static_cast<std::uint16_t>(leastSignificant & 0xFFFF))
{
}

VersionNumber VersionNumber::ofProgram()
{
    static_assert(zandrel::version::major <= 0xFFFF && zandrel::version::minor <= 0xFFFF &&
                      zandrel::version::patch <= 0xFFFF && zandrel::version::build <= 0xFFFF,
                  "the project version must fit in four 16-bit parts");
    return VersionNumber(zandrel::version::major, zandrel::version::minor, zandrel::version::patch,
                         zandrel::version::build);
}

VersionNumber VersionNumber::parse(std::string_view text)
{
    const auto parts = readParts(text);
    return VersionNumber(parts[0].low, parts[1].low, parts[2].low, parts[3].low);
}

std::optional<VersionNumber> VersionNumber::parseInRange(std::string_view text)
{
    const auto parts = readParts(text);
    for (const Part &part : parts) {
        if (!part.inRange)
            return std::nullopt;
    }
    return VersionNumber(parts[0].low, parts[1].low, parts[2].low, parts[3].low);
}

std::string VersionNumber::toString() const
{
    return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(build_) + "." +
           std::to_string(revision_);
}

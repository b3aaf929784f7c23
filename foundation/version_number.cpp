#include "foundation/version_number.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "foundation/version_info.h"

namespace {

// A piece read as a decimal integer the way the C library's atoi reads it (an optional sign, then digits up
// to the first other character; no digits read as 0), but refused when it does not fit in 16 bits.
std::optional<std::uint16_t> readPart(std::string_view piece)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-')) {
        negative = piece[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(piece[i] - '0');
        if (value > 0xFFFF)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

bool isSeparator(char c)
{
    return c == '.' || c == ',' || c == ' ';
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

bool VersionNumber::parse(std::string_view text)
{
    std::array<std::uint16_t, 4> parts{};
    std::size_t count = 0;
    std::size_t i = 0;
    // Runs of separators count as one, so "3..2" is 3.2.0.0.
    while (count < parts.size()) {
        while (i < text.size() && isSeparator(text[i]))
            ++i;
        if (i == text.size())
            break;
        const std::size_t end = std::min(text.find_first_of(". ,", i), text.size());
        const auto part = readPart(text.substr(i, end - i));
        if (!part) {
            *this = VersionNumber();
            return false;
        }
        parts[count++] = *part;
        i = end;
    }
    *this = VersionNumber(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

std::string VersionNumber::toString() const
{
    return fmt::format("{}.{}.{}.{}", major_, minor_, build_, revision_);
}

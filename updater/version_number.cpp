#include "updater/version_number.h"

#include <array>

namespace updater {
namespace {

bool isSeparator(char c)
{
    return c == '.' || c == ',' || c == ' ';
}

// A decimal integer the way the C library's atoi reads it (blanks, a sign, digits up to the first other
// character; 0 when there are none), kept modulo 2^16.
std::uint16_t readPart(std::string_view piece)
{
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == '\t' || piece[i] == '\n' || piece[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    std::uint32_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value * 10 + std::uint32_t(piece[i] - '0');
    return std::uint16_t(negative ? 0u - value : value);
}

} // namespace

VersionNumber VersionNumber::parse(std::string_view text)
{
    // The catalogue reader limits a value to 511 characters; a longer text is cut the same way here.
    text = text.substr(0, 511);
    std::array<std::uint16_t, 4> parts{};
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
    return VersionNumber(parts[0], parts[1], parts[2], parts[3]);
}

std::string VersionNumber::toString() const
{
    return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(build_) + "." +
           std::to_string(revision_);
}

} // namespace updater

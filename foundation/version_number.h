#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A four-part version, major.minor.build.revision, 16 bits each. Versions compare as one unsigned 64-bit
// number with the major part highest, so 1.2.3.10 is newer than 1.2.3.4.
class VersionNumber {
public:
    VersionNumber() = default;
    VersionNumber(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision)
        : major_(major), minor_(minor), build_(build), revision_(revision)
    {
    }
    // From the two 32-bit words of a file version: major and minor in the most significant word, build
    // and revision in the least significant one.
    VersionNumber(std::uint32_t mostSignificant, std::uint32_t leastSignificant);

    // The version of this program, from the build's project version.
    static VersionNumber ofProgram();

    // Reads "3.2.0.17", "3,2,0,17" or "3 2 0 17": the text (cut at 511 characters) is split at any of
    // ".", "," and blank, the first four pieces are read as decimal integers the way atoi reads them,
    // missing parts are 0 and further pieces are ignored. Each part keeps its low 16 bits ("1.70000" gives
    // minor 4464). An empty text gives 0.0.0.0.
    static VersionNumber parse(std::string_view text);
    // The same reading, but nothing when a part is negative or above 65535 instead of keeping its low 16
    // bits: for versions from outside, where a wrapped part would make an old version look new or a new
    // one old.
    static std::optional<VersionNumber> parseInRange(std::string_view text);

    std::uint64_t toUInt64() const
    {
        return std::uint64_t{major_} << 48 | std::uint64_t{minor_} << 32 | std::uint64_t{build_} << 16 |
               revision_;
    }
    // "major.minor.build.revision" in decimal.
    std::string toString() const;
    bool isZero() const { return toUInt64() == 0; }

    std::uint16_t major() const { return major_; }
    std::uint16_t minor() const { return minor_; }
    std::uint16_t build() const { return build_; }
    std::uint16_t revision() const { return revision_; }

    friend bool operator==(const VersionNumber &a, const VersionNumber &b)
    {
        return a.toUInt64() == b.toUInt64();
    }
    friend std::strong_ordering operator<=>(const VersionNumber &a, const VersionNumber &b)
    {
        return a.toUInt64() <=> b.toUInt64();
    }

private:
    std::uint16_t major_ = 0;
    std::uint16_t minor_ = 0;
    std::uint16_t build_ = 0;
    std::uint16_t revision_ = 0;
};

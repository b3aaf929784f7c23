#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// A four-part version, major.minor.build.revision, 16 bits each. Versions compare as one unsigned 64-bit
// number with the major part highest.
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

    // Reads "3.2.0.17", "3,2,0,17" or "3 2 0 17": pieces split at any of ".", "," and blank, the first four
    // read as decimal integers, missing parts 0, further pieces ignored. A part that does not fit in 16 bits
    // (above 65535, or negative) makes the whole text invalid: the result is false and the version 0.0.0.0.
    bool parse(std::string_view text);

    std::uint64_t toUInt64() const
    {
        return std::uint64_t{major_} << 48 | std::uint64_t{minor_} << 32 | std::uint64_t{build_} << 16 |
               revision_;
    }
    // "major.minor.build.revision"
    std::string toString() const;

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

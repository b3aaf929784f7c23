#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// A four-part version (major, minor, build, revision; 16 bits each). Versions compare by their packed
// 64-bit form, major part highest, so 1.2.3.10 is newer than 1.2.3.4.
class VersionNumber {
public:
    VersionNumber() = default;
    VersionNumber(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision)
        : major_(major), minor_(minor), build_(build), revision_(revision)
    {
    }

    // Reads up to four decimal parts separated by any of ".", "," and blank; missing parts are 0 and
    // each part keeps its low 16 bits ("1.70000" gives minor 4464). An empty text gives 0.0.0.0.
    static VersionNumber parse(std::string_view text);
    // The same reading, but nothing when a part is negative or above 65535 instead of keeping its low 16
    // bits: for versions from outside, where a wrapped part would make an old version look new or a new
    // one old.
    static std::optional<VersionNumber> parseInRange(std::string_view text);

    std::uint64_t toUInt64() const
    {
        return (std::uint64_t(major_) << 48) | (std::uint64_t(minor_) << 32) | (std::uint64_t(build_) << 16) |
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

} // namespace updater

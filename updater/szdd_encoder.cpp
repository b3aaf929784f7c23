#include "updater/szdd_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace updater {
namespace {

constexpr std::size_t kWindowSize = 4096;
// Where the expander writes the first byte in its window.
constexpr std::size_t kWindowStart = kWindowSize - 16;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
constexpr std::size_t kHashBits = 15;
// How many earlier places with the same three bytes are tried: enough for a good match, bounded.
constexpr int kMaxChain = 128;

std::size_t hashAt(std::string_view data, std::size_t at)
{
    const std::uint32_t bytes = (std::uint32_t(std::uint8_t(data[at])) << 16) |
                                (std::uint32_t(std::uint8_t(data[at + 1])) << 8) | std::uint8_t(data[at + 2]);
    return (bytes * 2654435761u) >> (32 - kHashBits);
}

// Places seen so far by their first three bytes: the last place of each hash, and for each place of
// the window the one before it with the same hash.
class Chains {
public:
    Chains() : head_(std::size_t(1) << kHashBits, -1), previous_(kWindowSize, -1) {}

    void insert(std::string_view data, std::size_t at)
    {
        if (at + kMinMatch > data.size())
            return;
        std::int64_t &head = head_[hashAt(data, at)];
        previous_[at % kWindowSize] = head;
        head = std::int64_t(at);
    }

    // The longest earlier match for the bytes at `at` within the window: {length, place}.
    std::pair<std::size_t, std::size_t> longest(std::string_view data, std::size_t at) const
    {
        const std::size_t limit = std::min(kMaxMatch, data.size() - at);
        if (limit < kMinMatch)
            return {0, 0};
        std::size_t bestLength = 0;
        std::size_t bestPlace = 0;
        std::int64_t place = head_[hashAt(data, at)];
        for (int tries = 0; place >= 0 && tries < kMaxChain; ++tries) {
            const std::size_t from = std::size_t(place);
            if (at - from > kWindowSize)
                break;
            // Byte by byte from the stream itself: a match may run into the bytes it produces.
            std::size_t length = 0;
            while (length < limit && data[from + length] == data[at + length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestPlace = from;
                if (length == limit)
                    break;
            }
            const std::int64_t before = previous_[from % kWindowSize];
            if (before >= place)
                break; // that slot belongs to a later place now: the chain is over
            place = before;
        }
        return {bestLength, bestPlace};
    }

private:
    std::vector<std::int64_t> head_;
    std::vector<std::int64_t> previous_;
};

} // namespace

std::optional<std::string> szddPack(std::string_view data, char missingChar)
{
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missingChar;
    for (int i = 0; i < 4; ++i)
        out += char((data.size() >> (8 * i)) & 0xFF);
    out.reserve(out.size() + data.size() + data.size() / 8 + 1);

    Chains chains;
    std::size_t in = 0;
    while (in < data.size()) {
        const std::size_t controlAt = out.size();
        out += '\0';
        std::uint8_t control = 0;
        for (int bit = 0; bit < 8 && in < data.size(); ++bit) {
            const auto [length, place] = chains.longest(data, in);
            std::size_t produced = 1;
            if (length >= kMinMatch) {
                const std::size_t offset = (kWindowStart + place) % kWindowSize;
                out += char(offset & 0xFF);
                out += char(((offset >> 4) & 0xF0) | (length - kMinMatch));
                produced = length;
            } else {
                control |= std::uint8_t(1u << bit);
                out += data[in];
            }
            for (std::size_t k = 0; k < produced; ++k)
                chains.insert(data, in++);
        }
        out[controlAt] = char(control);
    }
    return out;
}

std::string packedName(const std::string &name)
{
    if (name.empty())
        return {};
    if (name.back() == '_')
        return name + "_";
    return name.substr(0, name.size() - 1) + "_";
}

} // namespace updater

#include "updater/szdd_decoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace updater {
namespace {

constexpr std::string_view kMagic{"SZDD\x88\xF0\x27\x33", 8};
constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kWindowSize = 4096;
// The window starts filled with blanks and the first byte is written 16 bytes before its end.
constexpr std::size_t kWindowStart = kWindowSize - 16;
// The output is reserved up front only up to this size; a larger declared length grows as it comes.
constexpr std::size_t kMaxReserve = 64u << 20;

class Window {
public:
    Window() { bytes_.fill(' '); }
    char at(std::size_t offset) const { return bytes_[offset % kWindowSize]; }
    void put(char c)
    {
        bytes_[pos_] = c;
        pos_ = (pos_ + 1) % kWindowSize;
    }

private:
    std::array<char, kWindowSize> bytes_{};
    std::size_t pos_ = kWindowStart;
};

std::uint32_t readLength(std::string_view header)
{
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | std::uint8_t(header[10 + i]);
    return length;
}

} // namespace

bool SzddDecoder::isSzdd(std::string_view bytes)
{
    return bytes.size() >= kHeaderSize && bytes.substr(0, kMagic.size()) == kMagic && bytes[8] == 'A';
}

std::optional<std::string> SzddDecoder::expand(std::string_view bytes)
{
    if (!isSzdd(bytes))
        return std::string(bytes);
    const std::uint32_t length = readLength(bytes);
    std::string out;
    out.reserve(std::min<std::size_t>(length, kMaxReserve));

    Window window;
    auto emit = [&](char c) {
        out.push_back(c);
        window.put(c);
    };
    std::size_t in = kHeaderSize;
    while (in < bytes.size() && out.size() < length) {
        const auto control = std::uint8_t(bytes[in++]);
        for (int bit = 0; bit < 8 && in < bytes.size() && out.size() < length; ++bit) {
            if (control & (1u << bit)) {
                emit(bytes[in++]);
                continue;
            }
            if (bytes.size() - in < 2)
                return std::nullopt;
            const auto low = std::uint8_t(bytes[in]);
            const auto high = std::uint8_t(bytes[in + 1]);
            in += 2;
            const std::size_t offset = low | (std::size_t(high & 0xF0) << 4);
            const std::size_t count = (high & 0x0F) + 3;
            // Byte by byte: a match may overlap the bytes it is producing.
            for (std::size_t k = 0; k < count && out.size() < length; ++k)
                emit(window.at(offset + k));
        }
    }
    if (out.size() != length)
        return std::nullopt;
    return out;
}

} // namespace updater

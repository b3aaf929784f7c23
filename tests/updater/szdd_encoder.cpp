/*
 * Builds SZDD data for test fixtures with a greedy LZSS. At each input position it tries all 4096
 * window offsets for the longest match of 3 to 18 bytes, then emits a two-byte reference or,
 * failing that, a literal. Tokens go in groups of up to eight behind a control byte whose set bits
 * mark literals. The window copies the expander's: it starts as blanks, with the write position 16
 * bytes before its end. randomBytes gives data that are the same on every run for a given seed.
 */
#include "tests/updater/szdd_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace updater::test {
namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;

} // namespace

std::string szddCompress(std::string_view data, bool literalOnly, char missingChar)
{
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missingChar;
    // The length goes out as four little-endian bytes at offsets 10 to 13; 70 becomes 46 00 00 00.
    for (int i = 0; i < 4; ++i)
        out += char((data.size() >> (8 * i)) & 0xFF);

    std::array<char, kWindow> window;
    window.fill(' ');
    // Starting 16 before the end lets early matches reach the preset blanks, for example eight
    // leading spaces matching at any blank offset.
    std::size_t pos = kWindow - 16;
    std::size_t in = 0;
    while (in < data.size()) {
        // A placeholder control byte is written first; its bits are known only after up to eight
        // tokens, and it is filled in once the group ends.
        const std::size_t controlAt = out.size();
        out += '\0';
        std::uint8_t control = 0;
        for (int bit = 0; bit < 8 && in < data.size(); ++bit) {
            std::size_t bestLength = 0;
            std::size_t bestOffset = 0;
            // Matches never run past the input nor beyond 18 bytes; with fewer than 3 bytes left
            // the offset search is skipped.
            const std::size_t limit = std::min(kMaxMatch, data.size() - in);
            for (std::size_t offset = 0; !literalOnly && offset < kWindow && limit >= kMinMatch; ++offset) {
                // The window as the expander sees it while copying byte by byte: positions written
                // during this match hold the bytes just produced.
                std::size_t length = 0;
                while (length < limit) {
                    const std::size_t at = (offset + length) % kWindow;
                    // ahead is how far `at` lies past the write position. If it is below length,
                    // that slot was written earlier in this same match, so it holds data[in +
                    // ahead]. With pos 4080 and offset 4079 over a run of a's, length 1 reads at
                    // 4080, where ahead is 0, giving data[in], the byte just produced.
                    const std::size_t ahead = (at + kWindow - pos) % kWindow;
                    const char c = ahead < length ? data[in + ahead] : window[at];
                    if (c != data[in + length])
                        break;
                    ++length;
                }
                // Only a strictly longer match replaces the best, so among equal lengths the
                // lowest offset wins.
                if (length > bestLength) {
                    bestLength = length;
                    bestOffset = offset;
                }
            }
            std::size_t produced = 1;
            if (bestLength >= kMinMatch) {
                out += char(bestOffset & 0xFF);
                // The first byte is the offset's low 8 bits. The second byte holds the offset's
                // top 4 bits in its high nibble and length minus 3 in its low nibble: offset 0xABC
                // with length 18 gives BC then AF.
                out += char(((bestOffset >> 4) & 0xF0) | (bestLength - kMinMatch));
                produced = bestLength;
            } else {
                // A set bit marks a literal; a clear bit marks a match reference.
                control |= std::uint8_t(1u << bit);
                out += data[in];
            }
            // Every produced byte enters the window in order, so the next search sees what the
            // expander will have written.
            for (std::size_t k = 0; k < produced; ++k) {
                window[pos] = data[in++];
                pos = (pos + 1) % kWindow;
            }
        }
        out[controlAt] = char(control);
    }
    return out;
}

std::string randomBytes(std::size_t size, unsigned seed, int alphabet)
{
    // The fixed seed makes the same bytes on every run; each byte is the generator value modulo
    // alphabet.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto &c : bytes)
        c = char(random() % alphabet);
    return bytes;
}

} // namespace updater::test

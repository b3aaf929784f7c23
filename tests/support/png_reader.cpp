/*
 * Decodes an 8-bit RGB or RGBA PNG into four bytes per pixel. readPng checks the signature and
 * walks the chunks, reading the header and joining every IDAT payload. It then inflates the joined
 * data with zlib into rows that each start with a filter byte. unfilter reverses each row in place
 * against the row above it, and finally RGB pixels get an alpha of 255. Malformed, unsupported or
 * oversized input yields nullopt, never a partial picture.
 */
#include "tests/support/png_reader.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zandrel::test {
namespace {

// Reads the most significant byte first; for example, bytes 00 00 01 00 give 256.
std::uint32_t bigEndian(const unsigned char *p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Picks the neighbour nearest to a+b-c, with ties going to a and then b; for example, a=10, b=20,
// c=15 gives p=15, pa=5, pb=5, pc=0, so it returns c, 15.
int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the filter of every row in place; false for an unknown filter.
bool unfilter(std::vector<unsigned char> &data, int height, std::size_t stride, int bytesPerPixel)
{
    // Starting with zeros gives the first row an up and up-left value of 0.
    std::vector<unsigned char> previous(stride, 0);
    for (int y = 0; y < height; ++y) {
        // Each row takes stride+1 bytes because of its leading filter byte.
        unsigned char *row = data.data() + static_cast<std::size_t>(y) * (stride + 1);
        const unsigned char filter = row[0];
        unsigned char *pixels = row + 1;
        for (std::size_t i = 0; i < stride; ++i) {
            // Stepping back by bytesPerPixel reaches the same channel of the previous pixel; the
            // first pixel's bytes have no left neighbour and use 0.
            const int left = i >= static_cast<std::size_t>(bytesPerPixel) ? pixels[i - bytesPerPixel] : 0;
            const int up = previous[i];
            const int upLeft = i >= static_cast<std::size_t>(bytesPerPixel) ? previous[i - bytesPerPixel] : 0;
            int add = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                add = left;
                break;
            case 2:
                add = up;
                break;
            case 3:
                // Integer division rounds down: left 3 and up 4 add 3.
                add = (left + up) / 2;
                break;
            case 4:
                add = paeth(left, up, upLeft);
                break;
            default:
                return false;
            }
            // The sum wraps modulo 256: 200 plus 100 stores 44.
            pixels[i] = static_cast<unsigned char>(pixels[i] + add);
        }
        // This is copied only after the whole row is rebuilt, so the next row sees reconstructed
        // bytes, not filtered ones.
        std::memcpy(previous.data(), pixels, stride);
    }
    return true;
}

} // namespace

std::optional<RgbaPicture> readPng(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return std::nullopt;
    RgbaPicture picture;
    int colourType = -1;
    std::vector<unsigned char> compressed;
    // A chunk is 4 length bytes, 4 type bytes, the data and 4 trailing bytes, which is where 12
    // comes from; the trailing bytes are stepped over unread.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = bigEndian(&bytes[at]);
        // A chunk that claims more data than the file holds rejects the whole file.
        if (at + 12 + length > bytes.size())
            return std::nullopt;
        const std::string type(reinterpret_cast<const char *>(&bytes[at + 4]), 4);
        const unsigned char *chunk = &bytes[at + 8];
        if (type == "IHDR" && length >= 13) {
            picture.width = static_cast<int>(bigEndian(chunk));
            picture.height = static_cast<int>(bigEndian(chunk + 4));
            colourType = chunk[9];
            // Only bit depth 8, colour type 2 (RGB) or 6 (RGBA) and interlace 0 are accepted.
            if (chunk[8] != 8 || (colourType != 2 && colourType != 6) || chunk[12] != 0)
                return std::nullopt;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), chunk, chunk + length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // A file without a usable header is rejected here, and the 4096 cap bounds the buffer
    // allocated next.
    if (colourType < 0 || picture.width <= 0 || picture.height <= 0 || picture.width > 4096 ||
        picture.height > 4096)
        return std::nullopt;
    const int bytesPerPixel = colourType == 6 ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(picture.width) * bytesPerPixel;
    // For example, a 2x1 RGB picture has a stride of 6 and needs 7 bytes.
    std::vector<unsigned char> data((stride + 1) * picture.height);
    uLongf size = data.size();
    // The inflated data must fill the buffer exactly; too little or too much data is rejected.
    if (uncompress(data.data(), &size, compressed.data(), compressed.size()) != Z_OK || size != data.size())
        return std::nullopt;
    if (!unfilter(data, picture.height, stride, bytesPerPixel))
        return std::nullopt;
    picture.rgba.reserve(static_cast<std::size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y) {
        // The +1 skips the row's filter byte.
        const unsigned char *row = data.data() + static_cast<std::size_t>(y) * (stride + 1) + 1;
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char *p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            picture.rgba.insert(picture.rgba.end(), {p[0], p[1], p[2], bytesPerPixel == 4 ? p[3] : static_cast<unsigned char>(255)});
        }
    }
    return picture;
}

} // namespace zandrel::test

/*
 * Encodes RGB pixels as a small PNG file. writePng checks the buffer size and puts filter byte 0
 * before each row. It then deflates the rows and wraps them in IHDR, IDAT and IEND chunks through
 * putChunk, which adds each chunk's length and CRC. It returns false on a bad size, a compression
 * failure or a failed write.
 */
#include "tests/support/png_writer.h"

#include <zlib.h>

#include <fstream>
#include <string>

namespace zandrel::test {

namespace {

// Writes the low 32 bits, most significant first: 256 becomes 00 00 01 00.
void putBigEndian(std::string &out, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The CRC covers the type and the data but not the length.
void putChunk(std::string &out, const char *type, const std::string &data)
{
    putBigEndian(out, data.size());
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    putBigEndian(out,
                 crc32(0, reinterpret_cast<const Bytef *>(typed.data()), static_cast<uInt>(typed.size())));
}

} // namespace

bool writePng(const std::filesystem::path &file, int width, int height, const std::vector<unsigned char> &rgb)
{
    // The buffer must hold exactly width*height*3 bytes: a 2x2 picture needs 12.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return false;
    // Each row starts with its filter byte (0: none).
    std::string raw;
    raw.reserve(rgb.size() + height);
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char *>(rgb.data()) + y * stride, stride);
    }
    // compressBound is the worst case; the resize below trims the buffer to what deflate actually
    // wrote.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef *>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string header;
    putBigEndian(header, static_cast<unsigned long>(width));
    putBigEndian(header, static_cast<unsigned long>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", std::string());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // The stream state reports a failure to open the file as well as a failed write.
    return static_cast<bool>(out);
}

} // namespace zandrel::test

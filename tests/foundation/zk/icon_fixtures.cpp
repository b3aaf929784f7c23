/*
 * Builds icon and image byte strings in memory for the decoder tests. put16 and put32 write
 * little-endian values into a vector that is already big enough. makeIconFile lays out a 6-byte
 * header and one 16-byte directory entry per image, then appends each image's bytes in the same
 * order, so every entry's offset points at its own bytes. makeDib32 and makeDib4 make the
 * per-image bitmaps to pass as IconImageSpec::image: a 40-byte info header, pixel rows, then the
 * AND mask. encodeImage and solidImage make whole files through wx's own encoders.
 */
#include "tests/foundation/zk/icon_fixtures.h"

#include "foundation/zk/image_decoder.h"

#include <wx/mstream.h>

namespace zandrel::test {

// Writes the low byte first. at and at + 1 must already lie inside bytes, since indexing never
// grows the vector.
void put16(ByteVector &bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = value >> 8;
}

// Byte i takes bits 8i to 8i+7, so 0x11223344 is stored as 44 33 22 11.
void put32(ByteVector &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

ByteVector makeIconFile(const std::vector<IconImageSpec> &images, std::uint16_t type)
{
    // The vector starts with room for the header and directory only, and image bytes are appended
    // later, so out.size() is the offset of the first image. With two images that is 6 + 32 = 38.
    // Bytes 0 and 1 stay zero.
    ByteVector out(6 + 16 * images.size());
    put16(out, 2, type);
    put16(out, 4, static_cast<std::uint16_t>(images.size()));
    std::size_t offset = out.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::size_t at = 6 + 16 * i;
        // A width or height of 256 does not fit its one-byte field and is stored as 0.
        out[at] = static_cast<std::uint8_t>(images[i].width == 256 ? 0 : images[i].width);
        out[at + 1] = static_cast<std::uint8_t>(images[i].height == 256 ? 0 : images[i].height);
        // Bytes at+2 and at+3 stay zero, and the plane count is 1.
        put16(out, at + 4, 1);
        put16(out, at + 6, static_cast<std::uint16_t>(images[i].bitCount));
        put32(out, at + 8, static_cast<std::uint32_t>(images[i].image.size()));
        // offset moves on by each image's size: images of 100 and 200 bytes after a 38-byte
        // directory get offsets 38 and 138.
        put32(out, at + 12, static_cast<std::uint32_t>(offset));
        offset += images[i].image.size();
    }
    // Appended in the order the directory was written, which is what makes those offsets hold.
    for (const IconImageSpec &image : images)
        out.insert(out.end(), image.image.begin(), image.image.end());
    return out;
}

namespace {

ByteVector infoHeader(int width, int height, int bitCount)
{
    // 40 is the header's own size and is also written as its first field. The height is doubled
    // because an icon bitmap stacks the colour rows and the AND mask. Compression, image size and
    // the other fields stay zero.
    ByteVector h(40);
    put32(h, 0, 40);
    put32(h, 4, static_cast<std::uint32_t>(width));
    put32(h, 8, static_cast<std::uint32_t>(2 * height));
    put16(h, 12, 1);
    put16(h, 14, static_cast<std::uint16_t>(bitCount));
    return h;
}

std::size_t maskStride(int width)
{
    // One bit per pixel, padded to a 4-byte boundary: width 16 gives (16+31)/32*4 = 4 bytes, and
    // width 33 gives 8.
    return (static_cast<std::size_t>(width) + 31) / 32 * 4;
}

} // namespace

ByteVector makeDib32(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    ByteVector out = infoHeader(width, height, 32);
    // Every pixel is the same BGRA quad, so the bottom-up row order makes no difference, and
    // 32-bit rows need no padding.
    for (int i = 0; i < width * height; ++i)
        out.insert(out.end(), {b, g, r, a});
    // An all-zero mask leaves every pixel unmasked.
    out.resize(out.size() + maskStride(width) * height, 0);
    return out;
}

ByteVector makeDib4(int width, int height, std::uint32_t rgb0, std::uint32_t rgb1)
{
    ByteVector out = infoHeader(width, height, 4);
    // Each palette entry is blue, green, red, zero, taken from the low, middle and high bytes of
    // rgb, so 0xFF8000 gives 00 80 FF 00.
    for (std::uint32_t rgb : {rgb0, rgb1}) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(rgb & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                    static_cast<std::uint8_t>(rgb >> 16), 0});
    }
    out.resize(out.size() + 14 * 4, 0); // the rest of the 16-colour palette
    // Four bits per pixel, padded to 4 bytes: width 16 gives (64+31)/32*4 = 8 bytes, and width 5
    // gives 4.
    const std::size_t stride = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        ByteVector row(stride, 0);
        for (int x = 0; x < width; ++x) {
            // The even pixel takes the high nibble. For width 4, pixels 0 and 1 use index 0 and
            // pixels 2 and 3 use index 1, giving row bytes 0x00 and 0x11.
            const std::uint8_t index = x < width / 2 ? 0 : 1;
            row[x / 2] |= x % 2 == 0 ? index << 4 : index;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // Mask rows are bottom-up too: the last one is the top row of the picture.
    for (int y = 0; y < height; ++y)
        out.resize(out.size() + maskStride(width), y == height - 1 ? 0xFF : 0x00);
    return out;
}

ByteVector encodeImage(const wxImage &image, wxBitmapType type)
{
    ensureImageHandlers();
    wxMemoryOutputStream stream;
    image.SaveFile(stream, type);
    // The stream's size sets the length, then CopyTo copies the whole encoded file into the
    // vector.
    ByteVector out(stream.GetSize());
    stream.CopyTo(out.data(), out.size());
    return out;
}

wxImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // false skips clearing the pixels, since SetRGB over the full rectangle writes every one next.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    return image;
}

} // namespace zandrel::test

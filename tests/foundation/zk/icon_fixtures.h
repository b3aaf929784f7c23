#pragma once
// Icon and image files built in memory for the imaging tests.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/image.h>

namespace zandrel::test {

using ByteVector = std::vector<std::uint8_t>;

struct IconImageSpec {
    int width;
    int height;
    int bitCount;
    ByteVector image; // the bytes stored for the image
};

// An icon file (header, directory, images in order) from the given images.
ByteVector makeIconFile(const std::vector<IconImageSpec> &images, std::uint16_t type = 1);

// A bottom-up 32-bit icon bitmap (BITMAPINFOHEADER, BGRA rows, AND mask) of one colour and alpha.
ByteVector makeDib32(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
// A 4-bit icon bitmap with a two-colour palette (index 0 = first colour, 1 = second): the left half of
// every row uses the first, the right half the second; the AND mask makes the top row transparent.
ByteVector makeDib4(int width, int height, std::uint32_t rgb0, std::uint32_t rgb1);

// The image encoded by wx in the given format.
ByteVector encodeImage(const wxImage &image, wxBitmapType type);
// A solid image of the given size and colour.
wxImage solidImage(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

void put16(ByteVector &bytes, std::size_t at, std::uint16_t value);
void put32(ByteVector &bytes, std::size_t at, std::uint32_t value);

} // namespace zandrel::test

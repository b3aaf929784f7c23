#pragma once
// BMP pictures from outside (favicons and logos from any web site, logos inside channel files) decoded by
// the program itself, every read checked against the bytes, like GIFs: a general-purpose BMP reader trusts
// palette sizes, offsets and run lengths that a hostile file makes up. No wx.
//
// Read: the core header (OS/2 1.x, 12 bytes) and the Windows headers of 40, 52, 56, 108 and 124 bytes;
// 1, 4 and 8 bits per pixel with a palette (uncompressed, RLE4, RLE8), 16 and 32 bits with the default
// layout or bit fields (alpha where the fields give one), 24 bits; bottom-up and top-down rows. Refused:
// JPEG or PNG inside, the OS/2 2.x header, other depths, a compression that does not fit the depth,
// top-down compressed rows, a palette or uncompressed rows that run past the bytes, and bit fields that
// are not one run of bits within the depth. A run-length stream that ends early leaves the rest of the
// picture clear, as browsers show it.
#include "foundation/image_check.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct BmpPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width x height pixels, 4 bytes each, top row first
};

// Decodes the picture; nothing for a form it does not read, a malformed file, or a declared size beyond
// the limits (checked before anything is allocated).
std::optional<BmpPicture> decodeBmp(std::span<const std::uint8_t> bytes, const ImageLimits &limits = {});

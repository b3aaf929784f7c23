#pragma once
// Images from outside (favicons, logos, icons inside .ico files) decoded into wxImage. The bytes come
// from web servers and channel files: the header is read first and an image that declares more pixels
// than the limits is refused before any decoder allocates for it; decoding runs under wxLogNull, so a
// broken image never shows an error box. All functions work without a display. The checks made on the
// bytes before decoding live in foundation/image_check.h.
#include "foundation/image_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <wx/image.h>

// Decodes a PNG, GIF, JPEG or BMP image (the first frame of an animation). Nothing when the format is
// unknown or an icon file, the bytes or the declared size exceed the limits, or the decoder fails.
std::optional<wxImage> decodeImage(std::span<const std::uint8_t> bytes, const ImageLimits &limits = {});

// Decodes one image of an icon file: a PNG image, or a device-independent bitmap of 1, 4, 8, 24 or 32
// bits per pixel with its transparency mask (BITMAPINFOHEADER, uncompressed, at most 256 x 256).
// Nothing when the image is malformed or its parts do not fit in the bytes.
std::optional<wxImage> decodeIconImage(std::span<const std::uint8_t> image);

// Registers the decoders decodeImage uses with wx, once; safe to call again.
void ensureImageHandlers();

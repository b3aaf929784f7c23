/*
 * Inspects image bytes before any decoder sees them. sniffImageFormat picks a format from its
 * leading magic bytes, probeImage reads the declared size from that format's header without
 * decoding, and withinLimits compares that size with the caller's limits. isAcceptableImage then
 * adds a check per format: PNG chunk lengths, a full BMP decode, a decode of the first GIF frame,
 * or a check of each image in an icon file. decodedBytes estimates four bytes per pixel of the
 * declared size.
 */
#include "foundation/image_check.h"

#include "foundation/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// These byte-order readers do not check bounds; their callers test the size first.
std::uint16_t le16(Bytes b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(Bytes b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::int32_t le32s(Bytes b, std::size_t at)
{
    return static_cast<std::int32_t>(le32(b, at));
}

std::uint16_t be16(Bytes b, std::size_t at)
{
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t be32(Bytes b, std::size_t at)
{
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

bool startsWith(Bytes b, std::span<const std::uint8_t> prefix)
{
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

// Accepts a size only when both sides are positive and fit in int. totalPixels is their 64-bit
// product, so 70000 × 70000 gives 4.9e9 without overflow.
std::optional<ImageInfo> single(std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    return ImageInfo{static_cast<int>(w), static_cast<int>(h),
                     static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h)};
}

// Only the IHDR chunk type is checked here, not the signature.
std::optional<ImageInfo> probePng(Bytes b)
{
    // Signature, then the IHDR chunk: length, type, width, height (big-endian).
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return single(be32(b, 16), be32(b, 20));
}

// Skips a run of GIF data sub-blocks starting at pos; false when the data ends first.
bool skipSubBlocks(Bytes b, std::size_t &pos)
{
    // Each sub-block is a length byte followed by that many bytes, and a zero length ends the run.
    // Bytes 3 a b c 0 move pos forward by 5, to just past the terminator. A length that runs past
    // the data ends the loop and returns false.
    while (pos < b.size()) {
        const std::size_t n = b[pos];
        pos += 1 + n;
        if (n == 0)
            return pos <= b.size();
    }
    return false;
}

std::optional<ImageInfo> probeGif(Bytes b)
{
    if (b.size() < 13)
        return std::nullopt;
    ImageInfo info;
    // The logical screen size follows the six-byte signature. The top bit of byte 10 flags a
    // global colour table of 3 × 2^(n+1) bytes, where n is its low three bits, so n = 7 gives 768
    // bytes.
    const int screenW = le16(b, 6);
    const int screenH = le16(b, 8);
    const std::uint8_t flags = b[10];
    std::size_t pos = 13;
    if (flags & 0x80)
        pos += 3u * (1u << ((flags & 7) + 1));
    // The decoder makes each frame the size of the larger of the frame and the screen.
    while (pos < b.size()) {
        const std::uint8_t block = b[pos++];
        if (block == 0x3B)
            break;
        // An extension's label and sub-blocks are skipped. A run cut short ends the scan but keeps
        // the frames already counted.
        if (block == 0x21) {
            ++pos; // label
            if (!skipSubBlocks(b, pos))
                break;
        } else if (block == 0x2C) {
            if (pos + 9 > b.size())
                return std::nullopt;
            // A 10 × 10 frame on a 100 × 50 screen counts as 100 × 50 = 5000 pixels.
            const int w = std::max<int>(le16(b, pos + 4), screenW);
            const int h = std::max<int>(le16(b, pos + 6), screenH);
            const std::uint8_t frameFlags = b[pos + 8];
            pos += 9;
            if (frameFlags & 0x80)
                pos += 3u * (1u << ((frameFlags & 7) + 1));
            ++pos; // LZW minimum code size
            // Width and height keep the largest frame while totalPixels sums every frame, so an
            // animation of many small frames can still exceed maxTotalPixels.
            info.width = std::max(info.width, w);
            info.height = std::max(info.height, h);
            info.totalPixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
            if (!skipSubBlocks(b, pos))
                break;
        } else {
            break;
        }
    }
    // With no frame found, the screen size is used, and a zero side refuses the image.
    if (info.totalPixels == 0) {
        if (screenW == 0 || screenH == 0)
            return std::nullopt;
        return single(screenW, screenH);
    }
    return info;
}

std::optional<ImageInfo> probeJpeg(Bytes b)
{
    // Walks the marker segments from just after the FF D8 start until a frame header gives the
    // size.
    std::size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = b[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // TEM, the restart markers and SOI have no length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image or start of scan before any frame header
            return std::nullopt;
        const std::size_t length = be16(b, pos + 2);
        if (length < 2)
            return std::nullopt;
        // Markers C0 to CF, except C4, C8 and CC, are frame headers. The height sits at pos + 5
        // and the width at pos + 7, after the length and the precision byte.
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 7 || pos + 9 > b.size())
                return std::nullopt;
            return single(be16(b, pos + 7), be16(b, pos + 5));
        }
        // The length counts its own two bytes, so this skips the marker and the whole segment.
        pos += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageInfo> probeBmp(Bytes b)
{
    if (b.size() < 26)
        return std::nullopt;
    // The info header starts at byte 14. A 12-byte core header holds 16-bit sizes, while headers
    // of 40 bytes or more hold signed 32-bit ones, where a negative height marks a top-down
    // bitmap, so its magnitude is used.
    const std::uint32_t headerSize = le32(b, 14);
    if (headerSize == 12)
        return single(le16(b, 18), le16(b, 20));
    if (headerSize < 40)
        return std::nullopt;
    const std::int64_t h = le32s(b, 22);
    return single(le32s(b, 18), h < 0 ? -h : h);
}

// The first frame of a GIF: every allocation is the size the header declared, and any code the LZW
// stream cannot hold refuses the image.
class GifFirstFrame {
public:
    explicit GifFirstFrame(Bytes data) : b_(data) {}

    // Reads the header and global table, then walks extensions until the first image descriptor. A
    // graphic control extension before it sets the transparent index, and a later one replaces it.
    std::optional<GifFrame> decode()
    {
        if (b_.size() < 13)
            return std::nullopt;
        const int screenW = le16(b_, 6);
        const int screenH = le16(b_, 8);
        const std::uint8_t flags = b_[10];
        std::size_t pos = 13;
        Bytes globalTable;
        if (flags & 0x80) {
            const std::size_t size = 3u * (1u << ((flags & 7) + 1));
            if (pos + size > b_.size())
                return std::nullopt;
            globalTable = b_.subspan(pos, size);
            pos += size;
        }
        int transparent = -1;
        while (pos < b_.size()) {
            const std::uint8_t block = b_[pos++];
            if (block == 0x21) {
                if (pos >= b_.size())
                    return std::nullopt;
                // Graphic control data is a size byte (at least 4), flags with transparency in bit
                // 0, two delay bytes, then the index at pos + 4.
                const std::uint8_t label = b_[pos++];
                // Graphic control: the transparent colour index of the next frame.
                if (label == 0xF9 && pos + 5 <= b_.size() && b_[pos] >= 4 && (b_[pos + 1] & 1))
                    transparent = b_[pos + 4];
                if (!skipSubBlocks(b_, pos))
                    return std::nullopt;
            } else if (block == 0x2C) {
                return frame(pos, screenW, screenH, globalTable, transparent);
            } else {
                return std::nullopt; // the trailer or garbage before any frame
            }
        }
        return std::nullopt;
    }

private:
    // Reads the descriptor just past the 0x2C separator, an optional local table that replaces the
    // global one, and the LZW minimum code size. It then decodes into exactly width × height index
    // bytes, at most 65535 × 65535 given the 16-bit fields.
    std::optional<GifFrame> frame(std::size_t pos, int screenW, int screenH, Bytes table, int transparent)
    {
        if (pos + 10 > b_.size())
            return std::nullopt;
        const int left = le16(b_, pos);
        const int top = le16(b_, pos + 2);
        const int width = le16(b_, pos + 4);
        const int height = le16(b_, pos + 6);
        const std::uint8_t flags = b_[pos + 8];
        pos += 9;
        // A zero side is refused, so the index buffer is never empty.
        if (width == 0 || height == 0)
            return std::nullopt;
        if (flags & 0x80) {
            const std::size_t size = 3u * (1u << ((flags & 7) + 1));
            if (pos + size > b_.size())
                return std::nullopt;
            table = b_.subspan(pos, size);
            pos += size;
        }
        if (pos >= b_.size())
            return std::nullopt;
        const int minCodeSize = b_[pos++];
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                          0);
        if (!decodeLzw(pos, minCodeSize, indices))
            return std::nullopt;

        GifFrame result;
        // The canvas is the larger of the screen and the frame (the size the header check measured).
        result.canvasWidth = std::max(screenW, width);
        result.canvasHeight = std::max(screenH, height);
        result.left = left;
        result.top = top;
        result.width = width;
        result.height = height;
        result.interlaced = (flags & 0x40) != 0;
        result.transparent = transparent;
        // With neither a global nor a local table, the palette is empty.
        result.palette.assign(table.begin(), table.end());
        result.indices = std::move(indices);
        return result;
    }

public:
    // The picture row that the n-th stored row of an interlaced image is: every 8th row from 0, every
    // 8th from 4, every 4th from 2, every 2nd from 1.
    static int interlacedRow(int n, int height)
    {
        // Height 10 gives pass sizes 2, 1, 2 and 5. So n = 3 is past the first two passes and is
        // the first row of pass three, row 2.
        const int pass1 = (height + 7) / 8;
        if (n < pass1)
            return n * 8;
        n -= pass1;
        const int pass2 = (height + 3) / 8;
        if (n < pass2)
            return 4 + n * 8;
        n -= pass2;
        const int pass3 = (height + 1) / 4;
        if (n < pass3)
            return 2 + n * 4;
        n -= pass3;
        return 1 + n * 2;
    }

private:
    // The LZW data in sub-blocks from pos into out. False for a code the table cannot hold, a bad code
    // size, or data that ends before every pixel of the frame is given (garbage rarely holds enough
    // valid codes, and a broken favicon must not replace a sound one).
    bool decodeLzw(std::size_t pos, int minCodeSize, std::vector<std::uint8_t> &out)
    {
        // Minimum sizes from 1 to 11 keep the clear and end codes inside the 4096-entry table.
        if (minCodeSize < 1 || minCodeSize > 11)
            return false;
        constexpr int kMaxCodes = 4096;
        // A code at or above clear is stored as its prefix code plus a last byte, and first holds
        // each code's first byte for the case of the code not yet defined. stack gathers a code's
        // bytes in reverse.
        std::vector<std::uint16_t> prefix(kMaxCodes);
        std::vector<std::uint8_t> suffix(kMaxCodes);
        std::vector<std::uint8_t> first(kMaxCodes);
        std::vector<std::uint8_t> stack(kMaxCodes + 1);
        const int clear = 1 << minCodeSize;
        const int end = clear + 1;
        for (int c = 0; c < clear; ++c) {
            suffix[c] = static_cast<std::uint8_t>(c);
            first[c] = static_cast<std::uint8_t>(c);
        }
        int codeSize = minCodeSize + 1;
        int next = clear + 2;
        int previous = -1;
        std::size_t written = 0;
        std::uint32_t bits = 0;
        int bitCount = 0;
        std::size_t blockLeft = 0;
        while (written < out.size()) {
            // Fills the bit buffer a byte at a time, low bits first, and opens the next sub-block
            // when the current one is used up. A zero-length block, or data that ends before the
            // frame is full, refuses the image.
            while (bitCount < codeSize) {
                if (blockLeft == 0) {
                    if (pos >= b_.size() || b_[pos] == 0)
                        return false;
                    blockLeft = b_[pos++];
                }
                if (pos >= b_.size())
                    return false;
                bits |= static_cast<std::uint32_t>(b_[pos++]) << bitCount;
                bitCount += 8;
                --blockLeft;
            }
            const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
            bits >>= codeSize;
            bitCount -= codeSize;
            if (code == clear) {
                codeSize = minCodeSize + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end)
                return false;
            int depth = 0;
            // The first code after a clear must be a literal.
            if (previous < 0) {
                if (code >= clear)
                    return false;
                stack[depth++] = static_cast<std::uint8_t>(code);
            } else {
                int walk = code;
                // The code just being defined: its string is the previous string plus that
                // string's first byte.
                if (code == next) {
                    if (next >= kMaxCodes)
                        return false;
                    stack[depth++] = first[previous];
                    walk = previous;
                } else if (code > next) {
                    return false;
                }
                // Unwinds the chain down to its literal, and the depth cap refuses a chain longer
                // than the table.
                while (walk >= clear) {
                    if (depth >= kMaxCodes)
                        return false;
                    stack[depth++] = suffix[walk];
                    walk = prefix[walk];
                }
                stack[depth++] = static_cast<std::uint8_t>(walk);
                // The new entry is the previous string plus this string's first byte, which is the
                // literal walk stops at. With minimum size 2, clear is 4 and next starts at 6 with
                // 3 bits; once next reaches 8 the width becomes 4 bits. A full table adds nothing
                // until a clear.
                if (next < kMaxCodes) {
                    prefix[next] = static_cast<std::uint16_t>(previous);
                    suffix[next] = static_cast<std::uint8_t>(walk);
                    first[next] = first[previous];
                    ++next;
                    if (next == (1 << codeSize) && codeSize < 12)
                        ++codeSize;
                }
            }
            previous = code;
            // Bytes beyond the frame size are dropped, because out was sized from the descriptor.
            while (depth > 0 && written < out.size())
                out[written++] = stack[--depth];
        }
        return true;
    }

    Bytes b_;
};

// One image of an icon file: a PNG of at most 256 x 256, or an uncompressed bitmap header whose rows and
// mask fit in its bytes.
bool iconImageSound(Bytes image)
{
    if (hasPngSignature(image)) {
        const auto info = probePng(image);
        return info && info->width <= kMaxIconSide && info->height <= kMaxIconSide && pngChunksFit(image);
    }
    const std::optional<IconBitmapHeader> header = readIconBitmapHeader(image);
    if (!header)
        return false;
    const int bits = header->bitCount;
    // Bit depths up to 8 have 2^bits four-byte palette entries, so 8 bits give 1024 bytes.
    const std::uint64_t palette = bits <= 8 ? 4u << bits : 0;
    // Rows are padded to four bytes: width 30 at 24 bits is 720 bits, rounded up to 736 bits, or
    // 92 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(header->width) * bits + 31) / 32 * 4;
    // Header, palette and fullHeight / 2 rows at this stride must fit in the image's bytes.
    return header->headerSize + palette + stride * static_cast<std::uint64_t>(header->fullHeight / 2) <=
           image.size();
}

// The directory holds reserved 0, type 1 and an image count, then 16-byte entries with size and
// offset at bytes 8 and 12. Every image must lie within the file and pass iconImageSound. Size and
// offset are 64-bit, so their sum cannot wrap.
bool iconFileSound(Bytes b)
{
    if (b.size() < 6 || le16(b, 0) != 0 || le16(b, 2) != 1)
        return false;
    const std::size_t count = le16(b, 4);
    if (count == 0 || 6 + 16 * count > b.size())
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::uint64_t size = le32(b, at + 8);
        const std::uint64_t offset = le32(b, at + 12);
        if (size == 0 || offset + size > b.size())
            return false;
        if (!iconImageSound(b.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size))))
            return false;
    }
    return true;
}

} // namespace

bool hasPngSignature(Bytes bytes)
{
    return startsWith(bytes, kPngSignature);
}

// Planes must be 1 and compression 0. The full height must be at least 2 and at most twice
// kMaxIconSide, as it spans the colour rows and the mask rows together.
std::optional<IconBitmapHeader> readIconBitmapHeader(Bytes image)
{
    if (image.size() < 40)
        return std::nullopt;
    IconBitmapHeader header;
    header.headerSize = le32(image, 0);
    const std::int32_t width = le32s(image, 4);
    const std::int32_t fullHeight = le32s(image, 8);
    header.bitCount = le16(image, 14);
    header.coloursUsed = le32(image, 32);
    if (header.headerSize < 40 || header.headerSize > image.size() || le16(image, 12) != 1 ||
        le32(image, 16) != 0)
        return std::nullopt;
    const int bits = header.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return std::nullopt;
    if (width < 1 || width > kMaxIconSide || fullHeight < 2 || fullHeight > 2 * kMaxIconSide)
        return std::nullopt;
    header.width = width;
    header.fullHeight = fullHeight;
    return header;
}

// Only leading bytes are matched; 'GIF8' covers both GIF versions, and the icon prefix is an icon
// directory's reserved 0 and type 1.
ImageFormat sniffImageFormat(Bytes bytes)
{
    static constexpr std::array<std::uint8_t, 4> kGif = {'G', 'I', 'F', '8'};
    static constexpr std::array<std::uint8_t, 3> kJpeg = {0xFF, 0xD8, 0xFF};
    static constexpr std::array<std::uint8_t, 2> kBmp = {'B', 'M'};
    static constexpr std::array<std::uint8_t, 4> kIco = {0, 0, 1, 0};
    if (startsWith(bytes, kPngSignature))
        return ImageFormat::Png;
    if (startsWith(bytes, kGif))
        return ImageFormat::Gif;
    if (startsWith(bytes, kJpeg))
        return ImageFormat::Jpeg;
    if (startsWith(bytes, kBmp))
        return ImageFormat::Bmp;
    if (startsWith(bytes, kIco))
        return ImageFormat::Ico;
    return ImageFormat::Unknown;
}

std::optional<ImageInfo> probeImage(Bytes bytes, ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return probePng(bytes);
    case ImageFormat::Gif:
        return probeGif(bytes);
    case ImageFormat::Jpeg:
        return probeJpeg(bytes);
    case ImageFormat::Bmp:
        return probeBmp(bytes);
    default:
        return std::nullopt;
    }
}

// Each limit is inclusive.
bool withinLimits(const ImageInfo &info, const ImageLimits &limits)
{
    return info.width <= limits.maxWidth && info.height <= limits.maxHeight &&
           info.totalPixels <= limits.maxTotalPixels;
}

// Whether libpng may be given the bytes: the IHDR chunk first and sound, and every chunk up to IEND
// inside the bytes. libpng allocates a chunk's declared length before it reads it, so one lying length
// would cost gigabytes.
bool pngChunksFit(Bytes b)
{
    // The first chunk must be IHDR with length 13. The bit depth at 24, the colour type at 25, and
    // the compression, filter and interlace methods at 26 to 28 must hold values PNG defines.
    if (b.size() < 8 + 12 + 13 || be32(b, 8) != 13 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    const std::uint8_t depth = b[24];
    const std::uint8_t colourType = b[25];
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return false;
    if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6)
        return false;
    if (b[26] != 0 || b[27] != 0 || b[28] > 1)
        return false;
    std::size_t pos = 8;
    bool imageData = false;
    while (pos + 12 <= b.size()) {
        const std::uint32_t length = be32(b, pos);
        // The length is compared with the room left after its 12 bytes of length, type and CRC.
        // The subtraction form keeps the sum from overflowing, and lengths above 2^31 - 1 are
        // refused.
        if (length > 0x7FFFFFFFu || length > b.size() - pos - 12)
            return false;
        const bool end = std::memcmp(b.data() + pos + 4, "IEND", 4) == 0;
        // IEND is accepted only after an IDAT has been seen.
        imageData = imageData || std::memcmp(b.data() + pos + 4, "IDAT", 4) == 0;
        pos += 12 + length;
        if (end)
            return imageData;
    }
    // No IEND: what is there must still hold image data and end on a chunk boundary.
    return imageData && pos == b.size();
}

std::optional<GifFrame> decodeGifFirstFrame(Bytes bytes)
{
    return GifFirstFrame(bytes).decode();
}

int gifInterlacedRow(int n, int height)
{
    return GifFirstFrame::interlacedRow(n, height);
}

// An icon file is budgeted as one image of the largest icon side at four bytes per pixel, without
// reading its directory. Other formats get width × height × 4 from the probed size, which for GIF
// is the largest frame, and 0 when they are unreadable or over the limits.
std::uint64_t decodedBytes(Bytes bytes, const ImageLimits &limits)
{
    if (bytes.empty() || bytes.size() > limits.maxBytes)
        return 0;
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::Ico)
        return static_cast<std::uint64_t>(kMaxIconSide) * kMaxIconSide * 4;
    const std::optional<ImageInfo> info = probeImage(bytes, format);
    if (!info || !withinLimits(*info, limits))
        return 0;
    return static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height) * 4;
}

// The size is probed and held to the limits before the heavier structural check runs. JPEG passes
// on the probe alone, and an icon file goes straight to its directory check.
bool isAcceptableImage(Bytes bytes, const ImageLimits &limits)
{
    if (bytes.empty() || bytes.size() > limits.maxBytes)
        return false;
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::Ico)
        return iconFileSound(bytes);
    const std::optional<ImageInfo> info = probeImage(bytes, format);
    if (!info || !withinLimits(*info, limits))
        return false;
    switch (format) {
    case ImageFormat::Png:
        return pngChunksFit(bytes);
    case ImageFormat::Bmp:
        return decodeBmp(bytes, limits).has_value();
    case ImageFormat::Gif:
        return decodeGifFirstFrame(bytes).has_value();
    case ImageFormat::Jpeg:
        return true;
    default:
        return false;
    }
}

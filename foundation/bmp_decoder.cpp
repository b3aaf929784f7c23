/*
 * Decodes a BMP held in memory into top-row-first RGBA. decodeBmp checks the byte limit, then a
 * BmpReader reads the headers, the bit-field masks and the palette, allocates the picture and
 * fills it either row by row or from a run-length stream. The reader's fields carry what each
 * stage learns to the next, so readHeaders must run before readPalette, and both before readRows
 * or readRuns. Offsets taken from the file are checked with fits against the buffer before bytes
 * are indexed.
 */
#include "foundation/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kFileHeaderSize = 14;

// The compression codes as the header stores them; depthFitsCompression refuses any other value.
enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// One colour channel of a pixel word: where its bits are and how many.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // The channel as 8 bits, or `absent` without a mask.
    std::uint8_t value(std::uint32_t word, std::uint8_t absent) const
    {
        if (mask == 0)
            return absent;
        const std::uint32_t raw = (word & mask) >> shift;
        // A channel of 8 or more bits keeps its top 8; a narrower one is scaled to 0..255 with
        // rounding. Example: the 5-bit value 16 gives (16*255+15)/31 = 132.
        if (bits >= 8)
            return static_cast<std::uint8_t>(raw >> (bits - 8));
        const std::uint32_t max = (1u << bits) - 1;
        return static_cast<std::uint8_t>((raw * 255 + max / 2) / max);
    }
};

// A mask that is one run of bits within the pixel's depth; nothing otherwise.
std::optional<Channel> channelOf(std::uint32_t mask, int depth)
{
    Channel channel;
    channel.mask = mask;
    // A zero mask is a channel the pixel does not carry; value() then gives the default.
    if (mask == 0)
        return channel;
    // Bits above the pixel's depth can never be read from the word.
    if (depth < 32 && (mask >> depth) != 0)
        return std::nullopt;
    channel.shift = std::countr_zero(mask);
    channel.bits = std::popcount(mask);
    // The popcount equals the span from the lowest to the highest set bit only when the bits are
    // contiguous. Example: 0x03E0 has shift 5, five bits and 32-22-5 = 5, so it passes; 0x0500
    // gives 2 against 3 and fails.
    if (channel.bits != 32 - std::countl_zero(mask) - channel.shift)
        return std::nullopt;
    return channel;
}

class BmpReader {
public:
    BmpReader(Bytes data, const ImageLimits &limits) : b_(data), limits_(limits) {}

    std::optional<BmpPicture> decode()
    {
        if (!readHeaders() || !readPalette())
            return std::nullopt;
        picture_.width = width_;
        picture_.height = height_;
        // Width and height are already within limits_, so this product, and the buffer assigned
        // from it, is bounded before allocation.
        const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        // Pixels a run-length stream never reaches stay clear.
        picture_.rgba.assign(pixels * 4, 0);
        const bool ok = compression_ == Rle8 || compression_ == Rle4 ? readRuns() : readRows();
        if (!ok)
            return std::nullopt;
        return std::move(picture_);
    }

private:
    std::uint16_t le16(std::size_t at) const
    {
        return static_cast<std::uint16_t>(b_[at] | (b_[at + 1] << 8));
    }
    std::uint32_t le32(std::size_t at) const
    {
        return static_cast<std::uint32_t>(b_[at]) | (static_cast<std::uint32_t>(b_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b_[at + 2]) << 16) |
               (static_cast<std::uint32_t>(b_[at + 3]) << 24);
    }
    // Checks the range without computing at + count, which could overflow.
    bool fits(std::uint64_t at, std::uint64_t count) const
    {
        return at <= b_.size() && count <= b_.size() - at;
    }

    bool readHeaders()
    {
        // 26 bytes cover the file header, the header size and the 12-byte core header, the least
        // any accepted file reads here.
        if (b_.size() < kFileHeaderSize + 12 || b_[0] != 'B' || b_[1] != 'M')
            return false;
        // The pixel data offset; it is checked only when the rows or runs are read.
        dataAt_ = le32(10);
        const std::uint32_t headerSize = le32(14);
        // The whole info header must lie within the bytes before its fields are read.
        if (!fits(kFileHeaderSize, headerSize))
            return false;
        std::int64_t height = 0;
        std::uint16_t planes = 0;
        // The core header has 16-bit sizes, no compression field and 3-byte palette entries, so
        // compression stays Rgb.
        if (headerSize == 12) {
            width_ = le16(18);
            height = le16(20);
            planes = le16(22);
            bits_ = le16(24);
            paletteEntrySize_ = 3;
            paletteAt_ = kFileHeaderSize + headerSize;
        } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
                   headerSize == 124) {
            const std::int32_t width = static_cast<std::int32_t>(le32(18));
            // Height is signed; a negative value means rows are stored top first.
            height = static_cast<std::int32_t>(le32(22));
            if (width < 1)
                return false;
            width_ = width;
            planes = le16(26);
            bits_ = le16(28);
            compression_ = le32(30);
            coloursUsed_ = le32(46);
            // The palette starts right after the info header; readMasks may move it past the bit
            // fields.
            paletteAt_ = kFileHeaderSize + headerSize;
            if (!readMasks(headerSize))
                return false;
        } else {
            return false;
        }
        if (planes != 1 || height == 0)
            return false;
        topDown_ = height < 0;
        // Height is held as int64, so negating the most negative 32-bit value cannot overflow.
        height = topDown_ ? -height : height;
        if (width_ < 1 || width_ > limits_.maxWidth || height > limits_.maxHeight ||
            static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height) > limits_.maxTotalPixels)
            return false;
        height_ = static_cast<int>(height);
        return depthFitsCompression();
    }

    // The bit fields: in the header from 52 bytes on, after a 40-byte header when it asks for them; the
    // default layouts otherwise.
    bool readMasks(std::uint32_t headerSize)
    {
        if (compression_ != BitFields && compression_ != AlphaBitFields)
            return true;
        const std::size_t count = compression_ == AlphaBitFields ? 4 : 3;
        const std::size_t at = kFileHeaderSize + 40;
        // After a 40-byte header the fields sit where the palette would begin, so the palette
        // moves past them.
        if (headerSize == 40) {
            if (!fits(at, 4 * count))
                return false;
            paletteAt_ += 4 * count;
        } else if (headerSize == 52 && count == 4) {
            return false; // a header with room for three fields, asked for four
        }
        red_ = le32(at);
        green_ = le32(at + 4);
        blue_ = le32(at + 8);
        // After a 40-byte or 52-byte header, alpha comes only with AlphaBitFields; from 56 bytes
        // on, the header's alpha mask is read even for BitFields.
        alpha_ = count == 4 || headerSize >= 56 ? le32(at + 12) : 0;
        return true;
    }

    bool depthFitsCompression()
    {
        switch (compression_) {
        case Rgb:
            if (bits_ == 16) {
                // Uncompressed 16-bit pixels use five bits per colour, with the top bit unused.
                red_ = 0x7C00;
                green_ = 0x03E0;
                blue_ = 0x001F;
            } else if (bits_ == 32) {
                // The fourth byte is not alpha without bit fields that say so.
                red_ = 0x00FF0000;
                green_ = 0x0000FF00;
                blue_ = 0x000000FF;
            }
            return bits_ == 1 || bits_ == 4 || bits_ == 8 || bits_ == 16 || bits_ == 24 || bits_ == 32;
        case Rle8:
            return bits_ == 8 && !topDown_;
        case Rle4:
            return bits_ == 4 && !topDown_;
        case BitFields:
        case AlphaBitFields:
            return bits_ == 16 || bits_ == 32;
        default:
            // Any other compression code is refused.
            return false;
        }
    }

    bool readPalette()
    {
        if (bits_ > 8) {
            // 24-bit pixels are read as bytes directly and need neither masks nor a palette.
            if (bits_ == 24)
                return true;
            const auto r = channelOf(red_, bits_);
            const auto g = channelOf(green_, bits_);
            const auto b = channelOf(blue_, bits_);
            // An unset alpha mask passes as a zero channel, so value() gives 255 for it.
            const auto a = channelOf(alpha_, bits_);
            if (!r || !g || !b || !a)
                return false;
            channels_ = {*r, *g, *b, *a};
            return true;
        }
        const std::uint32_t full = 1u << bits_;
        // A colours-used count of zero, or one above what the depth allows, means the full
        // palette. Example: 8 bits with coloursUsed_ 300 give 256 entries.
        const std::uint32_t count = coloursUsed_ == 0 || coloursUsed_ > full ? full : coloursUsed_;
        if (!fits(paletteAt_, static_cast<std::uint64_t>(count) * paletteEntrySize_))
            return false;
        palette_.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = paletteAt_ + static_cast<std::size_t>(i) * paletteEntrySize_;
            // Entries are stored blue, green, red; any fourth byte is ignored, and every entry is
            // opaque.
            palette_.push_back({b_[at + 2], b_[at + 1], b_[at], 255});
        }
        return true;
    }

    // The pixel of a stored row (counted as stored) and column.
    std::uint8_t *pixel(int x, int storedRow)
    {
        // Bottom-up files store the last picture row first: stored row 0 of a 10-row picture lands
        // in row 9.
        const int row = topDown_ ? storedRow : height_ - 1 - storedRow;
        return &picture_.rgba[(static_cast<std::size_t>(row) * width_ + x) * 4];
    }

    void putIndex(int x, int storedRow, std::uint32_t index)
    {
        // Run-length jumps and literal runs can point outside the picture; such pixels are
        // dropped.
        if (x < 0 || x >= width_ || storedRow < 0 || storedRow >= height_)
            return;
        // An index past the palette is black, as for icons.
        static constexpr std::array<std::uint8_t, 4> black = {0, 0, 0, 255};
        const std::array<std::uint8_t, 4> &colour = index < palette_.size() ? palette_[index] : black;
        std::copy(colour.begin(), colour.end(), pixel(x, storedRow));
    }

    bool readRows()
    {
        // Rows are padded to whole 32-bit words. Example: 10 pixels at 24 bits give (240+31)/32*4
        // = 32 bytes.
        const std::uint64_t stride = (static_cast<std::uint64_t>(width_) * bits_ + 31) / 32 * 4;
        // With all rows checked up front, the loop below indexes bytes without further checks.
        if (!fits(dataAt_, stride * static_cast<std::uint64_t>(height_)))
            return false;
        bool anyAlpha = false;
        for (int y = 0; y < height_; ++y) {
            const std::size_t row = dataAt_ + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y);
            for (int x = 0; x < width_; ++x) {
                switch (bits_) {
                case 1:
                    // The most significant bit is the leftmost pixel; for 4 bits, the high nibble
                    // is.
                    putIndex(x, y, (b_[row + x / 8] >> (7 - x % 8)) & 1);
                    break;
                case 4:
                    putIndex(x, y, (b_[row + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
                    break;
                case 8:
                    putIndex(x, y, b_[row + x]);
                    break;
                case 24: {
                    const std::size_t at = row + 3u * x;
                    std::uint8_t *out = pixel(x, y);
                    out[0] = b_[at + 2];
                    out[1] = b_[at + 1];
                    out[2] = b_[at];
                    out[3] = 255;
                    break;
                }
                default: {
                    const std::size_t at = row + static_cast<std::size_t>(bits_ / 8) * x;
                    const std::uint32_t word = bits_ == 16 ? le16(at) : le32(at);
                    std::uint8_t *out = pixel(x, y);
                    out[0] = channels_[0].value(word, 0);
                    out[1] = channels_[1].value(word, 0);
                    out[2] = channels_[2].value(word, 0);
                    out[3] = channels_[3].value(word, 255);
                    anyAlpha = anyAlpha || out[3] != 0;
                }
                }
            }
        }
        // An alpha channel that is clear everywhere is taken as no alpha, as browsers do.
        if (channels_[3].mask != 0 && !anyAlpha) {
            for (std::size_t at = 3; at < picture_.rgba.size(); at += 4)
                picture_.rgba[at] = 255;
        }
        return true;
    }

    // RLE8 and RLE4: pairs of a count and a value, or an escape (end of row, end of picture, a jump, a run
    // of literal pixels padded to two bytes). Every step reads only what is left of the bytes.
    bool readRuns()
    {
        // A data offset at or past the end leaves nothing to read.
        if (dataAt_ >= b_.size())
            return false;
        const bool four = compression_ == Rle4;
        std::size_t pos = dataAt_;
        int x = 0;
        int y = 0;
        // Stops after the last row or when fewer than two bytes remain; pixels never reached stay
        // clear.
        while (y < height_ && pos + 2 <= b_.size()) {
            const std::uint8_t count = b_[pos];
            const std::uint8_t value = b_[pos + 1];
            pos += 2;
            if (count != 0) {
                // An encoded run stops at the end of the row; in RLE4 its two nibbles alternate,
                // high first.
                for (int i = 0; i < count && x < width_; ++i, ++x)
                    putIndex(x, y, four ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
                continue;
            }
            if (value == 0) { // end of row
                x = 0;
                ++y;
            } else if (value == 1) { // end of picture
                break;
            } else if (value == 2) { // jump right and up
                if (pos + 2 > b_.size())
                    break;
                // A jump moves right and toward the top, since y counts stored rows and these are
                // bottom-up; x is clamped to the width.
                x = std::min(x + b_[pos], width_);
                y += b_[pos + 1];
                pos += 2;
            } else { // literal pixels
                // RLE4 packs two literal pixels per byte, rounding up, and the run is then padded
                // to an even byte count. Example: 5 RLE4 pixels take 3 bytes plus one pad byte.
                const std::size_t bytes = four ? (value + 1u) / 2 : value;
                if (!fits(pos, bytes))
                    break;
                // x may pass the width here; putIndex drops those pixels and the clamp below pulls
                // x back.
                for (int i = 0; i < value; ++i, ++x) {
                    const std::uint8_t byte = b_[pos + (four ? i / 2 : i)];
                    putIndex(x, y, four ? (i % 2 == 0 ? byte >> 4 : byte & 0xF) : byte);
                }
                pos += bytes + (bytes & 1);
                x = std::min(x, width_);
            }
        }
        // A stream that ends early still yields a picture.
        return true;
    }

    Bytes b_;
    ImageLimits limits_;
    std::uint64_t dataAt_ = 0;
    std::size_t paletteAt_ = 0;
    std::size_t paletteEntrySize_ = 4;
    int width_ = 0;
    int height_ = 0;
    int bits_ = 0;
    bool topDown_ = false;
    std::uint32_t compression_ = Rgb;
    std::uint32_t coloursUsed_ = 0;
    std::uint32_t red_ = 0;
    std::uint32_t green_ = 0;
    std::uint32_t blue_ = 0;
    std::uint32_t alpha_ = 0;
    std::array<Channel, 4> channels_{};
    std::vector<std::array<std::uint8_t, 4>> palette_;
    BmpPicture picture_;
};

} // namespace

std::optional<BmpPicture> decodeBmp(std::span<const std::uint8_t> bytes, const ImageLimits &limits)
{
    // The byte limit is checked before any header is read.
    if (bytes.size() > limits.maxBytes)
        return std::nullopt;
    return BmpReader(bytes, limits).decode();
}

#include "foundation/zk/image_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

using Bytes = std::span<const std::uint8_t>;

// The largest image an icon file can hold.
constexpr int kMaxIconSide = 256;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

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

std::optional<ImageInfo> single(std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return std::nullopt;
    return ImageInfo{static_cast<int>(w), static_cast<int>(h),
                     static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h)};
}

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
        if (block == 0x21) {
            ++pos; // label
            if (!skipSubBlocks(b, pos))
                break;
        } else if (block == 0x2C) {
            if (pos + 9 > b.size())
                return std::nullopt;
            const int w = std::max<int>(le16(b, pos + 4), screenW);
            const int h = std::max<int>(le16(b, pos + 6), screenH);
            const std::uint8_t frameFlags = b[pos + 8];
            pos += 9;
            if (frameFlags & 0x80)
                pos += 3u * (1u << ((frameFlags & 7) + 1));
            ++pos; // LZW minimum code size
            info.width = std::max(info.width, w);
            info.height = std::max(info.height, h);
            info.totalPixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
            if (!skipSubBlocks(b, pos))
                break;
        } else {
            break;
        }
    }
    if (info.totalPixels == 0) {
        if (screenW == 0 || screenH == 0)
            return std::nullopt;
        return single(screenW, screenH);
    }
    return info;
}

std::optional<ImageInfo> probeJpeg(Bytes b)
{
    std::size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = b[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image or start of scan before any frame header
            return std::nullopt;
        const std::size_t length = be16(b, pos + 2);
        if (length < 2)
            return std::nullopt;
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 7 || pos + 9 > b.size())
                return std::nullopt;
            return single(be16(b, pos + 7), be16(b, pos + 5));
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

std::optional<ImageInfo> probeBmp(Bytes b)
{
    if (b.size() < 26)
        return std::nullopt;
    const std::uint32_t headerSize = le32(b, 14);
    if (headerSize == 12)
        return single(le16(b, 18), le16(b, 20));
    if (headerSize < 40)
        return std::nullopt;
    const std::int64_t h = le32s(b, 22);
    return single(le32s(b, 18), h < 0 ? -h : h);
}

bool withinLimits(const ImageInfo &info, const ImageLimits &limits)
{
    return info.width <= limits.maxWidth && info.height <= limits.maxHeight &&
           info.totalPixels <= limits.maxTotalPixels;
}

wxBitmapType bitmapType(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return wxBITMAP_TYPE_PNG;
    case ImageFormat::Gif:
        return wxBITMAP_TYPE_GIF;
    case ImageFormat::Jpeg:
        return wxBITMAP_TYPE_JPEG;
    case ImageFormat::Bmp:
        return wxBITMAP_TYPE_BMP;
    default:
        return wxBITMAP_TYPE_INVALID;
    }
}

std::optional<wxImage> loadWithWx(Bytes bytes, wxBitmapType type)
{
    ensureImageHandlers();
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(stream, type) || !image.IsOk())
        return std::nullopt;
    return image;
}

// Pixels of an uncompressed icon bitmap, bottom-up rows, with the AND mask after the colour rows.
class IconBitmap {
public:
    explicit IconBitmap(Bytes data) : data_(data) {}

    std::optional<wxImage> decode()
    {
        if (!readHeader())
            return std::nullopt;
        wxImage image(width_, height_, false);
        image.InitAlpha();
        bool anyAlpha = false;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const auto [r, g, b, a] = pixel(x, y);
                const int row = height_ - 1 - y;
                image.SetRGB(x, row, r, g, b);
                image.SetAlpha(x, row, a);
                anyAlpha = anyAlpha || a != 0;
            }
        }
        // Without an alpha channel (or with an empty one) the AND mask says what is transparent.
        if (bitCount_ != 32 || !anyAlpha) {
            for (int y = 0; y < height_; ++y) {
                for (int x = 0; x < width_; ++x)
                    image.SetAlpha(x, height_ - 1 - y, masked(x, y) ? 0 : 255);
            }
        }
        return image;
    }

private:
    bool readHeader()
    {
        if (data_.size() < 40)
            return false;
        const std::uint32_t headerSize = le32(data_, 0);
        const std::int32_t width = le32s(data_, 4);
        const std::int32_t fullHeight = le32s(data_, 8);
        const std::uint16_t planes = le16(data_, 12);
        bitCount_ = le16(data_, 14);
        const std::uint32_t compression = le32(data_, 16);
        const std::uint32_t coloursUsed = le32(data_, 32);
        if (headerSize < 40 || headerSize > data_.size() || planes != 1 || compression != 0)
            return false;
        if (bitCount_ != 1 && bitCount_ != 4 && bitCount_ != 8 && bitCount_ != 24 && bitCount_ != 32)
            return false;
        // The stored height covers the colour rows and the mask rows.
        if (width < 1 || width > kMaxIconSide || fullHeight < 2 || fullHeight > 2 * kMaxIconSide)
            return false;
        width_ = width;
        height_ = fullHeight / 2;
        if (bitCount_ <= 8) {
            const std::uint32_t full = 1u << bitCount_;
            paletteSize_ = coloursUsed != 0 && coloursUsed < full ? coloursUsed : full;
        }
        paletteAt_ = headerSize;
        colourStride_ = (static_cast<std::size_t>(width_) * bitCount_ + 31) / 32 * 4;
        maskStride_ = (static_cast<std::size_t>(width_) + 31) / 32 * 4;
        colourAt_ = paletteAt_ + 4u * paletteSize_;
        maskAt_ = colourAt_ + colourStride_ * static_cast<std::size_t>(height_);
        if (maskAt_ > data_.size())
            return false;
        hasMask_ = maskAt_ + maskStride_ * static_cast<std::size_t>(height_) <= data_.size();
        return true;
    }

    struct Rgba {
        std::uint8_t r, g, b, a;
    };

    Rgba paletteColour(std::uint32_t index) const
    {
        if (index >= paletteSize_)
            return {0, 0, 0, 255};
        const std::size_t at = paletteAt_ + 4u * index;
        return {data_[at + 2], data_[at + 1], data_[at], 255};
    }

    Rgba pixel(int x, int y) const
    {
        const std::size_t row = colourAt_ + colourStride_ * static_cast<std::size_t>(y);
        switch (bitCount_) {
        case 1:
            return paletteColour((data_[row + x / 8] >> (7 - x % 8)) & 1);
        case 4:
            return paletteColour((data_[row + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF);
        case 8:
            return paletteColour(data_[row + x]);
        case 24: {
            const std::size_t at = row + 3u * x;
            return {data_[at + 2], data_[at + 1], data_[at], 255};
        }
        default: {
            const std::size_t at = row + 4u * x;
            return {data_[at + 2], data_[at + 1], data_[at], data_[at + 3]};
        }
        }
    }

    bool masked(int x, int y) const
    {
        if (!hasMask_)
            return false;
        const std::size_t at = maskAt_ + maskStride_ * static_cast<std::size_t>(y) + x / 8;
        return (data_[at] >> (7 - x % 8)) & 1;
    }

    Bytes data_;
    int width_ = 0;
    int height_ = 0;
    int bitCount_ = 0;
    std::uint32_t paletteSize_ = 0;
    std::size_t paletteAt_ = 0;
    std::size_t colourAt_ = 0;
    std::size_t colourStride_ = 0;
    std::size_t maskAt_ = 0;
    std::size_t maskStride_ = 0;
    bool hasMask_ = false;
};

} // namespace

void ensureImageHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr)
            wxImage::AddHandler(new wxGIFHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
            wxImage::AddHandler(new wxJPEGHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr)
            wxImage::AddHandler(new wxBMPHandler);
    });
}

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

std::optional<wxImage> decodeImage(Bytes bytes, const ImageLimits &limits)
{
    if (bytes.size() > limits.maxBytes)
        return std::nullopt;
    const ImageFormat format = sniffImageFormat(bytes);
    const std::optional<ImageInfo> info = probeImage(bytes, format);
    if (!info || !withinLimits(*info, limits))
        return std::nullopt;
    std::optional<wxImage> image = loadWithWx(bytes, bitmapType(format));
    if (image && (image->GetWidth() > limits.maxWidth || image->GetHeight() > limits.maxHeight))
        return std::nullopt;
    return image;
}

std::optional<wxImage> decodeIconImage(Bytes image)
{
    if (startsWith(image, kPngSignature)) {
        const ImageLimits iconLimits{image.size(), kMaxIconSide, kMaxIconSide,
                                     static_cast<std::uint64_t>(kMaxIconSide) * kMaxIconSide};
        return decodeImage(image, iconLimits);
    }
    return IconBitmap(image).decode();
}

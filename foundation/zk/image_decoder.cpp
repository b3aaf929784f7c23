/*
 * Turns untrusted image bytes into wxImage. decodeImage caps the byte count, sniffs the format and
 * probes dimensions against the limits before any pixels are decoded. GIF and BMP go through the
 * project's own decoders and are painted into a wxImage; PNG is checked for chunk sizes and then,
 * like JPEG, handed to wx, and the decoded size is checked again. decodeIconImage serves images
 * inside icon files: a PNG goes through decodeImage, and anything else is read by IconBitmap as an
 * uncompressed bitmap with an AND mask.
 */
#include "foundation/zk/image_decoder.h"

#include "foundation/bmp_decoder.h"

#include <cstring>
#include <mutex>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace {

using Bytes = std::span<const std::uint8_t>;

wxBitmapType bitmapType(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return wxBITMAP_TYPE_PNG;
    case ImageFormat::Gif:
        return wxBITMAP_TYPE_GIF;
    case ImageFormat::Jpeg:
        return wxBITMAP_TYPE_JPEG;
    // BMP and any other format have no wx type here.
    default:
        return wxBITMAP_TYPE_INVALID;
    }
}

std::optional<wxImage> loadWithWx(Bytes bytes, wxBitmapType type)
{
    ensureImageHandlers();
    // Silences wx's error messages while loading, so bad data only yields an empty result.
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(stream, type) || !image.IsOk())
        return std::nullopt;
    return image;
}

// A GIF's first frame painted on its canvas: what the frame does not cover is clear, what lies beyond the
// canvas is cut off.
wxImage paintGifFrame(const GifFrame &frame)
{
    // The image starts black and its alpha plane is zeroed, so pixels the frame does not cover
    // stay transparent.
    wxImage image(frame.canvasWidth, frame.canvasHeight, true);
    image.InitAlpha();
    std::memset(image.GetAlpha(), 0,
                static_cast<std::size_t>(frame.canvasWidth) * static_cast<std::size_t>(frame.canvasHeight));
    for (int row = 0; row < frame.height; ++row) {
        // For interlaced frames the stored row is mapped to its place on the canvas.
        const int y = frame.top + (frame.interlaced ? gifInterlacedRow(row, frame.height) : row);
        if (y >= frame.canvasHeight)
            continue;
        for (int x = 0; x < frame.width && frame.left + x < frame.canvasWidth; ++x) {
            const std::uint8_t index = frame.indices[static_cast<std::size_t>(row) * frame.width + x];
            if (index == frame.transparent)
                continue;
            const std::size_t at = 3u * index;
            // An index past the palette leaves the pixel black but still opaque.
            if (at + 2 < frame.palette.size())
                image.SetRGB(frame.left + x, y, frame.palette[at], frame.palette[at + 1], frame.palette[at + 2]);
            image.SetAlpha(frame.left + x, y, 255);
        }
    }
    return image;
}

wxImage paintBmp(const BmpPicture &picture)
{
    wxImage image(picture.width, picture.height, false);
    image.InitAlpha();
    unsigned char *rgb = image.GetData();
    unsigned char *alpha = image.GetAlpha();
    const std::size_t pixels =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    for (std::size_t i = 0; i < pixels; ++i) {
        // wx keeps colour and alpha in separate planes, so the interleaved RGBA is split.
        rgb[3 * i] = picture.rgba[4 * i];
        rgb[3 * i + 1] = picture.rgba[4 * i + 1];
        rgb[3 * i + 2] = picture.rgba[4 * i + 2];
        alpha[i] = picture.rgba[4 * i + 3];
    }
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
                // Rows are stored bottom-up, so stored row y goes to image row height - 1 - y.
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
        const std::optional<IconBitmapHeader> header = readIconBitmapHeader(data_);
        if (!header)
            return false;
        bitCount_ = header->bitCount;
        width_ = header->width;
        // The stored height covers both the colour rows and the mask rows, hence the halving.
        height_ = header->fullHeight / 2;
        if (bitCount_ <= 8) {
            const std::uint32_t full = 1u << bitCount_;
            const std::uint32_t used = header->coloursUsed;
            // Only depths up to 8 use a palette: 4 bits with coloursUsed 0 gives 16 entries, and
            // with coloursUsed 10 it gives 10.
            paletteSize_ = used != 0 && used < full ? used : full;
        }
        paletteAt_ = header->headerSize;
        // Rows are padded to 4 bytes: 16 pixels at 4 bits need 8 bytes, and their 1-bit mask rows
        // need 4 bytes.
        colourStride_ = (static_cast<std::size_t>(width_) * bitCount_ + 31) / 32 * 4;
        maskStride_ = (static_cast<std::size_t>(width_) + 31) / 32 * 4;
        colourAt_ = paletteAt_ + 4u * paletteSize_;
        maskAt_ = colourAt_ + colourStride_ * static_cast<std::size_t>(height_);
        // The palette and the colour rows end at maskAt_, so this keeps both inside the data.
        if (maskAt_ > data_.size())
            return false;
        // A missing or short mask is tolerated, and then no pixel is masked.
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
        // Palette entries are stored blue, green, red, reserved; the reserved byte is ignored and
        // every colour is opaque.
        return {data_[at + 2], data_[at + 1], data_[at], 255};
    }

    Rgba pixel(int x, int y) const
    {
        const std::size_t row = colourAt_ + colourStride_ * static_cast<std::size_t>(y);
        switch (bitCount_) {
        case 1:
            // At 1 bit the leftmost pixel is the high bit of each byte; at 4 bits the high nibble
            // comes first.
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
            // Any other depth is read as 32-bit BGRA, with alpha in the fourth byte.
            return {data_[at + 2], data_[at + 1], data_[at], data_[at + 3]};
        }
        }
    }

    bool masked(int x, int y) const
    {
        if (!hasMask_)
            return false;
        const std::size_t at = maskAt_ + maskStride_ * static_cast<std::size_t>(y) + x / 8;
        // A set mask bit marks a transparent pixel.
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
        // Each handler is added only when none is registered yet, so handlers the application
        // added are kept; call_once makes this run once across threads.
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_GIF) == nullptr)
            wxImage::AddHandler(new wxGIFHandler);
        if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
            wxImage::AddHandler(new wxJPEGHandler);
        // For writing BMP files only: BMP bytes from outside are decoded by decodeBmp, never by wx.
        if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr)
            wxImage::AddHandler(new wxBMPHandler);
    });
}

std::optional<wxImage> decodeImage(Bytes bytes, const ImageLimits &limits)
{
    // The cheap size check comes before any parsing.
    if (bytes.size() > limits.maxBytes)
        return std::nullopt;
    const ImageFormat format = sniffImageFormat(bytes);
    const std::optional<ImageInfo> info = probeImage(bytes, format);
    // Dimensions come from the probe before decoding, so oversized images are refused without
    // allocating their pixels.
    if (!info || !withinLimits(*info, limits))
        return std::nullopt;
    std::optional<wxImage> image;
    if (format == ImageFormat::Gif) {
        // Decoded here: wx's GIF decoder crashes on corrupt LZW data.
        if (const std::optional<GifFrame> frame = decodeGifFirstFrame(bytes))
            image = paintGifFrame(*frame);
    } else if (format == ImageFormat::Bmp) {
        // Decoded here too: wx's BMP reader trusts palettes and run lengths that a hostile file makes up.
        if (const std::optional<BmpPicture> picture = decodeBmp(bytes, limits))
            image = paintBmp(*picture);
    } else if (format == ImageFormat::Png && !pngChunksFit(bytes))
        return std::nullopt;
    else
        image = loadWithWx(bytes, bitmapType(format));
    // The decoded size is checked again, because a decoder's result can differ from the probed
    // header.
    if (image && (image->GetWidth() > limits.maxWidth || image->GetHeight() > limits.maxHeight))
        return std::nullopt;
    return image;
}

std::optional<wxImage> decodeIconImage(Bytes image)
{
    if (hasPngSignature(image)) {
        // The byte limit is the image's own size, so it never refuses on length; sides and pixel
        // count are capped at kMaxIconSide.
        const ImageLimits iconLimits{image.size(), kMaxIconSide, kMaxIconSide,
                                     static_cast<std::uint64_t>(kMaxIconSide) * kMaxIconSide};
        return decodeImage(image, iconLimits);
    }
    return IconBitmap(image).decode();
}

#pragma once
// Images from outside (favicons, logos, icons inside .ico files) checked from their bytes alone, without
// decoding them into pictures: the format by its signature, the size its header declares, and the parts
// a decoder would trust (PNG chunk lengths, GIF's LZW codes, an icon file's directory). The
// window kit decodes what passes (foundation/zk/image_decoder.h); the engine checks a favicon or logo here
// before it replaces the stored one. No wx.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class ImageFormat { Unknown, Png, Gif, Jpeg, Bmp, Ico };

struct ImageLimits {
    std::size_t maxBytes = 8u << 20;
    int maxWidth = 4096;
    int maxHeight = 4096;
    // Over all frames of an animated image.
    std::uint64_t maxTotalPixels = 32u << 20;
};

// What each use of a picture may be: favicons are drawn at 16 x 16 and a channel's logo in its banner,
// so nothing larger is worth decoding (a few bytes of run-length data can declare 4096 x 4096).
inline constexpr ImageLimits kFaviconLimits{1u << 20, 512, 512, 512u * 512u};
inline constexpr ImageLimits kLogoLimits{4u << 20, 1024, 1024, 1024u * 1024u};

// The size an image's header declares: for a GIF the largest frame and the sum over all frames.
struct ImageInfo {
    int width = 0;
    int height = 0;
    std::uint64_t totalPixels = 0;
};

// The format by the file's signature.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

// The declared size, read without decoding; nothing when the header is short or malformed or the
// format is unknown (or an icon file).
std::optional<ImageInfo> probeImage(std::span<const std::uint8_t> bytes, ImageFormat format);

// Whether the declared size is within the limits.
bool withinLimits(const ImageInfo &info, const ImageLimits &limits);

// Whether libpng may be given the bytes: IHDR first and sound, every chunk up to IEND inside the bytes.
// libpng allocates a chunk's declared length before reading it.
bool pngChunksFit(std::span<const std::uint8_t> bytes);

// The first frame of a GIF as colour indices, with what is needed to paint it.
struct GifFrame {
    int canvasWidth = 0; // the larger of the screen and the frame
    int canvasHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int transparent = -1;              // the transparent colour index, -1 for none
    std::vector<std::uint8_t> palette; // RGB triples
    std::vector<std::uint8_t> indices; // width x height, in stored row order
};

// Decodes the first frame; nothing when the header or the LZW data is broken, or the data ends before
// the frame is full. The caller checks the declared size against its limits first.
std::optional<GifFrame> decodeGifFirstFrame(std::span<const std::uint8_t> bytes);

// The picture row of the n-th stored row of an interlaced frame of that height.
int gifInterlacedRow(int n, int height);

// The largest image an icon file can hold.
inline constexpr int kMaxIconSide = 256;

// The bytes a decoder given these limits takes for the picture's pixels (4 per pixel of the size the
// header declares; for an icon file its largest possible image), so that they can be counted before it
// runs; 0 when nothing would be decoded: the header is short, malformed or of no known format, or the
// size is beyond the limits.
std::uint64_t decodedBytes(std::span<const std::uint8_t> bytes, const ImageLimits &limits);

// Whether the bytes start with the PNG signature.
bool hasPngSignature(std::span<const std::uint8_t> bytes);

// The header of a bitmap image inside an icon file (BITMAPINFOHEADER): the stored height covers the
// colour rows and the mask rows.
struct IconBitmapHeader {
    std::uint32_t headerSize = 0;
    int width = 0;
    int fullHeight = 0;
    int bitCount = 0;
    std::uint32_t coloursUsed = 0;
};

// The header when it is one a decoder may trust: at least 40 bytes and inside the bytes, one plane,
// uncompressed, 1, 4, 8, 24 or 32 bits per pixel, at most 256 x 256; nothing otherwise. Whether the
// rows fit in the bytes is the caller's check.
std::optional<IconBitmapHeader> readIconBitmapHeader(std::span<const std::uint8_t> image);

// Whether the bytes are an image a decoder may be given: PNG, GIF, JPEG or BMP within the limits with
// every check above passed (a GIF's first frame and a BMP decode, foundation/bmp_decoder.h), or an icon
// file whose directory and every image
// are sound (PNG images or uncompressed bitmaps of at most 256 x 256).
bool isAcceptableImage(std::span<const std::uint8_t> bytes, const ImageLimits &limits = {});

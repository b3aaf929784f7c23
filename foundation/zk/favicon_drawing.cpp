/*
 * Decodes favicons into 16 x 16 images with alpha, draws logos with a faded mirror image below
 * them, reports the display's colour depth and tiles two-colour patterns over a DC. decodeFavicon
 * tries the general image decoder first and falls back to reading an icon file.
 * draw_image_with_reflection runs layoutImageWithReflection, composeOnBackground and
 * makeReflection in that order, then turns the results into graphics-context bitmaps. Errors are
 * thrown as std::runtime_error.
 */
#include "foundation/zk/favicon_drawing.h"

#include "foundation/monochrome_tiles.h"
#include "foundation/zk/icon_file.h"
#include "foundation/zk/image_decoder.h"

#include <stdexcept>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>

namespace {

wxImage toFaviconSize(wxImage image, wxImageResizeQuality quality)
{
    // Alpha is added before any rescale so that the result always carries an alpha channel, even
    // from an opaque source.
    if (!image.HasAlpha())
        image.InitAlpha();
    if (image.GetWidth() != kFaviconSize || image.GetHeight() != kFaviconSize)
        image.Rescale(kFaviconSize, kFaviconSize, quality);
    return image;
}

} // namespace

wxImage decodeFavicon(std::span<const std::uint8_t> bytes)
{
    if (const std::optional<wxImage> image = decodeImage(bytes, kFaviconLimits))
        return toFaviconSize(*image, wxIMAGE_QUALITY_NORMAL);

    // Checked here because IconFile throws std::invalid_argument on empty bytes; this way every
    // failure is the same runtime_error, and oversized data is never copied.
    if (bytes.empty() || bytes.size() > kFaviconLimits.maxBytes)
        throw std::runtime_error("Icon is invalid");
    const IconFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!file.isValid())
        throw std::runtime_error("Icon is invalid");
    const int chosen = chooseIconImage(file, kFaviconSize, kFaviconSize);
    if (chosen == 0)
        throw std::runtime_error("Icon is invalid");
    // chooseIconImage numbers images from 1, with 0 meaning none, hence the minus one.
    const std::optional<wxImage> image = decodeIconImage(file.image(chosen - 1));
    if (!image)
        throw std::runtime_error("Creating HICON from icon data failed");
    return toFaviconSize(*image, wxIMAGE_QUALITY_BICUBIC);
}

void drawFavicon(wxGraphicsContext &gc, double x, double y, std::span<const std::uint8_t> bytes)
{
    const wxImage image = decodeFavicon(bytes);
    const wxGraphicsBitmap bitmap = gc.CreateBitmapFromImage(image);
    if (bitmap.IsNull())
        throw std::runtime_error("Drawing GDI+ favicon (Bitmap) failed");
    gc.DrawBitmap(bitmap, static_cast<int>(x), static_cast<int>(y), kFaviconSize, kFaviconSize);
}

ReflectionLayout layoutImageWithReflection(int imageWidth, int imageHeight, const wxRect &area)
{
    // Example: area (0, 0, 200, 100) and an 80 x 120 image give h2 = 50, newH = 50, newW = 80 * 50
    // / 120 = 33 and x = 200 - 1 - 33 = 166, so the logo is (166, 0, 33, 50) and the reflection is
    // (166, 50, 33, 50). A picture shorter than half the area keeps its own height.
    const int h2 = area.height / 2;
    const int middle = area.y + h2;
    const int right = area.x + area.width;
    const int newH = std::min(imageHeight, h2);
    const int newW =
        imageHeight > 0 ? static_cast<int>(static_cast<double>(imageWidth) * newH / imageHeight) : 0;
    const int x = right - 1 - newW;
    return {wxRect(x, middle - newH, newW, newH), wxRect(x, middle, newW, newH)};
}

wxImage composeOnBackground(const wxImage &image, const wxColour &background)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    wxImage out(w, h, false);
    const bool alpha = image.HasAlpha();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int a = alpha ? image.GetAlpha(x, y) : 255;
            auto blend = [a](int fg, int bg) {
                // Integer blend: for a = 128, fg = 255 and bg = 0 it gives 255 * 128 / 255 = 128.
                // Without alpha, a is 255 and the colour is copied unchanged.
                return static_cast<unsigned char>((fg * a + bg * (255 - a)) / 255);
            };
            out.SetRGB(x, y, blend(image.GetRed(x, y), background.Red()),
                       blend(image.GetGreen(x, y), background.Green()),
                       blend(image.GetBlue(x, y), background.Blue()));
        }
    }
    return out;
}

wxImage makeReflection(const wxImage &composed)
{
    // Mirror(false) flips top to bottom, so the row touching the logo is the former bottom row.
    wxImage out = composed.Mirror(false);
    out.InitAlpha();
    const int w = out.GetWidth();
    const int h = out.GetHeight();
    // Counted from the bottom row, row r has the factor r / h; the whole copy is then drawn at half
    // opacity (127 of 255).
    for (int row = 0; row < h; ++row) {
        const int fromBottom = h - 1 - row;
        // For h = 50 the top row gets 255 * 49 / 50 = 249 (truncated), then 249 * 127 / 255 = 124;
        // the bottom row gets 0.
        const int alpha = static_cast<int>(255.0 * fromBottom / h) * 127 / 255;
        for (int x = 0; x < w; ++x)
            out.SetAlpha(x, row, static_cast<unsigned char>(alpha));
    }
    return out;
}

void draw_image_with_reflection(wxGraphicsContext &gc, const wxImage &image, const wxRect &area,
                                const wxColour &background, wxRect &imageRect)
{
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        throw std::runtime_error("Error drawing image in draw_image_with_reflection()");
    const ReflectionLayout layout = layoutImageWithReflection(image.GetWidth(), image.GetHeight(), area);
    // A layout can come out empty, for example with an area under 2 pixels high or a very narrow
    // image, and scaling to zero is refused here.
    if (layout.image.width <= 0 || layout.image.height <= 0)
        throw std::runtime_error("Memory bitmap creation failed in draw_image_with_reflection()");

    const wxImage scaled = image.Scale(layout.image.width, layout.image.height, wxIMAGE_QUALITY_NORMAL);
    const wxImage composed = composeOnBackground(scaled, background);
    const wxGraphicsBitmap picture = gc.CreateBitmapFromImage(composed);
    const wxGraphicsBitmap reflection = gc.CreateBitmapFromImage(makeReflection(composed));
    if (picture.IsNull() || reflection.IsNull())
        throw std::runtime_error("Error creating DIB section in draw_image_with_reflection()");
    gc.DrawBitmap(picture, layout.image.x, layout.image.y, layout.image.width, layout.image.height);
    gc.DrawBitmap(reflection, layout.reflection.x, layout.reflection.y, layout.reflection.width,
                  layout.reflection.height);
    // Set only after both bitmaps were drawn, so on a throw imageRect keeps its old value.
    imageRect = layout.image;
}

int getDisplayColorCount()
{
    const int depth = wxDisplayDepth();
    if (depth > 8)
        return -1;
    // Depth 4 gives 16 and depth 8 gives 256; a depth of 0 or below counts as two colours.
    return depth <= 0 ? 2 : 1 << depth;
}

int isHighColorDisplay()
{
    const int count = getDisplayColorCount();
    if (count > 256)
        return 1;
    // Traced through getDisplayColorCount, a display deeper than 8 bits gives 2, and one of 8 bits
    // or less gives 0.
    return count == -1 ? 2 : 0;
}

void tileMonochromeBitmap(wxDC &dc, int x, int y, int width, int height, const wxBitmap &pattern,
                          const wxColour &background, const wxColour &text)
{
    if (!pattern.IsOk() || pattern.GetWidth() <= 0 || pattern.GetHeight() <= 0)
        return;
    const wxImage bits = pattern.ConvertToImage();
    const int patternWidth = bits.GetWidth();
    const int patternHeight = bits.GetHeight();
    // One copy of the pattern in the two colours, the light pixels transparent over a black background.
    wxImage tile(patternWidth, patternHeight);
    tile.InitAlpha();
    const bool keepUnder = background.Red() == 0 && background.Green() == 0 && background.Blue() == 0;
    for (int py = 0; py < patternHeight; ++py) {
        for (int px = 0; px < patternWidth; ++px) {
            // A pixel counts as set when its channels average at least 128: white (sum 765) is
            // set, while grey with 127 in each channel (sum 381) is not.
            const bool setBit = bits.GetRed(px, py) + bits.GetGreen(px, py) + bits.GetBlue(px, py) >= 3 * 128;
            const wxColour &colour = setBit ? background : text;
            tile.SetRGB(px, py, colour.Red(), colour.Green(), colour.Blue());
            tile.SetAlpha(px, py, setBit && keepUnder ? 0 : 255);
        }
    }
    // Full tiles share this one bitmap; only the cut pieces at the right and bottom edges are
    // built per draw, from the tile's top-left part.
    const wxBitmap whole(tile);
    for (const MonochromeTile &place : monochromeTiles(x, y, width, height, patternWidth, patternHeight)) {
        if (place.width == patternWidth && place.height == patternHeight)
            dc.DrawBitmap(whole, place.x, place.y, true);
        else
            dc.DrawBitmap(wxBitmap(tile.GetSubImage(wxRect(0, 0, place.width, place.height))), place.x,
                          place.y, true);
    }
}

/*
 * Builds three looks of every image when it loads, so drawing never blends. addImage appends the
 * plain image and its two blended copies at the same index of the three vectors in images_, so one
 * index picks the same picture in every look. Each load clears the list first and sets size_ (and,
 * for SVG, scale_) only after every image has been added; a failure clears again and throws.
 * setDisabledTarget remakes only the lightened copies from the plain ones, and draw picks the look
 * through stateImageFor.
 */
#include "foundation/zk/png_image_list.h"

#include <wx/bmpbndl.h>
#include <wx/dc.h>

#include <cmath>
#include <stdexcept>

namespace {

wxImage blended(const wxImage &image, BlendTarget target)
{
    // The blend works on a copy, so the caller's image stays as it was. The span covers only the
    // RGB plane (width * height * 3 bytes, e.g. 768 for 16 x 16), which is why alpha is untouched;
    // the product is taken in size_t, not int.
    wxImage copy = image.Copy();
    blendPixels({copy.GetData(), static_cast<std::size_t>(copy.GetWidth()) * copy.GetHeight() * 3}, target,
                kStateImageBlendAmount);
    return copy;
}

} // namespace

void PngImageList::clear()
{
    for (auto &look : images_)
        look.clear();
    size_ = wxSize();
    scale_ = 1.0;
}

void PngImageList::addImage(wxImage image, double scale)
{
    // Every image carries alpha, so the copies keep the transparent pixels transparent.
    if (!image.HasAlpha())
        image.InitAlpha();
    // Depth 32 keeps the alpha channel in each bitmap, and scale sets the bitmap's scale factor
    // for high-density displays.
    images_[static_cast<int>(StateImage::normal)].emplace_back(image, 32, scale);
    images_[static_cast<int>(StateImage::darkened)].emplace_back(blended(image, kBlendBlack), 32, scale);
    images_[static_cast<int>(StateImage::lightened)].emplace_back(blended(image, disabledTarget_), 32, scale);
}

void PngImageList::loadFromImage(const wxImage &strip, int imageWidth)
{
    clear();
    // clear() runs before the check, so a throw leaves the list empty. Example: a 64-wide strip
    // with imageWidth 16 gives 4 images, while a 60-wide strip throws.
    if (!strip.IsOk() || imageWidth <= 0 || strip.GetWidth() % imageWidth != 0)
        throw std::invalid_argument("Invalid PNG resource");
    for (int x = 0; x < strip.GetWidth(); x += imageWidth)
        addImage(strip.GetSubImage(wxRect(x, 0, imageWidth, strip.GetHeight())), 1.0);
    size_ = wxSize(imageWidth, strip.GetHeight());
}

void PngImageList::loadFromSvg(std::span<const std::string_view> documents, const wxSize &size, double scale)
{
    clear();
    // Written as a negation so that NaN, which fails every comparison, also falls back to 1.
    if (!(scale >= 1.0))
        scale = 1.0;
    // Device pixels: 16 x 16 at scale 1.5 gives 24 x 24, and at 1.25 gives 20 x 20; lround rounds
    // halves away from zero.
    const wxSize pixels(static_cast<int>(std::lround(size.x * scale)),
                        static_cast<int>(std::lround(size.y * scale)));
    for (const std::string_view document : documents) {
        const wxBitmapBundle bundle =
            wxBitmapBundle::FromSVG(reinterpret_cast<const wxByte *>(document.data()), document.size(), size);
        const wxBitmap bitmap = bundle.IsOk() ? bundle.GetBitmap(pixels) : wxBitmap();
        // An empty document or a failed render also drops the images already added from earlier
        // documents, so the list is never left partly loaded.
        if (document.empty() || !bitmap.IsOk()) {
            clear();
            throw std::runtime_error("Unable to load SVG image");
        }
        addImage(bitmap.ConvertToImage(), scale);
    }
    // With no documents the list stays empty, and size_ and scale_ keep the values clear() gave
    // them.
    if (!documents.empty()) {
        size_ = size;
        scale_ = scale;
    }
}

void PngImageList::setDisabledTarget(BlendTarget target)
{
    // The target is stored first, so images added by later loads also use it.
    disabledTarget_ = target;
    auto &disabled = images_[static_cast<int>(StateImage::lightened)];
    const auto &normal = images_[static_cast<int>(StateImage::normal)];
    // Bounded by both sizes; each rebuilt copy keeps the plain image's scale factor.
    for (std::size_t index = 0; index < normal.size() && index < disabled.size(); ++index)
        disabled[index] =
            wxBitmap(blended(normal[index].ConvertToImage(), target), 32, normal[index].GetScaleFactor());
}

wxBitmap PngImageList::bitmap(int index, StateImage look) const
{
    const auto &images = images_[static_cast<int>(look)];
    // An out-of-range index or a negative one gives an invalid bitmap, which draw then skips.
    return index >= 0 && index < static_cast<int>(images.size()) ? images[index] : wxBitmap();
}

void PngImageList::draw(wxDC &dc, int x, int y, int index, unsigned state) const
{
    const wxBitmap image = bitmap(index, stateImageFor(state));
    if (image.IsOk())
        dc.DrawBitmap(image, x, y, true);
}

/*
 * Picks the disabled-image blend target from a face colour's relative luminance, blends packed RGB
 * triples toward a target with blendChannel, and maps drawing-state bits to the copy to draw, with
 * disabled taking precedence over checked or pressed.
 */
#include "foundation/image_blend.h"

#include <cmath>

namespace {

// Converts an sRGB channel to linear light with the sRGB transfer curve, so the luminance weights
// apply to linear values.
double linear(std::uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

BlendTarget disabledBlendTarget(BlendTarget face)
{
    const double luminance =
        0.2126 * linear(face.red) + 0.7152 * linear(face.green) + 0.0722 * linear(face.blue);
    return luminance < 0.5 ? face : kBlendWhite;
}

void blendPixels(std::span<std::uint8_t> rgb, BlendTarget target, int amount)
{
    const std::size_t whole = rgb.size() - rgb.size() % 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        rgb[i] = static_cast<std::uint8_t>(blendChannel(rgb[i], target.red, amount));
        rgb[i + 1] = static_cast<std::uint8_t>(blendChannel(rgb[i + 1], target.green, amount));
        rgb[i + 2] = static_cast<std::uint8_t>(blendChannel(rgb[i + 2], target.blue, amount));
    }
}

StateImage stateImageFor(unsigned state)
{
    if (state & kImageStateDisabled)
        return StateImage::lightened;
    if (state & (kImageStateChecked | kImageStatePressed))
        return StateImage::darkened;
    return StateImage::normal;
}

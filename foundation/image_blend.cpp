#include "foundation/image_blend.h"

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

#pragma once
// The arithmetic behind the state images of the tool bars and image lists: a copy of an image blended
// toward a colour (darkened for pressed buttons, lightened for disabled ones), and which copy a drawing
// state picks. Pixels are packed red, green, blue triples; alpha lives elsewhere and is never touched.
#include <cstdint>
#include <span>

struct BlendTarget {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

inline constexpr BlendTarget kBlendBlack{0, 0, 0};
inline constexpr BlendTarget kBlendWhite{255, 255, 255};

// How far (out of 256) the state copies of an image list move toward black and white.
inline constexpr int kStateImageBlendAmount = 160;
// How far the classic pressed look moves toward black.
inline constexpr int kPressedBlendAmount = 100;

// One channel c moved amount/256 of the way toward t: ((t - c) x amount + c x 256) >> 8, in signed
// integer arithmetic (amount 0 keeps c; toward black with 160 gives (96 x c) >> 8).
constexpr int blendChannel(int c, int t, int amount)
{
    return ((t - c) * amount + c * 256) >> 8;
}

// Where the disabled copies of a tool bar's images move, given the colour they are drawn on: toward white
// on a light face (the lightened look), toward the face itself on a dark one, where a lightened image would
// stand out more than the enabled images beside it. A face is dark when its relative luminance is under
// one half.
BlendTarget disabledBlendTarget(BlendTarget face);

// Blends every triple of the packed pixels toward the target. A trailing partial triple is left alone.
void blendPixels(std::span<std::uint8_t> rgb, BlendTarget target, int amount);

// Drawing states a caller passes (bits, as the tool bars pass them).
inline constexpr unsigned kImageStateNormal = 0;
inline constexpr unsigned kImageStateChecked = 2;
inline constexpr unsigned kImageStatePressed = 4;
inline constexpr unsigned kImageStateDisabled = 8;

enum class StateImage { normal, darkened, lightened };

// Bit 8 (disabled) picks the lightened copy, else bit 2 or 4 the darkened one, else the image itself.
StateImage stateImageFor(unsigned state);

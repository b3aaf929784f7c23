#include "foundation/image_blend.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct ChannelCase {
    int channel;
    BlendTarget target;
    int amount;
    int expected;
};

TEST(ImageBlend, ChannelMovesTowardTheTargetByAmountOver256)
{
    const ChannelCase cases[] = {
        // The state copies: 160/256 toward black and white.
        {255, kBlendBlack, 160, 95},
        {255, kBlendWhite, 160, 255},
        {0, kBlendWhite, 160, 159},
        {0, kBlendBlack, 160, 0},
        {128, kBlendBlack, 160, 48},  // (96 x 128) >> 8
        {128, kBlendWhite, 160, 207}, // (96 x 128 + 40800) >> 8
        // The classic pressed look: 100/256 toward black.
        {200, kBlendBlack, 100, 121}, // (200 x 156) >> 8
        {200, kBlendBlack, 0, 200},   // amount 0 changes nothing
        {200, BlendTarget{10, 10, 10}, 256, 10},
        {1, kBlendBlack, 160, 0}, // rounds down, never below 0
    };
    for (const auto &c : cases) {
        EXPECT_EQ(blendChannel(c.channel, c.target.red, c.amount), c.expected)
            << c.channel << " toward " << int(c.target.red) << " by " << c.amount;
    }
    // The closed forms the image lists rely on, over every channel value.
    for (int c = 0; c <= 255; ++c) {
        EXPECT_EQ(blendChannel(c, 0, 160), (96 * c) >> 8) << c;
        EXPECT_EQ(blendChannel(c, 255, 160), (96 * c + 40800) >> 8) << c;
        EXPECT_EQ(blendChannel(c, 0, 100), (156 * c) >> 8) << c;
    }
}

TEST(ImageBlend, PixelsBlendEachChannelTowardItsOwnTargetAndLeaveAPartialTripleAlone)
{
    std::vector<std::uint8_t> pixels{255, 0, 128, 10, 20, 30, 77};
    blendPixels(pixels, BlendTarget{0, 255, 0}, 160);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{95, 159, 48, 3, 166, 11, 77}));

    std::vector<std::uint8_t> none;
    blendPixels(none, kBlendWhite, 160);
    EXPECT_TRUE(none.empty());
}

TEST(ImageBlend, StatePicksTheCopy)
{
    const std::array<std::pair<unsigned, StateImage>, 7> cases{{
        {kImageStateNormal, StateImage::normal},
        {kImageStatePressed, StateImage::darkened},
        {kImageStateChecked, StateImage::darkened},
        {kImageStateDisabled, StateImage::lightened},
        {kImageStateDisabled | kImageStatePressed, StateImage::lightened}, // disabled is never drawn pressed
        {1, StateImage::normal},
        {16, StateImage::normal},
    }};
    for (const auto &[state, expected] : cases)
        EXPECT_EQ(stateImageFor(state), expected) << state;
}

} // namespace

// Disabled images are lightened on a light face and faded into a dark one, where lightening would make a
// disabled button brighter than the enabled ones beside it (Adwaita's dark face is #353535).
TEST(ImageBlend, DisabledImagesMoveTowardWhiteOnALightFaceAndIntoADarkFace)
{
    const struct {
        BlendTarget face;
        bool intoFace;
    } cases[] = {
        {{246, 245, 244}, false},                       // Adwaita
        {{255, 255, 255}, false},                       // HighContrast
        {{200, 200, 200}, false}, {{53, 53, 53}, true}, // Adwaita:dark
        {{0, 0, 0}, true},                              // HighContrastInverse
        {{150, 150, 150}, true},
    };
    for (const auto &c : cases) {
        const BlendTarget target = disabledBlendTarget(c.face);
        const BlendTarget expected = c.intoFace ? c.face : kBlendWhite;
        EXPECT_EQ(target.red, expected.red) << int(c.face.red);
        EXPECT_EQ(target.green, expected.green) << int(c.face.green);
        EXPECT_EQ(target.blue, expected.blue) << int(c.face.blue);
    }
    // On the dark face a white icon's disabled copy ends nearer the face than the icon it came from.
    std::uint8_t white[3] = {255, 255, 255};
    blendPixels(white, disabledBlendTarget({53, 53, 53}), kStateImageBlendAmount);
    EXPECT_LT(white[0], 140);
}

// The colour rules of the self-drawn windows and the headline page: contrast as the accessibility rules
// compute it, fixed colours kept only where they are readable, and the theme's nearest colour otherwise,
// under a light and a dark theme (colours of the Adwaita themes).
#include "foundation/theme_colours.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

struct Theme {
    const char *name;
    Rgb background;
    Rgb text;
    Rgb grey;
    Rgb link;
    Rgb selection;
};
const Theme kLight{
    "light", kWhite, kBlack, Rgb::fromHex(0x8B8E8F), Rgb::fromHex(0x1B6ACB), Rgb::fromHex(0x3584E4)};
const Theme kDark{"dark",
                  Rgb::fromHex(0x2D2D2D),
                  kWhite,
                  Rgb::fromHex(0x919190),
                  Rgb::fromHex(0x78AEED),
                  Rgb::fromHex(0x15539E)};

Rgb parseCss(const std::string &hex)
{
    return Rgb::fromHex(static_cast<std::uint32_t>(std::stoul(hex.substr(1), nullptr, 16)));
}

TEST(ThemeColours, ContrastFollowsTheAccessibilityFormula)
{
    struct Case {
        Rgb a;
        Rgb b;
        double ratio;
    };
    for (const Case &c :
         {Case{kBlack, kWhite, 21.0}, Case{kWhite, kWhite, 1.0},
          // the faults as measured: count on a dark list, banner description, stripe
          Case{Rgb::fromHex(0x0000FF), Rgb::fromHex(0x2D2D2D), 1.6}, Case{Rgb{99, 102, 99}, kBlack, 3.6},
          Case{Rgb::fromHex(0xEDF3FE), kWhite, 1.1}, Case{Rgb::fromHex(0x767676), kWhite, 4.54}}) {
        EXPECT_NEAR(contrastRatio(c.a, c.b), c.ratio, 0.05);
        EXPECT_DOUBLE_EQ(contrastRatio(c.a, c.b), contrastRatio(c.b, c.a));
    }
}

TEST(ThemeColours, AFixedColourStaysOnlyWhereItIsReadable)
{
    const std::vector<Rgb> theme{kDark.text, kDark.link, kDark.grey};
    const Rgb blue = Rgb::fromHex(0x0000FF);
    EXPECT_EQ(readableColour(blue, kWhite, theme), blue);
    // Too dark on the dark list: the theme's blue, not its white text.
    EXPECT_EQ(readableColour(blue, kDark.background, theme), kDark.link);
    // Black text goes to the theme's (achromatic) text, not to its coloured links.
    EXPECT_EQ(readableColour(kBlack, kDark.background, theme), kDark.text);
    // Nothing of the theme reads there: the most readable of black, white and the theme.
    EXPECT_EQ(readableColour(Rgb{128, 128, 128}, Rgb{120, 120, 120}, {Rgb{110, 110, 110}}), kBlack);
    EXPECT_EQ(readableColour(Rgb{30, 30, 30}, kBlack, {}), kWhite);
}

TEST(ThemeColours, ASubduedColourStaysSubduedButReadable)
{
    for (const Theme &theme : {kLight, kDark}) {
        SCOPED_TRACE(theme.name);
        const Rgb grey = subduedReadable(theme.grey, theme.text, theme.background);
        EXPECT_GE(contrastRatio(grey, theme.background), kReadableContrast);
        EXPECT_NE(grey, theme.text) << "the second line lost its difference from the first";
    }
    // A grey that already reads well is kept.
    EXPECT_EQ(subduedReadable(Rgb{80, 80, 80}, kBlack, kWhite), (Rgb{80, 80, 80}));
}

TEST(ThemeColours, ChannelListIsReadableOnEveryRowInLightAndDarkThemes)
{
    const ListColours light = listColours(kLight.background, kLight.text, kLight.grey, kLight.link);
    EXPECT_EQ(light.stripe, Rgb::fromHex(fixed_colours::kListStripe));
    EXPECT_EQ(light.count, Rgb::fromHex(fixed_colours::kListCount));

    const ListColours dark = listColours(kDark.background, kDark.text, kDark.grey, kDark.link);
    EXPECT_NE(dark.stripe, Rgb::fromHex(fixed_colours::kListStripe));
    EXPECT_NE(dark.stripe, dark.background) << "odd rows not marked";
    EXPECT_EQ(dark.count, kDark.link);

    for (const ListColours &colours : {light, dark}) {
        for (Rgb row : {colours.background, colours.stripe}) {
            for (Rgb text : {colours.text, colours.secondaryText, colours.count})
                EXPECT_GE(contrastRatio(text, row), kReadableContrast);
        }
    }
}

TEST(ThemeColours, TickerTextIsReadableOnTheThemesBackground)
{
    for (const Theme &theme : {kLight, kDark}) {
        SCOPED_TRACE(theme.name);
        const TickerColours colours =
            tickerColours(theme.background, {theme.text, theme.link, theme.grey, Rgb::fromHex(0xCC0000)});
        for (Rgb text : {colours.normal, colours.hot, colours.clicked})
            EXPECT_GE(contrastRatio(text, theme.background), kReadableContrast);
    }
    // Under the light theme the blue stays, and red (4:1 on white) takes the theme's red.
    const TickerColours light = tickerColours(kWhite, {kBlack, kLight.link, Rgb::fromHex(0xCC0000)});
    EXPECT_EQ(light.normal, Rgb::fromHex(fixed_colours::kTickerNormal));
    EXPECT_EQ(light.hot, Rgb::fromHex(0xCC0000));
}

TEST(ThemeColours, EveryColourOfThePageReadsOnThePageAndOnNewItems)
{
    const Rgb userHighlight = Rgb::fromHex(0xFFFFC0);
    for (const Theme &theme : {kLight, kDark}) {
        SCOPED_TRACE(theme.name);
        const PagePalette palette{theme.background, theme.text, theme.grey, theme.link,
                                  Rgb::fromHex(0xC061CB)};
        const Rgb fresh = pageNewItemBackground(palette, userHighlight);
        EXPECT_EQ(isDark(fresh), isDark(theme.background));
        const std::string css = headlinePageColourCss(palette, fresh);
        EXPECT_NE(css.find("background-color: " + theme.background.css()), std::string::npos) << css;
        const std::regex colourRule(R"(([.\w:_ ]+)\{ color: (#[0-9a-f]{6});)");
        int rules = 0;
        for (std::sregex_iterator it(css.begin(), css.end(), colourRule), end; it != end; ++it, ++rules) {
            const Rgb colour = parseCss((*it)[2]);
            EXPECT_GE(contrastRatio(colour, theme.background), kReadableContrast) << (*it)[0];
            EXPECT_GE(contrastRatio(colour, fresh), kReadableContrast) << (*it)[0];
        }
        EXPECT_GE(rules, 12) << css;
    }
    // The light page keeps the user's highlight as it is.
    EXPECT_EQ(pageNewItemBackground(PagePalette{}, userHighlight), userHighlight);
}

} // namespace

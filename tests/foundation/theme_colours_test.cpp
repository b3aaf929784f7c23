// The colour rules of the self-drawn windows and the headline page: contrast as the accessibility rules
// compute it, fixed colours kept only where they are readable, else moved to a readable one of the same
// hue or the theme's of the nearest hue, under a light and a dark theme (colours of the Adwaita themes).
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
    // Black text goes to the theme's (achromatic) text, not to its coloured links.
    EXPECT_EQ(readableColour(kBlack, kDark.background, theme), kDark.text);
    // Nothing reads there: the most readable of black, white and the theme.
    EXPECT_EQ(readableColour(Rgb{128, 128, 128}, Rgb{120, 120, 120}, {Rgb{110, 110, 110}}), kBlack);
}

// A coloured text keeps its hue where it has to change: the failed channel's red stays red on a dark
// list, where the theme's red is too dark and its white text would say nothing of the failure.
TEST(ThemeColours, AColouredTextKeepsItsHueAndReachesTheTargetWithAMargin)
{
    const Rgb themeRed = Rgb::fromHex(0xCC0000);
    struct Case {
        const char *what;
        Rgb colour;
        Rgb background;
    };
    for (const Case &c : {Case{"red on dark", Rgb::fromHex(0xC00000), kDark.background},
                          Case{"blue on dark", Rgb::fromHex(0x0000FF), kDark.background},
                          Case{"red on white", Rgb::fromHex(0xFF0000), kWhite},
                          Case{"magenta on high-contrast black", Rgb::fromHex(0xFF00FF), kBlack}}) {
        SCOPED_TRACE(c.what);
        const Rgb chosen = readableColour(c.colour, c.background, {kDark.text, kDark.link, themeRed});
        EXPECT_GE(contrastRatio(chosen, c.background), kTargetContrast);
        // The strongest channel stays the strongest.
        const auto strongest = [](Rgb x) { return x.r >= x.g && x.r >= x.b ? 0 : x.g >= x.b ? 1 : 2; };
        EXPECT_EQ(strongest(chosen), strongest(c.colour)) << chosen.css();
        EXPECT_NE(chosen, kDark.text);
    }
    EXPECT_FALSE(contrastAdjusted(Rgb{128, 128, 128}, {Rgb{118, 118, 118}}, 5.0).has_value())
        << "mid grey: neither black nor white reaches 5:1";
    const std::optional<Rgb> darker = contrastAdjusted(Rgb::fromHex(0x8B8E8F), {kWhite});
    ASSERT_TRUE(darker.has_value());
    EXPECT_LT(relativeLuminance(*darker), relativeLuminance(Rgb::fromHex(0x8B8E8F)));
    EXPECT_LT(contrastRatio(*darker, kWhite), kTargetContrast + 0.1) << "the least step, not black";
}

// The selection as GTK's light theme pairs it reads 3.77:1 (white on #3584e4): the program darkens the
// background under the white text; a readable pair stays as it is.
TEST(ThemeColours, ASelectionIsMadeReadableByMovingItsBackgroundAwayFromItsText)
{
    EXPECT_NEAR(contrastRatio(kWhite, kLight.selection), 3.77, 0.01);
    const SelectionColours light = selectionColours(kLight.selection, kWhite);
    EXPECT_EQ(light.text, kWhite);
    EXPECT_GE(contrastRatio(light.text, light.background), kTargetContrast);
    EXPECT_LT(relativeLuminance(light.background), relativeLuminance(kLight.selection));
    EXPECT_GT(light.background.b, light.background.r) << "still the theme's blue";

    EXPECT_EQ(selectionColours(kDark.selection, kWhite), (SelectionColours{kDark.selection, kWhite}));
    // Dark text on a light selection: lighter; a second text colour is heeded too.
    const SelectionColours pale = selectionColours(Rgb{150, 150, 220}, kBlack, Rgb{60, 60, 60});
    EXPECT_GE(contrastRatio(Rgb{60, 60, 60}, pale.background), kTargetContrast);
    EXPECT_GT(relativeLuminance(pale.background), relativeLuminance(Rgb{150, 150, 220}));
}

TEST(ThemeColours, ASubduedColourStaysSubduedButReadable)
{
    for (const Theme &theme : {kLight, kDark}) {
        SCOPED_TRACE(theme.name);
        const Rgb grey = subduedReadable(theme.grey, theme.text, theme.background);
        EXPECT_GE(contrastRatio(grey, theme.background), kTargetContrast);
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
    EXPECT_GT(dark.count.b, dark.count.r) << "the count stays blue: " << dark.count.css();

    for (const ListColours &colours : {light, dark}) {
        for (Rgb row : {colours.background, colours.stripe}) {
            for (Rgb text : {colours.secondaryText, colours.count})
                EXPECT_GE(contrastRatio(text, row), kTargetContrast);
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
    // Under the light theme the blue stays, and red (4:1 on white) a red that reads.
    const TickerColours light = tickerColours(kWhite, {kBlack, kLight.link, Rgb::fromHex(0xCC0000)});
    EXPECT_EQ(light.normal, Rgb::fromHex(fixed_colours::kTickerNormal));
    EXPECT_GT(light.hot.r, 150);
    EXPECT_EQ(light.hot.g, light.hot.b);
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
            EXPECT_GE(contrastRatio(colour, theme.background), kTargetContrast) << (*it)[0];
            EXPECT_GE(contrastRatio(colour, fresh), kTargetContrast) << (*it)[0];
        }
        EXPECT_GE(rules, 12) << css;
        // The focused link's ring stands out on both backgrounds as its text does.
        std::smatch ring;
        ASSERT_TRUE(
            std::regex_search(css, ring, std::regex(R"(a:focus \{ outline: 2px solid (#[0-9a-f]{6});)")))
            << css;
        EXPECT_GE(contrastRatio(parseCss(ring[1]), theme.background), kTargetContrast);
        EXPECT_GE(contrastRatio(parseCss(ring[1]), fresh), kTargetContrast);
    }
    // The light page keeps the user's highlight as it is.
    EXPECT_EQ(pageNewItemBackground(PagePalette{}, userHighlight), userHighlight);
}

} // namespace

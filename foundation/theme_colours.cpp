#include "foundation/theme_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

double linear(std::uint8_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// How far apart two colours look in hue and colourfulness, leaving lightness out: the replacement of a
// colour differs from it in lightness anyway (that is why it is replaced), so black is as near to the
// theme's white text as to a grey, and red nearer to a lighter red than to the theme's white text.
double hueDistance(Rgb a, Rgb b)
{
    const auto opponent = [](Rgb c) {
        const double redGreen = double(c.r) - double(c.g);
        const double yellowBlue = (double(c.r) + double(c.g)) / 2.0 - double(c.b);
        return std::array<double, 2>{redGreen, yellowBlue};
    };
    const auto pa = opponent(a);
    const auto pb = opponent(b);
    const double d0 = pa[0] - pb[0];
    const double d1 = pa[1] - pb[1];
    return d0 * d0 + d1 * d1;
}

bool readableOnAll(Rgb colour, const std::vector<Rgb> &backgrounds, double target = kTargetContrast)
{
    return std::all_of(backgrounds.begin(), backgrounds.end(),
                       [&](Rgb back) { return contrastRatio(colour, back) >= target; });
}

double worstContrast(Rgb colour, const std::vector<Rgb> &backgrounds)
{
    double worst = std::numeric_limits<double>::max();
    for (Rgb back : backgrounds)
        worst = std::min(worst, contrastRatio(colour, back));
    return worst;
}

// The least fraction of the way from `from` to `to` at which the colour reaches the target on every
// background; none when `to` itself does not.
std::optional<double> leastStep(Rgb from, Rgb to, const std::vector<Rgb> &backgrounds, double target)
{
    if (!readableOnAll(to, backgrounds, target))
        return std::nullopt;
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 16; ++i) {
        const double middle = (low + high) / 2.0;
        (readableOnAll(mixColours(from, to, middle), backgrounds, target) ? high : low) = middle;
    }
    // Rounding to whole channel values may land just below the target: step on until it holds.
    while (high < 1.0 && !readableOnAll(mixColours(from, to, high), backgrounds, target))
        high = std::min(1.0, high + 1.0 / 512.0);
    return high;
}

Rgb readableOn(Rgb preferred, const std::vector<Rgb> &backgrounds, const std::vector<Rgb> &themeColours)
{
    if (readableOnAll(preferred, backgrounds))
        return preferred;
    std::vector<Rgb> candidates;
    for (const Rgb &candidate : themeColours)
        if (readableOnAll(candidate, backgrounds))
            candidates.push_back(candidate);
    if (const std::optional<Rgb> adjusted = contrastAdjusted(preferred, backgrounds))
        candidates.push_back(*adjusted);
    // The theme's colours come first, so that they win a tie (black goes to the theme's text).
    const Rgb *nearest = nullptr;
    for (const Rgb &candidate : candidates)
        if (nearest == nullptr || hueDistance(candidate, preferred) < hueDistance(*nearest, preferred))
            nearest = &candidate;
    if (nearest != nullptr)
        return *nearest;
    // Nothing reaches the target there: the most readable of the theme, or black or white.
    Rgb best = worstContrast(Rgb{}, backgrounds) >= worstContrast(Rgb{255, 255, 255}, backgrounds)
                   ? Rgb{}
                   : Rgb{255, 255, 255};
    for (const Rgb &candidate : themeColours) {
        if (worstContrast(candidate, backgrounds) > worstContrast(best, backgrounds))
            best = candidate;
    }
    return best;
}

Rgb subduedOn(Rgb subdued, Rgb text, const std::vector<Rgb> &backgrounds)
{
    if (readableOnAll(subdued, backgrounds))
        return subdued;
    if (const std::optional<double> step = leastStep(subdued, text, backgrounds, kTargetContrast))
        return mixColours(subdued, text, *step);
    return text;
}

} // namespace

Rgb Rgb::fromHex(std::uint32_t value)
{
    return Rgb{static_cast<std::uint8_t>((value >> 16) & 0xFF),
               static_cast<std::uint8_t>((value >> 8) & 0xFF), static_cast<std::uint8_t>(value & 0xFF)};
}

std::string Rgb::css() const
{
    return fmt::format("#{:02x}{:02x}{:02x}", r, g, b);
}

double relativeLuminance(Rgb colour)
{
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrastRatio(Rgb a, Rgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDark(Rgb colour)
{
    // Below the luminance where black and white text read equally well.
    return relativeLuminance(colour) < 0.179;
}

Rgb mixColours(Rgb from, Rgb to, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const auto mix = [fraction](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (double(b) - double(a)) * fraction));
    };
    return Rgb{mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

Rgb readableColour(Rgb preferred, Rgb background, const std::vector<Rgb> &themeColours)
{
    return readableOn(preferred, {background}, themeColours);
}

Rgb readableColourOnBoth(Rgb preferred, Rgb background, Rgb otherBackground,
                         const std::vector<Rgb> &themeColours)
{
    return readableOn(preferred, {background, otherBackground}, themeColours);
}

Rgb subduedReadable(Rgb subdued, Rgb text, Rgb background)
{
    return subduedOn(subdued, text, {background});
}

std::optional<Rgb> contrastAdjusted(Rgb colour, const std::vector<Rgb> &backgrounds, double target)
{
    const std::optional<double> darker = leastStep(colour, Rgb{0, 0, 0}, backgrounds, target);
    const std::optional<double> lighter = leastStep(colour, Rgb{255, 255, 255}, backgrounds, target);
    if (darker && (!lighter || *darker <= *lighter))
        return mixColours(colour, Rgb{0, 0, 0}, *darker);
    if (lighter)
        return mixColours(colour, Rgb{255, 255, 255}, *lighter);
    return std::nullopt;
}

SelectionColours selectionColours(Rgb background, Rgb text, std::optional<Rgb> otherText)
{
    std::vector<Rgb> texts{text};
    if (otherText)
        texts.push_back(*otherText);
    if (readableOnAll(background, texts))
        return {background, text};
    // The background moves away from the text: darker under light text, lighter under dark text.
    const bool lightText = !isDark(text);
    const Rgb away = lightText ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    if (const std::optional<double> step = leastStep(background, away, texts, kTargetContrast))
        return {mixColours(background, away, *step), text};
    return {away, lightText ? Rgb{255, 255, 255} : Rgb{0, 0, 0}};
}

ListColours listColours(Rgb background, Rgb text, Rgb greyText, Rgb link)
{
    ListColours colours;
    colours.background = background;
    colours.text = text;
    const Rgb fixedStripe = Rgb::fromHex(fixed_colours::kListStripe);
    // The fixed stripe belongs to a light list: it stays where the theme's list is light as well and its
    // text reads on it; otherwise a faint shade of the theme's own background marks the odd rows.
    if (isDark(background) == isDark(fixedStripe) && contrastRatio(text, fixedStripe) >= kTargetContrast)
        colours.stripe = fixedStripe;
    else
        colours.stripe = mixColours(background, text, 0.06);
    colours.secondaryText = subduedOn(greyText, text, {background, colours.stripe});
    colours.count =
        readableOn(Rgb::fromHex(fixed_colours::kListCount), {background, colours.stripe}, {link, text});
    return colours;
}

TickerColours tickerColours(Rgb background, const std::vector<Rgb> &themeColours)
{
    return {readableColour(Rgb::fromHex(fixed_colours::kTickerNormal), background, themeColours),
            readableColour(Rgb::fromHex(fixed_colours::kTickerHot), background, themeColours),
            readableColour(Rgb::fromHex(fixed_colours::kTickerClicked), background, themeColours)};
}

Rgb pageNewItemBackground(const PagePalette &palette, Rgb userColour)
{
    if (isDark(userColour) == isDark(palette.background))
        return userColour;
    return mixColours(palette.background, userColour, 0.3);
}

std::string headlinePageColourCss(const PagePalette &palette, Rgb newItemBackground)
{
    const Rgb back = palette.background;
    const Rgb fresh = newItemBackground;
    const std::vector<Rgb> theme{palette.text, palette.link, palette.visitedLink, palette.greyText};
    // Every text lies on the page or on the highlight of new items.
    const auto both = [&](std::uint32_t hex) {
        return readableOn(Rgb::fromHex(hex), {back, fresh}, theme).css();
    };
    const auto subduedBoth = [&](std::uint32_t hex) {
        return subduedOn(Rgb::fromHex(hex), palette.text, {back, fresh}).css();
    };
    std::string css;
    css += fmt::format(":root {{ color-scheme: {}; }}\n", isDark(back) ? "dark" : "light");
    css += fmt::format("body {{ color: {}; background-color: {}; }}\n", palette.text.css(), back.css());
    // Links inside the feed's own text.
    css += fmt::format(".subhead a:link {{ color: {}; }}\n",
                       readableOn(palette.link, {back, fresh}, theme).css());
    css += fmt::format(".subhead a:visited {{ color: {}; }}\n",
                       readableOn(palette.visitedLink, {back, fresh}, theme).css());
    css += fmt::format(".item_1_0 {{ color: {}; }}\n", subduedBoth(0x757575));
    css += fmt::format(".item_0_0 {{ color: {}; }}\n", subduedBoth(0xB0B0B0));
    css += fmt::format(".item_1_1 {{ color: {}; }}\n", subduedBoth(0x757575));
    css += fmt::format(".item_0_1 {{ color: {}; }}\n", subduedBoth(0xB0B0B0));
    css += fmt::format(".heading_0 {{ color: {}; }}\n", subduedBoth(0x808080));
    css += fmt::format(".heading_1 {{ color: {}; }}\n", both(0x000000));
    css += fmt::format(".link_1 {{ color: {}; }}\n", both(0x0000FF));
    css += fmt::format(".link_0 {{ color: {}; }}\n", both(0xFF00FF));
    css += fmt::format(".iteminfo {{ color: {}; }}\n", subduedBoth(0x808080));
    css += fmt::format(".speclink_1 {{ color: {}; }}\n", both(0x006400));
    css += fmt::format(".speclink_0 {{ color: {}; }}\n", both(0x99CC99));
    // The focused link's ring in the theme's link colour made readable on both backgrounds: the web
    // view's own ring, the theme's focus blue, nearly vanishes on a dark page and on the new items'
    // highlight.
    css += fmt::format("a:focus {{ outline: 2px solid {}; outline-offset: 1px; }}\n",
                       readableOn(palette.link, {back, fresh}, theme).css());
    return css;
}

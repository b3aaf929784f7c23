#pragma once
// The colour rules of everything the program draws itself: the desktop's theme chooses the colours, and a
// fixed colour of the program stays only where it can be read on what lies under it. Readable means a
// contrast ratio of at least 4.5:1 (relative luminance of sRGB, as the web's accessibility rules define
// it). Where a colour falls short, the rules aim higher, at kTargetContrast, so that rounding and
// antialiased edges never bring text back under the line: the colour moves towards black or white
// (keeping its hue, so red stays red) or the theme's colour of the nearest hue takes its place, whichever
// is nearer to it. The window side reads the theme (wxSystemSettings) and hands the colours in; nothing
// here knows of a toolkit.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb &) const = default;
    // From 0xRRGGBB.
    static Rgb fromHex(std::uint32_t value);
    // "#rrggbb", for style sheets.
    std::string css() const;
};

inline constexpr double kReadableContrast = 4.5;
// What a colour chosen or changed by the rules reaches: the readable contrast with a margin.
inline constexpr double kTargetContrast = 5.0;

// Relative luminance in [0, 1].
double relativeLuminance(Rgb colour);
// (lighter + 0.05) / (darker + 0.05), from 1 (same) to 21 (black on white).
double contrastRatio(Rgb a, Rgb b);
bool isDark(Rgb colour);
// `from` moved a fraction (0..1) of the way to `to`.
Rgb mixColours(Rgb from, Rgb to, double fraction);

// `preferred` when it is readable on `background`; otherwise the candidate nearest to it (distance in
// RGB) among the readable ones; when none is, the candidate (or black or white) of the highest contrast.
Rgb readableColour(Rgb preferred, Rgb background, const std::vector<Rgb> &themeColours);
// The same on two backgrounds at once (text that may lie on either, such as a highlighted row).
Rgb readableColourOnBoth(Rgb preferred, Rgb background, Rgb otherBackground,
                         const std::vector<Rgb> &themeColours);
// A subdued colour (a theme's grey text) kept as close as it can be to itself: moved towards `text` by the
// least step that makes it readable on `background`; `text` itself when no step does.
Rgb subduedReadable(Rgb subdued, Rgb text, Rgb background);
// The colour moved towards black or white, whichever needs the smaller step, by the least step that makes
// it reach `target` on every background; none when neither does.
std::optional<Rgb> contrastAdjusted(Rgb colour, const std::vector<Rgb> &backgrounds,
                                    double target = kTargetContrast);

// A selection as the program draws it (a selected row, the active pane's caption): the theme's selection
// colours where its text reads on its background, else the background moved away from the text (darker
// under light text) until it does; the text stays the theme's. `otherText` is a second text colour drawn
// on the same background (the toolkit's text of an unfocused selection).
struct SelectionColours {
    Rgb background;
    Rgb text;

    bool operator==(const SelectionColours &) const = default;
};
SelectionColours selectionColours(Rgb background, Rgb text, std::optional<Rgb> otherText = {});

// The colours of the channel list, from the theme's list colours.
struct ListColours {
    Rgb background;    // even rows
    Rgb stripe;        // odd rows
    Rgb text;          // names
    Rgb secondaryText; // the second line
    Rgb count;         // the unread count
};
// The list's fixed stripe and count colours where they are readable under the theme's text, else the
// stripe as a faint shade of the theme's background towards its text and the count in the theme's link
// (or text) colour.
ListColours listColours(Rgb background, Rgb text, Rgb greyText, Rgb link);

// The ticker's text colours on its background: normal, under the pointer, clicked.
struct TickerColours {
    Rgb normal;
    Rgb hot;
    Rgb clicked;
};
TickerColours tickerColours(Rgb background, const std::vector<Rgb> &themeColours);

// The headline page's colours: the theme's window colours, the page's fixed colours checked against them
// and against the highlight of new items.
struct PagePalette {
    Rgb background{255, 255, 255};
    Rgb text{0, 0, 0};
    Rgb greyText{0x75, 0x75, 0x75};
    Rgb link{0, 0, 255};
    Rgb visitedLink{255, 0, 255};

    bool operator==(const PagePalette &) const = default;
};
// The background of new items: the user's highlight colour where it is as light (or as dark) as the page,
// else a tint of it on the page's background, so that one text colour reads on both.
Rgb pageNewItemBackground(const PagePalette &palette, Rgb userColour);
// The style rules that colour the page (body, items, headings, links), to go inside its <style> element.
std::string headlinePageColourCss(const PagePalette &palette, Rgb newItemBackground);

// The built-in fixed colours the rules above start from.
namespace fixed_colours {
inline constexpr std::uint32_t kListStripe = 0xEDF3FE;
inline constexpr std::uint32_t kListCount = 0x0000FF;
inline constexpr std::uint32_t kTickerNormal = 0x0000FF;
inline constexpr std::uint32_t kTickerHot = 0xFF0000;
inline constexpr std::uint32_t kTickerClicked = 0xFF00FF;
inline constexpr std::uint32_t kBannerDescription = 0x636663;
} // namespace fixed_colours

/*
 * Finds the words of text in a screen grab and how far each stands out from what it is drawn on.
 * Rows holding any pixel that differs from the row's commonest colour are grouped into bands. Each
 * band of three or more rows gets its own background from backgroundOf. Its columns are then split
 * into pieces at runs of background columns, each piece keeping its first column, its top row, its
 * strongest contrast and that colour pair.
 */
#include "tests/ui/input/screen_text.h"

#include "foundation/theme_colours.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace zandrel::test {
namespace {

Rgb rgbOf(unsigned pixel)
{
    return Rgb::fromHex(pixel);
}

bool differs(unsigned pixel, unsigned background)
{
    // A pixel belongs to text when it stands out at all: text drawn in nearly its background colour is the
    // fault looked for.
    return contrastRatio(rgbOf(pixel), rgbOf(background)) > 1.05;
}

} // namespace

std::vector<TextPiece> textPieces(const ScreenImage &image)
{
    std::vector<TextPiece> pieces;
    // Each row is marked before bands are cut, so a band is a run of consecutive marked rows.
    std::vector<bool> inkRow(static_cast<std::size_t>(image.height), false);
    for (int y = 0; y < image.height; ++y) {
        const unsigned rowBackground = backgroundOf(image, y, y + 1);
        for (int x = 0; x < image.width && !inkRow[y]; ++x)
            inkRow[y] = differs(image.at(x, y), rowBackground);
    }
    for (int top = 0; top < image.height;) {
        if (!inkRow[top]) {
            ++top;
            continue;
        }
        int bottom = top;
        while (bottom < image.height && inkRow[bottom])
            ++bottom;
        // A band of one or two rows, such as a thin rule, yields no piece.
        if (bottom - top >= 3) {
            // The band's own background (a stripe, a highlight) from the band and a row around it.
            const unsigned back =
                backgroundOf(image, std::max(top - 1, 0), std::min(bottom + 1, image.height));
            TextPiece piece;
            int gap = 0;
            bool open = false;
            // At x == image.width no pixel is read and strongest stays 1.0, so a piece still open
            // is closed there.
            for (int x = 0; x <= image.width; ++x) {
                double strongest = 1.0;
                unsigned colour = back;
                for (int y = top; x < image.width && y < bottom; ++y) {
                    const double c = contrastRatio(rgbOf(image.at(x, y)), rgbOf(back));
                    if (c > strongest) {
                        strongest = c;
                        colour = image.at(x, y);
                    }
                }
                if (strongest > 1.05) {
                    if (!open)
                        piece = TextPiece{x, top, 0, {}};
                    open = true;
                    gap = 0;
                    // contrast starts at 0, so the first ink column of a piece always sets its
                    // colour.
                    if (strongest > piece.contrast) {
                        piece.contrast = strongest;
                        std::ostringstream text;
                        text << Rgb::fromHex(colour).css() << " on " << Rgb::fromHex(back).css();
                        piece.colour = text.str();
                    }
                } else if (open && (++gap >= 6 || x == image.width)) {
                    pieces.push_back(piece);
                    open = false;
                }
            }
            if (open)
                pieces.push_back(piece);
        }
        top = bottom;
    }
    return pieces;
}

// The most frequent colour of the area: what the text is drawn on.
unsigned backgroundOf(const ScreenImage &image, int top, int bottom)
{
    std::map<unsigned, int> counts;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x)
            ++counts[image.at(x, y)];
    unsigned best = 0;
    int most = -1;
    // The map runs in ascending colour order and only a strictly larger count replaces best, so a
    // tie goes to the lower value; an empty range returns 0.
    for (const auto &[colour, count] : counts)
        if (count > most) {
            best = colour;
            most = count;
        }
    return best;
}

std::string themeTestName(const std::string &theme)
{
    std::string name;
    // The cast to unsigned char keeps isalnum defined for bytes above 127; "Adwaita:dark" becomes
    // "Adwaitadark".
    for (char c : theme)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

} // namespace zandrel::test

#pragma once
// The text a screen grab shows, found as a user's eye finds it: bands of rows that hold pixels differing
// from the row's own background (at least three rows high: lines and dotted rules are not text), cut into
// words at gaps of six background columns; each word with its strongest contrast against the band's
// background. Text drawn in nearly its background colour is the fault looked for.
#include "tests/support/x_session.h"

#include <string>
#include <vector>

namespace zandrel::test {

struct TextPiece {
    int x = 0;
    int y = 0;
    double contrast = 0;
    std::string colour; // "#rrggbb on #rrggbb"
};

std::vector<TextPiece> textPieces(const ScreenImage &image);

// The most frequent colour of the image's rows top to bottom (0xRRGGBB): what text there is drawn on.
unsigned backgroundOf(const ScreenImage &image, int top, int bottom);

// A theme's name ("Adwaita:dark") as the name of a test run under it: its letters and digits.
std::string themeTestName(const std::string &theme);

} // namespace zandrel::test

#pragma once
// The desktop theme's colours as the colour rules (foundation/theme_colours.h) take them: wxSystemSettings'
// colours and the theme's named colours that wx does not offer (GTK's error, warning and success colours),
// read each time they are asked for, so that a change of theme shows at the next repaint.
#include "foundation/colour_grid.h"
#include "foundation/theme_colours.h"

#include <wx/colour.h>
#include <wx/settings.h>

#include <vector>

Rgb toRgb(const wxColour &colour);
wxColour toWxColour(Rgb colour);
// A colour of the colour grid (red in the low byte) as wx takes it.
wxColour toWxColour(ColourRef colour);
Rgb themeColour(wxSystemColour which);

// The theme's colours a fixed colour may be replaced by: text, link, selection and the named colours.
std::vector<Rgb> themeTextColours();
// The list's colours under the theme.
ListColours themeListColours();
// The headline page's colours under the theme.
PagePalette themePagePalette();
// The theme's selection colours made readable (a selected row, the active caption).
SelectionColours themeSelectionColours();

// Makes the trees draw their selected rows in themeSelectionColours, as the program's own lists and
// captions do. Call once at start.
void useReadableSelections();

#pragma once
// Drawing routines of the imaging kit used by the views: a channel's favicon as a 16 x 16 image (channel
// list), its logo with a fading reflection (channel banner), and the display's colour depth. Failures
// throw std::runtime_error with a text naming the operation; the callers catch it and skip the image.
#include <cstdint>
#include <span>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxBitmap;
class wxDC;
class wxGraphicsContext;

inline constexpr int kFaviconSize = 16;

// The favicon's bytes as a 16 x 16 image with alpha: a PNG, GIF, JPEG or BMP image scaled to 16 x 16,
// else the bytes read as an icon file, whose best image for 16 x 16 is taken (scaled with high quality
// when it has another size). Throws "Icon is invalid" when the bytes are neither, and "Creating HICON
// from icon data failed" when the chosen icon image cannot be decoded.
wxImage decodeFavicon(std::span<const std::uint8_t> bytes);

// Draws the favicon at (x, y), each truncated toward zero, 16 x 16.
void drawFavicon(wxGraphicsContext &gc, double x, double y, std::span<const std::uint8_t> bytes);

// Where draw_image_with_reflection puts a logo of the given size in the area: the image right-aligned
// one pixel left of the area's right edge with its bottom on the middle line, at most half the area's
// height high, its width scaled to keep the proportions; the reflection of the same size just below.
struct ReflectionLayout {
    wxRect image;      // the logo without its reflection
    wxRect reflection; // the mirrored copy below the middle line
};
ReflectionLayout layoutImageWithReflection(int imageWidth, int imageHeight, const wxRect &area);

// The image composited over an opaque background colour.
wxImage composeOnBackground(const wxImage &image, const wxColour &background);
// The image turned upside down and faded: its top row (which touches the image) nearly at half opacity,
// its bottom row transparent.
wxImage makeReflection(const wxImage &composed);

// Draws the logo in the area over the background colour, with its reflection, and gives the rectangle
// of the logo without the reflection.
void draw_image_with_reflection(wxGraphicsContext &gc, const wxImage &image, const wxRect &area,
                                const wxColour &background, wxRect &imageRect);

// The number of colours of the display, -1 for more than 256.
int getDisplayColorCount();
// 1 when the count is above 256, 2 when it is -1, otherwise 0.
int isHighColorDisplay();

// Fills (x, y, width, height) of the DC with copies of a two-colour pattern from its top-left corner
// (foundation/monochrome_tiles.h), the last column and row cut to the area: the pattern's dark (0) pixels
// come out in `text`; its light (1) pixels leave the DC as it was when `background` is black, and take
// `background` otherwise (a screen drawn through cairo has no raster OR to combine them with what lies
// under). Nothing is drawn for an empty pattern.
void tileMonochromeBitmap(wxDC &dc, int x, int y, int width, int height, const wxBitmap &pattern,
                          const wxColour &background, const wxColour &text);

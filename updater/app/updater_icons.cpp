/*
 * Draws the updater's pictures into transparent images with a vector graphics context and turns
 * them into bitmaps. The program icon is a blue rounded square with a white down arrow;
 * programIcons bundles it at 16, 32 and 48 pixels. Row icons are 16-pixel discs coloured by their
 * kind and marked with an arrow, a tick or a cross. Each drawing function holds its graphics
 * context in an inner block, so the context is destroyed, and its drawing written back to the
 * image, before the image becomes a bitmap.
 */
#include "updater/app/updater_icons.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <cstring>
#include <memory>

namespace updater {
namespace {

// A transparent image to draw on.
wxImage clearImage(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    // Zeroing the new alpha channel makes every pixel fully transparent, so only what is drawn
    // later shows. The size is multiplied as size_t rather than int.
    std::memset(image.GetAlpha(), 0, std::size_t(size) * std::size_t(size));
    return image;
}

void drawDownArrow(wxGraphicsContext &gc, double size)
{
    wxGraphicsPath path = gc.CreatePath();
    // Coordinates are fractions of the side, so the arrow scales. At size 16 the shaft runs from
    // (8, 3.52) to (8, 11.52), and the arms of the head start at x 4.48 and 11.52, y 8.
    path.MoveToPoint(size * 0.5, size * 0.22);
    path.AddLineToPoint(size * 0.5, size * 0.72);
    path.MoveToPoint(size * 0.28, size * 0.5);
    path.AddLineToPoint(size * 0.5, size * 0.72);
    path.AddLineToPoint(size * 0.72, size * 0.5);
    gc.StrokePath(path);
}

} // namespace

wxBitmap drawProgramIcon(int size)
{
    wxImage image = clearImage(size);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(wxColour(38, 104, 196)));
        // The rectangle is inset by half a pixel so its edge falls on pixel centres. The corner
        // radius is a sixth of the side, which is 8 at 48.
        gc->DrawRoundedRectangle(0.5, 0.5, size - 1.0, size - 1.0, size / 6.0);
        // The stroke is an eighth of the side but at least 2 pixels: 16 gives 2, and 48 gives 6.
        gc->SetPen(wxPen(*wxWHITE, std::max(2, size / 8)));
        drawDownArrow(*gc, size);
    }
    return wxBitmap(image);
}

wxIconBundle programIcons()
{
    wxIconBundle icons;
    for (int size : {16, 32, 48}) {
        wxIcon icon;
        icon.CopyFromBitmap(drawProgramIcon(size));
        icons.AddIcon(icon);
    }
    return icons;
}

wxBitmap drawRowIcon(RowIcon kind)
{
    constexpr int kSize = 16;
    wxImage image = clearImage(kSize);
    {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        // Green for Updated, red for Failed, and blue for any other kind, which is the same blue
        // as the program icon.
        const wxColour fill = kind == RowIcon::Updated  ? wxColour(46, 160, 67)
                              : kind == RowIcon::Failed ? wxColour(207, 34, 46)
                                                        : wxColour(38, 104, 196);
        gc->SetPen(*wxTRANSPARENT_PEN);
        gc->SetBrush(wxBrush(fill));
        gc->DrawEllipse(0.5, 0.5, kSize - 1.0, kSize - 1.0);
        gc->SetPen(wxPen(*wxWHITE, 2));
        wxGraphicsPath path = gc->CreatePath();
        switch (kind) {
        case RowIcon::Pending:
            drawDownArrow(*gc, kSize);
            break;
        case RowIcon::Updated:
            path.MoveToPoint(4, 8.5);
            path.AddLineToPoint(7, 11.5);
            path.AddLineToPoint(12, 5);
            gc->StrokePath(path);
            break;
        case RowIcon::Failed:
            path.MoveToPoint(5, 5);
            path.AddLineToPoint(11, 11);
            path.MoveToPoint(11, 5);
            path.AddLineToPoint(5, 11);
            gc->StrokePath(path);
            break;
        }
    }
    return wxBitmap(image);
}

} // namespace updater

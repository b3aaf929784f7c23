/*
 * Asks wx for the mouse position only when the default GDK display has a seat with a pointer;
 * otherwise it returns nothing.
 */
#include "foundation/zk/pointer_position.h"

#include <gdk/gdk.h>
#include <wx/utils.h>

std::optional<wxPoint> pointerOnScreen()
{
    GdkDisplay *display = gdk_display_get_default();
    GdkSeat *seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    if (seat == nullptr || gdk_seat_get_pointer(seat) == nullptr)
        return std::nullopt;
    wxPoint pointer;
    wxGetMousePosition(&pointer.x, &pointer.y);
    return pointer;
}

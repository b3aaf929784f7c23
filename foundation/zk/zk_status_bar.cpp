/*
 * Instead of painting a changed field at once, asks for a repaint of only its rectangle.
 */
#include "foundation/zk/zk_status_bar.h"

ZKStatusBar::ZKStatusBar(wxWindow *parent, wxWindowID id, long style, const wxString &name)
    : wxStatusBar(parent, id, style, name)
{
}

void ZKStatusBar::DoUpdateStatusText(int number)
{
    wxRect rect;
    if (GetFieldRect(number, rect))
        RefreshRect(rect);
}

#include "foundation/zk/scroll_bars.h"

#include <wx/textctrl.h>

#include <gtk/gtk.h>

namespace zandrel {

void keepScrollBarsShown(wxTextCtrl &text)
{
    // A multi-line text box is a scrolled window around the text view.
    auto *widget = static_cast<GtkWidget *>(text.GetHandle());
    if (text.IsMultiLine() && widget != nullptr && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}

} // namespace zandrel

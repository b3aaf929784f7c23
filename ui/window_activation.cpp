#include "ui/window_activation.h"

#include <gtk/gtk.h>

#include <wx/toplevel.h>

void presentWindow(wxTopLevelWindow &window, const std::string &activationToken)
{
    auto *gtkWindow = GTK_WINDOW(window.GetHandle());
    // A window hidden while it was minimised would be mapped minimised again (and go back into the
    // tray): it is restored before it is shown.
    if (gtkWindow != nullptr)
        gtk_window_deiconify(gtkWindow);
    if (!window.IsShown())
        window.Show();
    if (window.IsIconized())
        window.Iconize(false);
    if (!activationToken.empty() && gtkWindow != nullptr)
        gtk_window_set_startup_id(gtkWindow, activationToken.c_str());
    window.Raise();
}

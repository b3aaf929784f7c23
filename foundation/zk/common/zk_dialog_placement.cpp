/*
 * A process-wide event filter that watches every show event. When a wxDialog becomes visible, it
 * tells the window manager which functions the dialog offers. It then asks wx to centre the dialog
 * on its parent once the current event has been handled. Creating the object registers the filter
 * and destroying it unregisters it.
 */
#include "foundation/zk/common/zk_dialog_placement.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

ZKDialogPlacement::ZKDialogPlacement()
{
    // From here on, FilterEvent sees every event before its handlers do; the destructor removes
    // the filter again so no event reaches a destroyed object.
    wxEvtHandler::AddFilter(this);
}

ZKDialogPlacement::~ZKDialogPlacement()
{
    wxEvtHandler::RemoveFilter(this);
}

void offerDialogFunctions(wxDialog &dialog)
{
    GtkWidget *widget = dialog.GetHandle();
    GdkWindow *window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    // A dialog that is not yet realised has no GDK window, so nothing is set.
    if (window == nullptr)
        return;
    // The toolkit passes on only which decorations a window wants, and window managers such as openbox
    // read the buttons from the functions: a dialog names its own.
    unsigned functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    if (dialog.HasFlag(wxRESIZE_BORDER))
        functions |= GDK_FUNC_RESIZE;
    if (dialog.HasFlag(wxMINIMIZE_BOX))
        functions |= GDK_FUNC_MINIMIZE;
    if (dialog.HasFlag(wxMAXIMIZE_BOX))
        functions |= GDK_FUNC_MAXIMIZE;
    gdk_window_set_functions(window, static_cast<GdkWMFunction>(functions));
}

int ZKDialogPlacement::FilterEvent(wxEvent &event)
{
    if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent &>(event).IsShown())
        return Event_Skip;
    auto *dialog = dynamic_cast<wxDialog *>(event.GetEventObject());
    if (dialog == nullptr)
        return Event_Skip;
    offerDialogFunctions(*dialog);
    wxWeakRef<wxDialog> shown(dialog);
    // Deferred until after the show has been processed; the weak reference makes the call do
    // nothing if the dialog is destroyed first.
    dialog->CallAfter([shown] {
        if (shown)
            shown->CentreOnParent();
    });
    // Every path skips, so the event always goes on to its normal handlers.
    return Event_Skip;
}

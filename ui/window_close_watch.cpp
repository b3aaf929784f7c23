/*
 * Notices when the window manager asks one particular window to close, and calls back later from
 * an idle source. It replaces GDK's event handler with onEvent. onEvent queues one idle call for a
 * close request on that window and then passes every event on to GTK as usual. The destructor puts
 * back a handler that only passes events on, and removes any idle call still pending.
 */
#include "ui/window_close_watch.h"

#include <wx/toplevel.h>

CWindowCloseWatch::CWindowCloseWatch(wxTopLevelWindow &window, std::function<void()> closeRequested)
    : closeRequested_(std::move(closeRequested))
{
    GtkWidget *widget = window.GetHandle();
    if (GdkWindow *gdkWindow = widget != nullptr ? gtk_widget_get_window(widget) : nullptr)
        window_ = GDK_WINDOW(g_object_ref(gdkWindow));
    // Without a GDK window, for example before the widget is realised, no handler is installed and
    // the callback never runs.
    install();
}

CWindowCloseWatch::~CWindowCloseWatch()
{
    // Dispatch goes straight back to GTK, so no event reaches this object after it is gone.
    gdk_event_handler_set(&CWindowCloseWatch::toolkitHandler, nullptr, nullptr);
    if (idle_ != 0)
        g_source_remove(idle_);
    if (window_ != nullptr)
        g_object_unref(window_);
}

void CWindowCloseWatch::install()
{
    if (window_ != nullptr)
        gdk_event_handler_set(&CWindowCloseWatch::onEvent, this, nullptr);
}

void CWindowCloseWatch::toolkitHandler(GdkEvent *event, gpointer)
{
    gtk_main_do_event(event);
}

void CWindowCloseWatch::onEvent(GdkEvent *event, gpointer self)
{
    auto *watch = static_cast<CWindowCloseWatch *>(self);
    if (event->type == GDK_DELETE && event->any.window == watch->window_ && watch->idle_ == 0)
        watch->idle_ = g_idle_add(&CWindowCloseWatch::onIdle, watch);
    // Every event still goes to GTK, so wx's own close handling goes ahead.
    gtk_main_do_event(event);
}

gboolean CWindowCloseWatch::onIdle(gpointer self)
{
    auto *watch = static_cast<CWindowCloseWatch *>(self);
    // Cleared first so that a request arriving during the callback can queue another call.
    watch->idle_ = 0;
    // The callback may close the window, and the watch with it: nothing of the watch is used after it.
    const std::function<void()> closeRequested = watch->closeRequested_;
    if (closeRequested)
        closeRequested();
    return G_SOURCE_REMOVE;
}

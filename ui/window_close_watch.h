#pragma once
// The window manager's close of a top-level window while a menu of the program is open: the toolkit hands
// the window no close while the menu holds the input, and the request would be lost. The watch sees every
// delete request of the window as the toolkit receives it and, once the toolkit has dealt with it (at the
// next idle moment, which comes inside a menu's own loop too), calls back; the callback finds out whether
// the close was taken and, when not, ends the menus and closes.
//
// The watch sees the toolkit's events through the process's event handler, which chains to the toolkit's
// own. A toolkit yield limited to some kinds of events puts the toolkit's handler back: install() puts the
// watch's again (the window calls it at each idle moment).
#include <gtk/gtk.h>

#include <functional>

class wxTopLevelWindow;

class CWindowCloseWatch {
public:
    // Watches the window from now on (its toolkit window must exist: call once it is shown).
    CWindowCloseWatch(wxTopLevelWindow &window, std::function<void()> closeRequested);
    ~CWindowCloseWatch();
    CWindowCloseWatch(const CWindowCloseWatch &) = delete;
    CWindowCloseWatch &operator=(const CWindowCloseWatch &) = delete;

    void install();

private:
    static void onEvent(GdkEvent *event, gpointer self);
    // The toolkit's own handling alone, put back when the watch goes.
    static void toolkitHandler(GdkEvent *event, gpointer);
    static gboolean onIdle(gpointer self);

    GdkWindow *window_ = nullptr;
    std::function<void()> closeRequested_;
    guint idle_ = 0;
};

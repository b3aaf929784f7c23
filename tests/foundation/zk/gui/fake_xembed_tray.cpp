/*
 * Makes the default X display look as if a system tray were running: a 1 x 1 window takes
 * ownership of the screen's _NET_SYSTEM_TRAY_S selection, and the destructor destroys it. If the
 * display cannot be opened, nothing is created and ok() reports false.
 */
#include "tests/foundation/zk/gui/fake_xembed_tray.h"

#include <X11/Xlib.h>

#include <string>

struct FakeXEmbedTray::Connection {
    Display *display = nullptr;
    Window window = 0;
};

FakeXEmbedTray::FakeXEmbedTray() : connection_(std::make_unique<Connection>())
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    connection_->display = display;
    connection_->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    XSetSelectionOwner(display, XInternAtom(display, name.c_str(), False), connection_->window, CurrentTime);
    // Flushes the ownership to the server before the constructor returns, so a tray lookup right
    // after sees it.
    XSync(display, False);
}

FakeXEmbedTray::~FakeXEmbedTray()
{
    if (connection_->display) {
        XDestroyWindow(connection_->display, connection_->window);
        XCloseDisplay(connection_->display);
    }
}

bool FakeXEmbedTray::ok() const
{
    return connection_->display != nullptr;
}

#pragma once
// The widths of the main window's three side-by-side panes (library, channels, headlines). On the first
// run the library and channel panes each take a third of the width and their widths are stored; later
// the stored widths are used, but never so that a pane (the headline pane included) would be squeezed
// below a minimum: stored widths too wide for the window are scaled down for the display only.

inline constexpr int kMinPaneWidth = 60;

struct PaneWidths {
    int library = 0;
    int channel = 0;
    int headline = 0;
    // The width to store for the library or channel pane (first run); -1 when nothing is to be stored.
    int storeLibrary = -1;
    int storeChannel = -1;
};

// clientWidth: the width the three panes share. storedLibrary, storedChannel: the preferences' widths,
// -1 when not set yet.
PaneWidths layoutPanes(int clientWidth, int storedLibrary, int storedChannel, int minimum = kMinPaneWidth);

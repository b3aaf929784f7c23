#pragma once
// Dialogs open centred over the window they belong to (or the screen when they have none). wx asks for
// that place before a dialog is shown, but on X11 the toolkit's first report of the unmapped window
// overwrites it and the window manager puts the dialog where it likes (often the screen's corner). The
// placement asks again once each dialog is shown. One per program, held by the application object for
// as long as it runs windows. Each dialog shown also tells the window manager what it offers: moving,
// closing and, when it has a resizable border, resizing; minimising and maximising only when its style
// asks for those boxes.
#include <wx/eventfilter.h>

class wxDialog;

// Tells the window manager what the (realised) dialog offers, as above.
void offerDialogFunctions(wxDialog &dialog);

class ZKDialogPlacement : public wxEventFilter {
public:
    ZKDialogPlacement();
    ~ZKDialogPlacement() override;
    ZKDialogPlacement(const ZKDialogPlacement &) = delete;
    ZKDialogPlacement &operator=(const ZKDialogPlacement &) = delete;

    int FilterEvent(wxEvent &event) override;
};

#pragma once
// What a screen reader learns of a self-drawn window through the toolkit's accessibility object (ATK,
// exported on the AT-SPI bus): its role, a name and a description, kept up to date by the window as what
// it draws changes. The rows and buttons inside such a window are not separate objects (yet): the window's
// name and description carry their texts.
#include <wx/string.h>

class wxWindow;

// Filler: a window that only lays out the windows in it (a splitter, a frame's client area), which a
// screen reader passes over as it does the toolkit's own boxes.
enum class AccessibleRole { ToolBar, Label, StatusBar, List, Tree, Panel, Filler, PushButton };

struct _GtkWidget;
// The widget whose accessibility object stands for the window: the one that takes the keyboard focus and
// is drawn on (a scrolled window's inner area, a frame's client area), so that the focus events a screen
// reader gets name the window.
_GtkWidget *accessibleWidgetOf(wxWindow &window);

// A list or tree also names the scrolled window round it (the toolkit calls it focusable, though the area
// inside takes the focus), so no focusable object is left without a name.
void setAccessible(wxWindow &window, AccessibleRole role, const wxString &name,
                   const wxString &description = wxString());

// Gives the window its role and leaves its name as it is: a self-drawn control that acts as one of the
// toolkit's own (the toolkit calls every window it does not know a panel).
void setAccessibleRole(wxWindow &window, AccessibleRole role);

// Names the window for a screen reader and leaves its role as it is: a field whose label the toolkit does
// not tie to it. A multi-line field is named twice: the scroll pane round it and its text.
void setAccessibleName(wxWindow &window, const wxString &name);

// The name a screen reader is told of the window (what setAccessibleName or the toolkit gave it).
wxString accessibleName(wxWindow &window);

// Names a pop-up window of its own (a drop-down) for a screen reader: the window and the area inside it,
// which the toolkit would leave an unnamed window and panel.
void setAccessiblePopupName(wxWindow &popup, const wxString &name);

// Names a field made of several controls in boxes of their own (a date picker, a time field with its
// -/+ buttons): each control in it takes the name, and the boxes round them become fillers.
void setAccessibleFieldName(wxWindow &field, const wxString &name);

// The boxes a dialog only lays out with become fillers, which a screen reader passes over: its client
// area and the area inside each of its group boxes (the group box itself keeps its name).
void markLayoutAreas(wxWindow &dialog);

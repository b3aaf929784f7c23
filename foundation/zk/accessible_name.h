#pragma once
// What a screen reader learns of a self-drawn window through the toolkit's accessibility object (ATK,
// exported on the AT-SPI bus): its role, a name and a description, kept up to date by the window as what
// it draws changes. The rows and buttons inside such a window are not separate objects (yet): the window's
// name and description carry their texts.
#include <wx/string.h>

class wxWindow;

enum class AccessibleRole { ToolBar, Label, StatusBar, List, Tree, Panel };

struct _GtkWidget;
// The widget whose accessibility object stands for the window: the one that takes the keyboard focus and
// is drawn on (a scrolled window's inner area, a frame's client area), so that the focus events a screen
// reader gets name the window.
_GtkWidget *accessibleWidgetOf(wxWindow &window);

void setAccessible(wxWindow &window, AccessibleRole role, const wxString &name,
                   const wxString &description = wxString());

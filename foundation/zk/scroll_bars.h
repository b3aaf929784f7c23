#pragma once
// Scroll bars that stay on screen. GTK draws the scroll bars of a text box as overlays that show only
// while the pointer moves over the box, so a text wider than the box looks cut at its edge; a box that
// shows documents line by line keeps its bars visible and takes room for them.
class wxTextCtrl;

namespace zandrel {

// For a multi-line text box; nothing for any other.
void keepScrollBarsShown(wxTextCtrl &text);

} // namespace zandrel

#pragma once
// Context menus. The toolkit runs a loop of its own while a menu is open, and the window's handler that
// opened it is below that loop on the stack: the stretch is counted as work on the stack (a nested pump,
// foundation/message_pump.h), so that a close of the program meanwhile never frees the window under it,
// and a close ends the menu as Escape would (cancelPopupMenu), so that it never waits for the user.
#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

// Shows menu at `at` (client coordinates of window; wxDefaultPosition: at the pointer) and returns when
// it closes; its command, if one was chosen, has been sent to window.
void showPopupMenu(wxWindow &window, wxMenu &menu, const wxPoint &at = wxDefaultPosition);

// Closes the context menu that is open, if one is; nothing is chosen.
void cancelPopupMenu();
// Whether a menu shown by showPopupMenu is open now.
bool popupMenuOpen();

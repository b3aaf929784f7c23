#pragma once
// Toolkit menus made from the context menu resources (ui/res/menu_resources.h), and the ids that commands
// carry inside the toolkit. The program's command numbers (32776 to 59393) lie above the range wx allows
// for menu items (below 0x7FFF), so every menu item and every command event posted between windows
// carries wxIdForCommand(command); the receiver turns it back with commandForWxId.
#include <memory>
#include <string_view>

class wxKeyEvent;
class wxMenu;
class wxMenuBar;
class wxMenuItem;

// The toolkit id of a command, and back. The mapping is a fixed offset below wx's own id ranges.
int wxIdForCommand(int command);
int commandForWxId(int wxId);

// The menu with that resource id; an empty menu when there is none.
std::unique_ptr<wxMenu> buildContextMenu(int menuId);

// Shows the shortcut that the label names after its tab ("\tCtrl+N") beside the item, drawn by the
// toolkit, without binding the key: the window's accelerator table alone carries the keys out.
void showMenuShortcut(wxMenuItem *item, std::string_view label);

// Closes the menu bar's open menu, as Esc would inside it; false when none is open.
bool closeOpenMenu(wxMenuBar *bar);

// Whether the key asks for the focused row's context menu: the Menu key, or Shift+F10.
bool isContextMenuKey(const wxKeyEvent &event);

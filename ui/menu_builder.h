#pragma once
// Toolkit menus made from the context menu resources (ui/res/menu_resources.h).
#include <memory>

class wxMenu;

// The menu with that resource id; an empty menu when there is none.
std::unique_ptr<wxMenu> buildContextMenu(int menuId);

/*
 * Turns a menu resource into tray entries: separators become empty entries, and every other entry
 * keeps its label and takes the wx id of its command.
 */
#include "ui/tray_menu.h"

#include "ui/menu_builder.h"
#include "ui/res/menu_resources.h"

std::vector<TrayMenuEntry> trayMenuFromResource(int menuId)
{
    std::vector<TrayMenuEntry> entries;
    for (const MenuEntry &entry : findMenuResource(menuId)) {
        if (entry.isSeparator())
            entries.push_back({});
        else
            entries.push_back({wxIdForCommand(entry.command), std::string(entry.label)});
    }
    return entries;
}

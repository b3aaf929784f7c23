#include "ui/menu_builder.h"

#include "ui/res/menu_resources.h"

#include <wx/menu.h>

std::unique_ptr<wxMenu> buildContextMenu(int menuId)
{
    auto menu = std::make_unique<wxMenu>();
    for (const MenuEntry &entry : findMenuResource(menuId)) {
        if (entry.isSeparator())
            menu->AppendSeparator();
        else
            menu->Append(entry.command, wxString::FromUTF8(entry.label.data(), entry.label.size()));
    }
    return menu;
}

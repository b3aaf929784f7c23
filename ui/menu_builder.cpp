#include "ui/menu_builder.h"

#include "ui/res/menu_resources.h"

#include <wx/menu.h>

namespace {

// The program's commands lie in 32776..32873 and 57632..59393; they become 4104..4201 and 28960..30721:
// positive, below 0x7FFF and clear of wx's standard ids (5000 to 5999).
constexpr int kCommandOffset = 0x7000;

} // namespace

int wxIdForCommand(int command)
{
    return command - kCommandOffset;
}

int commandForWxId(int wxId)
{
    return wxId + kCommandOffset;
}

std::unique_ptr<wxMenu> buildContextMenu(int menuId)
{
    auto menu = std::make_unique<wxMenu>();
    for (const MenuEntry &entry : findMenuResource(menuId)) {
        if (entry.isSeparator())
            menu->AppendSeparator();
        else
            menu->Append(wxIdForCommand(entry.command),
                         wxString::FromUTF8(entry.label.data(), entry.label.size()));
    }
    return menu;
}

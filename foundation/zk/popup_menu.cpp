#include "foundation/zk/popup_menu.h"

#include "foundation/message_pump.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace {

// The menu open now; touched on the user-interface thread only.
wxMenu *&openMenu()
{
    static wxMenu *menu = nullptr;
    return menu;
}

} // namespace

void showPopupMenu(wxWindow &window, wxMenu &menu, const wxPoint &at)
{
    zandrel::NestedPumpScope onTheStack;
    wxMenu *const outer = openMenu();
    openMenu() = &menu;
    window.PopupMenu(&menu, at);
    openMenu() = outer;
}

void cancelPopupMenu()
{
    // Hiding the menu ends the toolkit's loop of PopupMenu, as Escape does.
    if (wxMenu *menu = openMenu(); menu != nullptr && menu->m_menu != nullptr)
        gtk_menu_popdown(GTK_MENU(menu->m_menu));
}

bool popupMenuOpen()
{
    return openMenu() != nullptr;
}

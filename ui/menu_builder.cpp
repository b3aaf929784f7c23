/*
 * Builds wx context menus from the menu resources and converts command numbers to toolkit ids and
 * back by a fixed offset. It also works on the GTK widgets behind wx to draw a shortcut on an
 * item's accel label and to cancel an open menu-bar menu. Shortcut labels are parsed by
 * parseMenuShortcut, then turned into GDK keyvals and modifier masks by the two helpers in the
 * anonymous namespace.
 */
#include "ui/menu_builder.h"

#include "ui/logic/menu_shortcut.h"
#include "ui/res/frame_menu.h"
#include "ui/res/menu_resources.h"

#include "foundation/translation.h"

#include <wx/event.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include <cctype>

namespace {

// The program's commands lie in 32776..32873 and 57632..59393; they become 4104..4201 and 28960..30721:
// positive, below 0x7FFF and clear of wx's standard ids (5000 to 5999).
constexpr int kCommandOffset = 0x7000;

guint gdkKeyOf(int key)
{
    switch (key) {
    case kKeyBack:
        return GDK_KEY_BackSpace;
    case kKeyReturn:
        return GDK_KEY_Return;
    case kKeyEscape:
        return GDK_KEY_Escape;
    case kKeyInsert:
        return GDK_KEY_Insert;
    case kKeyDelete:
        return GDK_KEY_Delete;
    case kKeyComma:
        return GDK_KEY_comma;
    default:
        // The twelve function keys map by offset from F1, so kKeyF1 + 3 becomes GDK_KEY_F4.
        if (key >= kKeyF1 && key < kKeyF1 + 12)
            return GDK_KEY_F1 + static_cast<guint>(key - kKeyF1);
        // Lowercased first, so "N" maps to the keyval of "n"; Shift travels in the modifier mask
        // instead.
        return gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(key)));
    }
}

GdkModifierType gdkModifiersOf(int modifiers)
{
    unsigned mask = 0;
    if (modifiers & kAccelCtrl)
        mask |= GDK_CONTROL_MASK;
    if (modifiers & kAccelShift)
        mask |= GDK_SHIFT_MASK;
    if (modifiers & kAccelAlt)
        mask |= GDK_MOD1_MASK;
    return static_cast<GdkModifierType>(mask);
}

} // namespace

void showMenuShortcut(wxMenuItem *item, std::string_view label)
{
    const std::optional<MenuShortcut> shortcut = parseMenuShortcut(label);
    GtkWidget *widget = item != nullptr ? item->GetMenuItem() : nullptr;
    if (!shortcut || widget == nullptr)
        return;
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(widget));
    // Only an accel-label child can show the shortcut; any other child leaves the item unchanged.
    if (child != nullptr && GTK_IS_ACCEL_LABEL(child))
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), gdkKeyOf(shortcut->key),
                                  gdkModifiersOf(shortcut->modifiers));
}

bool closeOpenMenu(wxMenuBar *bar)
{
    GtkWidget *widget = bar != nullptr ? static_cast<GtkWidget *>(bar->GetHandle()) : nullptr;
    if (widget == nullptr || !GTK_IS_MENU_SHELL(widget))
        return false;
    GtkMenuShell *shell = GTK_MENU_SHELL(widget);
    // No selected item means no menu is open, so nothing is cancelled and false is returned.
    if (gtk_menu_shell_get_selected_item(shell) == nullptr)
        return false;
    gtk_menu_shell_cancel(shell);
    return true;
}

int wxIdForCommand(int command)
{
    return command - kCommandOffset;
}

int commandForWxId(int wxId)
{
    // The exact inverse of wxIdForCommand: 4104 turns back into 32776 (4104 + 0x7000).
    return wxId + kCommandOffset;
}

std::unique_ptr<wxMenu> buildContextMenu(int menuId)
{
    auto menu = std::make_unique<wxMenu>();
    // Entries keep the resource's order, and each label is translated before it is appended.
    for (const MenuEntry &entry : findMenuResource(menuId)) {
        if (entry.isSeparator())
            menu->AppendSeparator();
        else
            menu->Append(wxIdForCommand(entry.command), wxString::FromUTF8(translate(entry.label)));
    }
    return menu;
}

bool isContextMenuKey(const wxKeyEvent &event)
{
    const int key = event.GetKeyCode();
    // Each key counts only with exactly that modifier set, so Ctrl+Shift+F10 or Alt+Menu do not
    // open the menu.
    return (key == WXK_MENU && event.GetModifiers() == wxMOD_NONE) ||
           (key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT);
}

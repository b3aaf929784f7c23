#include "foundation/zk/accessible_name.h"

#include <wx/window.h>

#include <gtk/gtk.h>

namespace {

AtkRole atkRole(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::ToolBar:
        return ATK_ROLE_TOOL_BAR;
    case AccessibleRole::Label:
        return ATK_ROLE_LABEL;
    case AccessibleRole::StatusBar:
        return ATK_ROLE_STATUSBAR;
    case AccessibleRole::List:
        return ATK_ROLE_LIST;
    case AccessibleRole::Tree:
        return ATK_ROLE_TREE;
    }
    return ATK_ROLE_PANEL;
}

} // namespace

void setAccessible(wxWindow &window, AccessibleRole role, const wxString &name, const wxString &description)
{
    GtkWidget *widget = window.GetHandle();
    if (widget == nullptr)
        return;
    AtkObject *accessible = gtk_widget_get_accessible(widget);
    if (accessible == nullptr)
        return;
    atk_object_set_role(accessible, atkRole(role));
    atk_object_set_name(accessible, name.utf8_str());
    atk_object_set_description(accessible, description.utf8_str());
}

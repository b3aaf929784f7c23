#include "foundation/zk/accessible_name.h"

#include "foundation/zk/popup_menu.h"

#include <wx/statbox.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <cstring>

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
    case AccessibleRole::Panel:
        return ATK_ROLE_PANEL;
    case AccessibleRole::Filler:
        return ATK_ROLE_FILLER;
    case AccessibleRole::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    }
    return ATK_ROLE_PANEL;
}

} // namespace

GtkWidget *accessibleWidgetOf(wxWindow &window)
{
    // A window with scroll bars is a scrolled window (m_widget) round the area it draws on and focuses
    // (m_wxwindow); a frame is the top-level window round its client area.
    return window.m_wxwindow != nullptr ? window.m_wxwindow : window.m_widget;
}

void setAccessible(wxWindow &window, AccessibleRole role, const wxString &name, const wxString &description)
{
    // Nothing is announced while a context menu is open: an announcement then (the banner renamed as the
    // right-clicked row is shown) took the menu's grab and closed it under the user's click.
    GtkWidget *widget = accessibleWidgetOf(window);
    if (widget == nullptr || popupMenuOpen())
        return;
    AtkObject *accessible = gtk_widget_get_accessible(widget);
    if (accessible == nullptr)
        return;
    // Only what changed is set: each change is announced to the accessibility bus, and a stream of them
    // (the status bar is told at every update) took the grab from an open context menu and closed it.
    const AtkRole wanted = atkRole(role);
    if ((role == AccessibleRole::List || role == AccessibleRole::Tree) && window.m_widget != nullptr &&
        window.m_widget != widget) {
        if (AtkObject *outer = gtk_widget_get_accessible(window.m_widget)) {
            const wxScopedCharBuffer outerName = name.utf8_str();
            if (const char *current = atk_object_get_name(outer);
                current == nullptr || std::strcmp(current, outerName.data()) != 0)
                atk_object_set_name(outer, outerName.data());
        }
    }
    if (atk_object_get_role(accessible) != wanted)
        atk_object_set_role(accessible, wanted);
    const wxScopedCharBuffer nameText = name.utf8_str();
    if (const char *current = atk_object_get_name(accessible);
        current == nullptr || std::strcmp(current, nameText.data()) != 0)
        atk_object_set_name(accessible, nameText.data());
    const wxScopedCharBuffer descriptionText = description.utf8_str();
    if (const char *current = atk_object_get_description(accessible);
        current == nullptr || std::strcmp(current, descriptionText.data()) != 0)
        atk_object_set_description(accessible, descriptionText.data());
}

void setAccessibleRole(wxWindow &window, AccessibleRole role)
{
    GtkWidget *widget = accessibleWidgetOf(window);
    AtkObject *accessible = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (accessible != nullptr && atk_object_get_role(accessible) != atkRole(role))
        atk_object_set_role(accessible, atkRole(role));
}

namespace {

void nameWidget(GtkWidget *widget, const wxString &name)
{
    AtkObject *accessible = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    if (accessible == nullptr)
        return;
    const wxScopedCharBuffer text = name.utf8_str();
    if (const char *current = atk_object_get_name(accessible);
        current == nullptr || std::strcmp(current, text.data()) != 0)
        atk_object_set_name(accessible, text.data());
}

} // namespace

void setAccessibleName(wxWindow &window, const wxString &name)
{
    GtkWidget *widget = accessibleWidgetOf(window);
    nameWidget(widget, name);
    // A multi-line field is a scroll pane round the text view that takes the focus.
    if (GtkWidget *inner = window.GetConnectWidget(); inner != nullptr && inner != widget)
        nameWidget(inner, name);
}

wxString accessibleName(wxWindow &window)
{
    GtkWidget *widget = accessibleWidgetOf(window);
    AtkObject *accessible = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
    const char *name = accessible != nullptr ? atk_object_get_name(accessible) : nullptr;
    return name != nullptr ? wxString::FromUTF8(name) : wxString();
}

void setAccessiblePopupName(wxWindow &popup, const wxString &name)
{
    nameWidget(popup.m_widget, name);
    nameWidget(accessibleWidgetOf(popup), name);
}

void setAccessibleFieldName(wxWindow &field, const wxString &name)
{
    if (field.GetChildren().empty()) {
        setAccessibleName(field, name);
        return;
    }
    setAccessibleRole(field, AccessibleRole::Filler);
    for (wxWindow *child : field.GetChildren())
        if (!child->IsTopLevel()) // a drop-down's pop-up is a window of its own
            setAccessibleFieldName(*child, name);
}

namespace {

void fillLayoutArea(wxWindow &window)
{
    // Only an inner area: a window without one would lose its own role and name.
    if (window.m_wxwindow == nullptr || window.m_wxwindow == window.m_widget)
        return;
    if (AtkObject *accessible = gtk_widget_get_accessible(window.m_wxwindow))
        atk_object_set_role(accessible, ATK_ROLE_FILLER);
}

void fillGroupBoxes(wxWindow &parent)
{
    for (wxWindow *child : parent.GetChildren()) {
        if (wxDynamicCast(child, wxStaticBox) != nullptr)
            fillLayoutArea(*child);
        fillGroupBoxes(*child);
    }
}

} // namespace

void markLayoutAreas(wxWindow &dialog)
{
    fillLayoutArea(dialog);
    fillGroupBoxes(dialog);
}

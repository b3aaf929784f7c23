/*
 * Builds what a screen reader is told of tool bar buttons, text lines and links from how the
 * window draws them, setting the role, the name, whether the item can be clicked and the state
 * bits.
 */
#include "foundation/accessible_item.h"

AccessibleItem toolButtonItem(const std::string &tip, bool enabled, bool pressed)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::PushButton;
    item.name = tip;
    item.clickable = true;
    item.states = kAccessibleShowing;
    if (enabled)
        item.states |= kAccessibleEnabled;
    // A disabled button is never drawn pressed.
    if (enabled && pressed)
        item.states |= kAccessiblePressed;
    return item;
}

AccessibleItem textLineItem(const std::string &text, bool shown)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::Label;
    item.name = text;
    // A text line is always enabled, but it counts as showing only when shown and not empty, so an
    // empty pane stays hidden from the reader.
    item.states = kAccessibleEnabled;
    if (shown && !text.empty())
        item.states |= kAccessibleShowing;
    return item;
}

AccessibleItem linkItem(const std::string &text, bool visited, bool shown)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::Link;
    item.name = text;
    item.clickable = true;
    // Links are always enabled and focusable; the visited bit is set whether or not the link is
    // shown.
    item.states = kAccessibleEnabled | kAccessibleFocusable;
    if (visited)
        item.states |= kAccessibleVisited;
    if (shown)
        item.states |= kAccessibleShowing;
    return item;
}

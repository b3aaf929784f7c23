#pragma once
// What a screen reader is told of one item a self-drawn window draws (a row of a list or a tree, a tool
// bar button, a line of text): its role, its name, a description and its states. The windows compute it
// when the accessibility bus asks, from what they draw at that moment.
#include <cstdint>
#include <string>

enum class AccessibleItemRole { ListItem, TreeItem, PushButton, ToggleButton, Label, Link };

// The states an item can be in, as bits of AccessibleItem::states.
enum AccessibleItemState : std::uint32_t {
    kAccessibleEnabled = 1u << 0, // enabled and sensitive
    kAccessibleShowing = 1u << 1, // visible on the screen now
    kAccessibleSelectable = 1u << 2,
    kAccessibleSelected = 1u << 3,
    kAccessibleFocusable = 1u << 4,
    kAccessibleFocused = 1u << 5,
    kAccessibleExpandable = 1u << 6,
    kAccessibleExpanded = 1u << 7,
    kAccessiblePressed = 1u << 8,
    kAccessibleCheckable = 1u << 9,
    kAccessibleChecked = 1u << 10,
    kAccessibleVisited = 1u << 11, // a link that was followed
};

struct AccessibleItem {
    AccessibleItemRole role = AccessibleItemRole::Label;
    std::string name;
    std::string description;
    std::uint32_t states = 0;
    // The item does something when activated ("click"): a button, a link.
    bool clickable = false;

    bool has(AccessibleItemState state) const { return (states & state) != 0; }
};

// A tool bar button: named by its tip, enabled as drawn, pressed while the mouse holds it down; a click
// gives its command.
AccessibleItem toolButtonItem(const std::string &tip, bool enabled, bool pressed);
// A line of text a window draws (a banner line, a status bar pane), named by the text.
AccessibleItem textLineItem(const std::string &text, bool shown);
// A link a window draws (a headline of the ticker), named by its text; a click follows it.
AccessibleItem linkItem(const std::string &text, bool visited, bool shown);

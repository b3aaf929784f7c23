#pragma once
// Where a row of a list or a tree stands in its window, and the states a screen reader is told of it:
// every row is enabled, selectable and focusable; it is selected as the window shows it, focused only
// when it is the row the keyboard is on in a window that has the focus, and showing while on the screen.
// The channel list, the library tree and the updater's list of updates tell their rows by this one rule.
#include "foundation/accessible_item.h"

#include <cstdint>

struct AccessibleRowState {
    bool selected = false;
    bool current = false;       // the row the keyboard is on
    bool windowFocused = false; // the window has the keyboard focus
    bool shown = false;         // on the screen now
};

std::uint32_t listRowStates(const AccessibleRowState &state);

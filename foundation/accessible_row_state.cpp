/*
 * Computes a row's state bits from its AccessibleRowState; enabled, selectable and focusable are
 * always set.
 */
#include "foundation/accessible_row_state.h"

std::uint32_t listRowStates(const AccessibleRowState &state)
{
    std::uint32_t states = kAccessibleEnabled | kAccessibleSelectable | kAccessibleFocusable;
    if (state.selected)
        states |= kAccessibleSelected;
    if (state.current && state.windowFocused)
        states |= kAccessibleFocused;
    if (state.shown)
        states |= kAccessibleShowing;
    return states;
}

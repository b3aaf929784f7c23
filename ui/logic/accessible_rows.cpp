#include "ui/logic/accessible_rows.h"

namespace {

std::uint32_t rowStates(const AccessibleRowState &state)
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

} // namespace

AccessibleItem channelRowItem(const ChannelRowText &row, const AccessibleRowState &state)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::ListItem;
    item.name = row.count.empty() ? row.name : row.name + " " + row.count;
    item.description = row.secondLine;
    if (row.failed && !row.tip.empty())
        item.description += ": " + row.tip;
    item.states = rowStates(state);
    return item;
}

AccessibleItem libraryRowItem(const std::string &text, bool hasChildren, bool expanded,
                              const AccessibleRowState &state)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::TreeItem;
    item.name = text;
    item.states = rowStates(state);
    if (hasChildren)
        item.states |= kAccessibleExpandable;
    if (hasChildren && expanded)
        item.states |= kAccessibleExpanded;
    return item;
}

/*
 * Builds what a screen reader is told of a channel-list row and a library-tree row. Both kinds
 * start from the list row states of the shared row state. Library rows add the expandable and
 * expanded flags on top of those.
 */
#include "ui/logic/accessible_rows.h"

std::uint32_t libraryRowStates(bool hasChildren, bool expanded, const AccessibleRowState &state)
{
    std::uint32_t states = listRowStates(state);
    if (hasChildren)
        states |= kAccessibleExpandable;
    // Expanded is reported only together with expandable, so a row without children never reads as
    // expanded, whatever `expanded` says.
    if (hasChildren && expanded)
        states |= kAccessibleExpanded;
    return states;
}

AccessibleItem channelRowItem(const ChannelRowText &row, const AccessibleRowState &state)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::ListItem;
    // The count joins the name with one space: "News" and "(3)" give "News (3)". With no count the
    // name stands alone.
    item.name = row.count.empty() ? row.name : row.name + " " + row.count;
    item.description = row.secondLine;
    if (row.failed && !row.tip.empty())
        item.description += ": " + row.tip;
    item.states = listRowStates(state);
    return item;
}

AccessibleItem libraryRowItem(const std::string &text, bool hasChildren, bool expanded,
                              const AccessibleRowState &state)
{
    AccessibleItem item;
    item.role = AccessibleItemRole::TreeItem;
    item.name = text;
    item.states = libraryRowStates(hasChildren, expanded, state);
    return item;
}

/*
 * Answers the accessibility tree's questions for a window whose only children are its text lines:
 * the window is the single parent, each line's key is its index, and each answer calls lines_
 * again, so counts and texts are those shown when the bus asks.
 */
#include "foundation/zk/accessible_text_lines.h"

#include <wx/window.h>

AccessibleTextLines::AccessibleTextLines(wxWindow &window, Lines lines)
    : window_(window), lines_(std::move(lines)), children_(window, *this)
{
}

int AccessibleTextLines::accessibleCount(Key parent) const
{
    return parent == kWindow ? static_cast<int>(lines_().size()) : 0;
}

std::optional<AccessibleItemSource::Key> AccessibleTextLines::accessibleAt(Key parent, int index) const
{
    if (parent != kWindow || index < 0 || index >= accessibleCount(parent))
        return std::nullopt;
    return index;
}

std::optional<AccessibleItemSource::Place> AccessibleTextLines::accessiblePlace(Key item) const
{
    if (item < 0 || item >= accessibleCount(kWindow))
        return std::nullopt;
    return Place{kWindow, static_cast<int>(item)};
}

AccessibleItem AccessibleTextLines::accessibleItem(Key item) const
{
    // Taken once as a copy so the bounds check and the read see the same lines.
    const std::vector<std::string> lines = lines_();
    if (item < 0 || static_cast<std::size_t>(item) >= lines.size())
        return {};
    return textLineItem(lines[static_cast<std::size_t>(item)], window_.IsShownOnScreen());
}
